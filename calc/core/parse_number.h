#pragma once

#include <optional>
#include <string>
#include <string_view>

// How a locale writes numbers: its decimal separator, its group separator
// and its grouping, as localeconv() gives them (grouping: each byte a group
// size counted from the decimal separator, the last one repeating, CHAR_MAX
// ending the grouping; empty for none).
struct Notation {
    std::string decimalPoint;
    std::string groupSeparator;
    std::string grouping;
};

// The notation of the current LC_NUMERIC locale, its separators converted
// from the locale's character set to UTF-8.
Notation localeNotation();

// Reads a number the way the user of the notation writes it.
//
// Accepted: optional white space around the number, an optional sign,
// digits where a group separator may stand only between two digits of the
// integer part and only where the grouping puts one (a space-like separator
// typed as any of U+0020, U+00A0, U+202F and U+2009, a U+2019 also as the
// ASCII apostrophe), an optional fraction
// after the decimal separator and an optional exponent; or "nan", "inf",
// "infinity" in any letter case with an optional sign. Anything else does
// not parse. The digits are converted locale-independently, so the result
// is the correctly rounded double (out of range: +-infinity or 0, as strtod
// gives them).
std::optional<double> parseNumber(std::string_view text, const Notation& notation);

// parseNumber in the notation of the current LC_NUMERIC locale.
std::optional<double> parseLocaleNumber(std::string_view text);

// The notation of C and of compilers, whatever the locale: "." before the
// fraction, no group separator ("16000000", "0.3", "1e6").
Notation cNotation();

// parseNumber in C notation.
std::optional<double> parseCNumber(std::string_view text);

// The text without the white space around it.
std::string_view trimmedSpace(std::string_view text);

// An integer written as C would read it otherwise: digits after a leading
// 0 ("046", "016000000"), which a compiler reads in octal, where that is
// not the decimal value too ("02" is). Its value as octal (none where a
// digit is 8 or 9) and as decimal.
struct LeadingZero {
    std::optional<unsigned long long> octal;
    unsigned long long decimal;
};

// Whether the text, white space around it aside, is such an integer, with
// an optional sign; "0", "0.3", "0x2E" and "046.5" are not.
std::optional<LeadingZero> leadingZeroInteger(std::string_view text);

// The digits with the notation's group separators put in, as parseNumber
// reads them: "16000000" becomes "16.000.000" in German notation.
std::string groupDigits(std::string_view digits, const Notation& notation);
