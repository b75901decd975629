#pragma once

#include "calc/uart_search.h"
#include "calc/uart_tolerance.h"

#include <optional>
#include <string>
#include <vector>

// What the window and varnolt-calc say of UART settings: the messages in
// the locale's notation through the message catalogue, the C text in C
// notation and German whatever the locale.

// Why a table has no setting to use, for a message: none within 5 %;
// "Keine UART-Einstellung für ±2,5 % Taktgenauigkeit: höchstens ±2,30 %"
// (the largest margin of any row, rounded down, the asked accuracy with
// the digits it needs to differ from it); or, where no row's tolerance is
// above its rate error, "kein Ratenfehler passt in seine Toleranz".
std::string uartNoChoiceText(const std::vector<UartCandidate>& rows, const UartInputs& inputs);

// The lines that describe a row of a table made for these inputs: rate,
// error and samples per bit; its tolerance for the frame; and where the
// row does not suit, why. Joined by '\n'.
std::string uartRowText(const UartCandidate& row, const UartInputs& inputs);

// The comment line that says what a setting is for: "/* 16000000 Hz,
// 9603.841 bit/s, Fehler -0.04 %, 8N1, 49 Abtastungen je Bit, Toleranz
// ±2.35 % */" (on one line), with ", Taktgenauigkeit ±0.5 %" where one is
// given.
std::string uartSettingComment(double fcpu, const UartCandidate& row, const UartInputs& inputs);

// The setting as C for a firmware source: the comment line, then
// "BTR = 49;" and "BRR = 33;", each on a line. Nothing for a row that does
// not suit: such a setting is not for pasting.
std::optional<std::string> uartSettingAsC(double fcpu, const UartCandidate& row,
                                          const UartInputs& inputs);

// The same as a header a build includes: the comment line, an include
// guard PREFIX_H, "#define PREFIX_BTR_VALUE 49" and
// "#define PREFIX_BRR_VALUE 33". Nothing for a row that does not suit or
// a prefix that is no C identifier.
std::optional<std::string> uartSettingAsHeader(double fcpu, const UartCandidate& row,
                                               const UartInputs& inputs, const std::string& prefix);
