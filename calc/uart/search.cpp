#include "calc/uart/search.h"

#include "calc/core/rate_match.h"

#include <cmath>

namespace {

double rateOf(double fcpu, int btr, int brr)
{
    // BTR 0 divides by zero on purpose: the rate becomes infinite (NaN for
    // a zero clock) and the ratio test decides.
    return fcpu / static_cast<double>(btr * (brr + 1));
}

// Whether the rate lies within the search's span, on the exact quotient.
bool listed(double fcpu, double uart, int btr, int brr)
{
    return quotientCloseEnough(fcpu, static_cast<double>(btr * (brr + 1)), uart);
}

void keep(std::vector<UartCandidate>& rows, double fcpu, double uart, int btr, int brr)
{
    if (listed(fcpu, uart, btr, brr)) {
        const double rate = rateOf(fcpu, btr, brr);
        rows.push_back({btr, brr, rate, errorPercent(rate, uart)});
    }
}

// For a positive clock and rate and BTR > 0, the rate falls as BRR grows,
// so the ratio test's min/max rises up to where the rate crosses the wanted
// one and falls after: the BRR values that pass are one run around that
// crossing. Finding the crossing and walking out from it while the test
// passes gives the same rows as trying all 4096 values.
void keepAroundTheCrossing(std::vector<UartCandidate>& rows, double fcpu, double uart, int btr)
{
    const double estimate = std::floor(fcpu / (btr * uart)) - 1;
    int crossing = estimate < 0 ? 0 : estimate > kUartBrrCount - 1 ? kUartBrrCount - 1
                                                                    : static_cast<int>(estimate);
    // The last BRR whose rate is not below the wanted one (or 0).
    while (crossing > 0 && rateOf(fcpu, btr, crossing) < uart)
        --crossing;
    while (crossing + 1 < kUartBrrCount && rateOf(fcpu, btr, crossing + 1) >= uart)
        ++crossing;
    int first = crossing;
    if (!listed(fcpu, uart, btr, first)) {
        if (first + 1 == kUartBrrCount || !listed(fcpu, uart, btr, first + 1))
            return;
        ++first;
    }
    int last = first;
    while (first > 0 && listed(fcpu, uart, btr, first - 1))
        --first;
    while (last + 1 < kUartBrrCount && listed(fcpu, uart, btr, last + 1))
        ++last;
    for (int brr = first; brr <= last; ++brr)
        keep(rows, fcpu, uart, btr, brr);
}

} // namespace

std::vector<UartCandidate> searchUart(double fcpu, double uart)
{
    // One allocation for the largest result: a growing vector would leave
    // its earlier blocks behind as holes in the heap.
    std::vector<UartCandidate> rows;
    rows.reserve(std::size_t{kUartBtrCount} * kUartBrrCount);
    const bool positive = fcpu > 0 && uart > 0 && std::isfinite(fcpu) && std::isfinite(uart);
    for (int btr = 0; btr < kUartBtrCount; ++btr) {
        if (positive && btr > 0) {
            keepAroundTheCrossing(rows, fcpu, uart, btr);
            continue;
        }
        for (int brr = 0; brr < kUartBrrCount; ++brr)
            keep(rows, fcpu, uart, btr, brr);
    }
    return rows;
}
