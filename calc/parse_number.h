#pragma once

#include <optional>
#include <string_view>

// Reads a number the way the user of the current locale writes it.
//
// Accepted: optional white space around the number, an optional sign,
// digits where a group separator may stand only between two digits of the
// integer part, an optional fraction after the decimal separator and an
// optional exponent; or "nan", "inf", "infinity" in any letter case with an
// optional sign. Anything else does not parse. The digits are converted
// locale-independently, so the result is the correctly rounded double
// (out of range: +-infinity or 0, as strtod gives them).
std::optional<double> parseNumber(std::string_view text,
                                  std::string_view decimalPoint,
                                  std::string_view groupSeparator);

// parseNumber with the separators of the current LC_NUMERIC locale.
std::optional<double> parseLocaleNumber(std::string_view text);
