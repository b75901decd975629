#include "calc/core/text_format.h"

#include "calc/core/figure_rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstring>
#include <libintl.h>
#include <vector>

namespace {

// The pattern's conversions as written, "%%" left out; an unfinished one
// at the end counts as written.
std::vector<std::string> conversions(const char* pattern)
{
    std::vector<std::string> found;
    for (const char* at = std::strchr(pattern, '%'); at; at = std::strchr(at, '%')) {
        const char* end = at + 1;
        // Argument position, flags, width, precision and length, then the
        // conversion itself.
        end += std::strspn(end, "0123456789$-+ #'I.*hlLqjzZt");
        if (*end == '%' && end == at + 1) {
            at = end + 1;
            continue;
        }
        if (*end)
            ++end;
        found.emplace_back(at, end);
        at = end;
    }
    return found;
}

// Whether the translation's conversions take the pattern's arguments as
// the pattern does: the same conversions in the same order, or, where the
// translation reorders them, each one numbered ("%2$s") with the
// conversion of the pattern's argument of that number, every argument
// taken. printf reads numbered arguments by their number, and a
// translation that numbers some and not others, or leaves an argument
// out, is refused as printf cannot take it.
bool sameArguments(const char* translation, const char* pattern)
{
    const std::vector<std::string> wanted = conversions(pattern);
    const std::vector<std::string> given = conversions(translation);
    if (given == wanted)
        return true;
    std::vector<bool> taken(wanted.size(), false);
    for (const std::string& conversion : given) {
        const std::size_t digits = conversion.find_first_not_of("0123456789", 1);
        if (digits == 1 || digits == std::string::npos || conversion[digits] != '$' || conversion[1] == '0'
            || digits > 4)
            return false;
        const std::size_t number = std::stoul(conversion.substr(1, digits - 1));
        const std::string unnumbered = "%" + conversion.substr(digits + 1);
        if (number > wanted.size() || unnumbered != wanted[number - 1] || unnumbered.find('*') != std::string::npos)
            return false;
        taken[number - 1] = true;
    }
    return std::find(taken.begin(), taken.end(), false) == taken.end();
}

} // namespace

namespace {

// The characters of UTF-8 text: its bytes less the continuation bytes.
std::size_t characters(const char* text)
{
    std::size_t count = 0;
    for (const char* at = text; *at; ++at)
        count += (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
    return count;
}

} // namespace

const char* translated(const char* text)
{
    const char* translation = gettext(text);
    if (translation == text)
        return text;
    const std::size_t most = kTranslationLengthFactor * characters(text) + kTranslationLengthSlack;
    // Counted only as far as the bound: a translation may be of any length.
    std::size_t count = 0;
    for (const char* at = translation; *at; ++at)
        if ((static_cast<unsigned char>(*at) & 0xC0) != 0x80 && ++count > most)
            return text;
    return translation;
}

const char* translatedPattern(const char* pattern)
{
    const char* translation = translated(pattern);
    if (translation == pattern || sameArguments(translation, pattern))
        return translation;
    return pattern;
}

const char* patternFor(TextFor use, const char* pattern)
{
    return use == TextFor::Build ? pattern : translatedPattern(pattern);
}

std::string fixedDecimalsC(double value, int decimals)
{
    char text[400];  // the largest double has 309 integer digits
    const std::to_chars_result end = std::to_chars(
        text, text + sizeof text, roundedFigure(value, decimals, Rounding::HalfAwayFromZero),
        std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

namespace {

// A fixed-point text without trailing zeros, nor a trailing decimal point.
std::string withoutTrailingZeros(std::string text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    std::size_t end = text.size();
    while (text[end - 1] == '0')
        --end;
    if (end == point + 1)
        end = point;
    text.erase(end);
    return text;
}

// The C-notation text in the current locale's notation.
std::string inLocaleNotation(std::string text)
{
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, std::localeconv()->decimal_point);
    return text;
}

} // namespace

std::string shortDecimalC(double value)
{
    // 0 without a sign; a number too large to read in full in six
    // significant digits and an exponent ("1e+308").
    if (value == 0)
        return "0";
    if (std::isfinite(value) && std::fabs(value) >= 1e15) {
        char text[32];
        const std::to_chars_result end =
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
        return std::string(text, end.ptr);
    }
    return withoutTrailingZeros(fixedDecimalsC(value, 3));
}

std::string shortDecimalAbove(double value, double limit)
{
    std::string text = shortDecimalC(value);
    const auto readsAbove = [&] {
        double read = 0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        return read > limit;
    };
    // A few more decimals tell a value from a limit of two; the bound
    // keeps the text within fixedDecimalsC's buffer.
    for (int decimals = 4; decimals <= 60 && !readsAbove(); ++decimals)
        text = withoutTrailingZeros(fixedDecimalsC(value, decimals));
    return inLocaleNotation(text);
}

std::string exactNumberC(double value)
{
    char text[32];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    return std::string(text, end.ptr);
}

std::string jsonNumberC(double value)
{
    return std::isfinite(value) ? exactNumberC(value) : "null";
}

std::string shortestNumberC(double value)
{
    char text[400];
    std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (end.ptr - text > 24)
        end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

std::string shortDecimal(double value)
{
    return inLocaleNotation(shortDecimalC(value));
}

std::string shortDecimalFor(TextFor use, double value)
{
    return use == TextFor::Message ? shortDecimal(value) : shortDecimalC(value);
}

std::string fixedDecimalsFor(TextFor use, double value, int decimals)
{
    const std::string text = fixedDecimalsC(value, decimals);
    return use == TextFor::Message ? inLocaleNotation(text) : text;
}

std::string toBin(int value)
{
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 2));
        value /= 2;
    }
    if (digits.size() < 8)
        digits.insert(0, 8 - digits.size(), '0');
    return digits;
}

std::string toHex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}
