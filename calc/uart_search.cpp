#include "uart_search.h"

#include "rate_match.h"

std::vector<UartCandidate> searchUart(double fcpu, double uart)
{
    // One allocation for the largest result: a growing vector would leave
    // its earlier blocks behind as holes in the heap.
    std::vector<UartCandidate> rows;
    rows.reserve(std::size_t{kUartBtrCount} * kUartBrrCount);
    for (int btr = 0; btr < kUartBtrCount; ++btr) {
        for (int brr = 0; brr < kUartBrrCount; ++brr) {
            // BTR 0 divides by zero on purpose: the rate becomes infinite
            // (NaN for a zero clock) and the ratio test decides.
            const double divisor = static_cast<double>(btr * (brr + 1));
            const double rate = fcpu / divisor;
            if (closeEnough(rate, uart))
                rows.push_back({btr, brr, rate, errorPercent(rate, uart)});
        }
    }
    return rows;
}
