#pragma once

#include "calc/core/text_format.h"
#include "calc/uart/search.h"
#include "calc/uart/tolerance.h"

#include <optional>
#include <string>
#include <vector>

// What the window and varnolt-calc say of UART settings, in the locale's
// notation through the message catalogue.

// The partner as the window offers it: "16 Abtastungen", "8 Abtastungen"
// or "wie diese Seite".
std::string uartPartnerName(UartPartner partner, TextFor use = TextFor::Message);

// The partner in a sentence: "mit einer Gegenstelle von 16 Abtastungen".
std::string uartPartnerPhrase(UartPartner partner, TextFor use = TextFor::Message);

// What follows the partner's name where its accuracy is given: " ±0,01 %"
// (in the notation of the use); "" without one.
std::string uartPartnerAccuracyText(const UartInputs& inputs, TextFor use = TextFor::Message);

// The partner as varnolt-calc's --partner and its csv and json name it:
// "16", "8" or "same"; and the partner of such a name, in any case.
std::string uartPartnerKey(UartPartner partner);
std::optional<UartPartner> uartPartnerNamed(std::string key);

// Why the UART table is empty: no setting within the search's span.
std::string uartNoSettingText();

// Why a table has no setting to use, for a message: uartNoSettingText;
// "Keine UART-Einstellung für ±2,5 % Taktgenauigkeit mit einer Gegenstelle
// von 16 Abtastungen: höchstens ±1,83 %" (the largest margin of any row,
// rounded down, the asked accuracy with the digits it needs to differ from
// it); or, where no row's tolerance is above its rate error, "kein
// Ratenfehler passt in seine Toleranz".
std::string uartNoChoiceText(const std::vector<UartCandidate>& rows, double fcpu, double uart,
                             const UartInputs& inputs);

// The lines that describe a row of a table made for these inputs: rate,
// error and samples per bit; its tolerance for the frame; and where the
// row does not suit, why. Joined by '\n'.
std::string uartRowText(const UartCandidate& row, const UartInputs& inputs);
