#pragma once

#include <vector>

// One UART setting: the timing values BTR and BRR, the bit rate they give
// (bit/s) and its deviation from the wanted rate (percent).
struct UartCandidate {
    int btr;
    int brr;
    double baud;
    double error;
    // For the frame and clock accuracy the table was made for (uartTable):
    // the ± tolerance in percent and whether the setting suits.
    double tolerance = 0;
    double shownTolerance = 0;  // as the table shows it (shownUartTolerance)
    bool suits = false;
};

constexpr int kUartBtrCount = 64;
constexpr int kUartBrrCount = 4096;

// Every (BTR, BRR) pair whose rate fcpu / (BTR * (BRR + 1)) is close to the
// wanted rate, in loop order: BTR outer, BRR inner.
std::vector<UartCandidate> searchUart(double fcpu, double uart);
