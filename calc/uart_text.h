#pragma once

#include "calc/uart_search.h"
#include "calc/uart_tolerance.h"

#include <string>
#include <vector>

// What the window and varnolt-calc say of UART settings, in the locale's
// notation through the message catalogue.

// Why the UART table is empty: no setting within the search's span.
std::string uartNoSettingText();

// Why a table has no setting to use, for a message: uartNoSettingText;
// "Keine UART-Einstellung für ±2,5 % Taktgenauigkeit: höchstens ±2,30 %"
// (the largest margin of any row, rounded down, the asked accuracy with
// the digits it needs to differ from it); or, where no row's tolerance is
// above its rate error, "kein Ratenfehler passt in seine Toleranz".
std::string uartNoChoiceText(const std::vector<UartCandidate>& rows, double fcpu, double uart,
                             const UartInputs& inputs);

// The lines that describe a row of a table made for these inputs: rate,
// error and samples per bit; its tolerance for the frame; and where the
// row does not suit, why. Joined by '\n'.
std::string uartRowText(const UartCandidate& row, const UartInputs& inputs);
