#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// printf into a string, in the current locale, with a pattern the program
// itself states.
template <class... Args>
std::string formatText(const char* pattern, Args... args)
{
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    if (size <= 0)
        return "";
    std::string text(size, '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// A translation may be this many times as long as its text, and this many
// characters more: any language says a text in that, and a longer one is
// no translation but an attack on the window (a label wider than X draws).
constexpr std::size_t kTranslationLengthFactor = 2;
constexpr std::size_t kTranslationLengthSlack = 20;

// The catalogue's translation of a text (gettext), if it is no longer than
// kTranslationLengthFactor times the text plus kTranslationLengthSlack
// characters, else the text itself. Every text of the catalogue is shown
// through it.
const char* translated(const char* text);

// The translation of a printf pattern (translated), if it has exactly the
// pattern's conversions in the same order ("%s", "%.1f", ...; "%%" aside)
// or takes each of them by its number ("%2$s ... %1$s", the same
// conversions, every argument taken), else the pattern itself: a catalogue
// is data, and a translation with other conversions would make printf read
// arguments that are not there.
const char* translatedPattern(const char* pattern);

// formatText with the checked translation of the pattern, for texts of the
// message catalogue.
template <class... Args>
std::string formatMessage(const char* pattern, Args... args)
{
    return formatText(translatedPattern(pattern), args...);
}

// Whose words and notation a text takes: a message's (the catalogue's
// words, the locale's notation), the code a build writes (German words
// and C notation on every machine), or the code the window copies (the
// catalogue's words, C notation).
enum class TextFor { Message, Build, Copy };

// The pattern for the use: its checked translation, but for Build.
const char* patternFor(TextFor use, const char* pattern);

// formatText with patternFor.
template <class... Args>
std::string formatFor(TextFor use, const char* pattern, Args... args)
{
    return formatText(patternFor(use, pattern), args...);
}

// The value with the given number of decimals, rounded half away from
// zero (figure_rounding), in C notation whatever the locale ("87.5" for
// 87.5 with one decimal; "inf", "-inf", "nan"). A bound is rounded to its
// side first and keeps its digits here.
std::string fixedDecimalsC(double value, int decimals);

// The value with at most three decimals and no trailing zeros (nor a
// trailing decimal separator): "500", "484.848"; 0 without a sign, and
// from 1e15 on six significant digits with an exponent ("1e+308"). In C
// notation, or in the current locale's as printf writes it ("484,848" in
// German).
std::string shortDecimalC(double value);

// The value in C notation with as many digits as read back to the same
// double ("%.17g" without its cost).
std::string exactNumberC(double value);

// exactNumberC as json takes it: a number that is not finite is null.
std::string jsonNumberC(double value);

// The fewest digits in C notation that read back to the same double,
// without an exponent where that stays short: "0.3", "16000000", "1e-300".
std::string shortestNumberC(double value);
std::string shortDecimal(double value);

// shortDecimal for a message, shortDecimalC for code.
std::string shortDecimalFor(TextFor use, double value);

// fixedDecimalsC, in the locale's notation for a message.
std::string fixedDecimalsFor(TextFor use, double value, int decimals);

// shortDecimal with as many more decimals as the text needs to read above
// limit, for a value above it: "1,2501" rather than "1,25" beside a limit
// of 1.25.
std::string shortDecimalAbove(double value, double limit);

// Binary digits, most significant first, padded with "0" to eight digits;
// values above 255 keep all their digits.
std::string toBin(int value);

// "0x" and at least two upper-case hexadecimal digits.
std::string toHex(int value);
