#include "parse_number.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i])
            return false;
    }
    return true;
}

bool startsWith(std::string_view text, std::size_t pos, std::string_view prefix)
{
    return !prefix.empty() && text.substr(pos, prefix.size()) == prefix;
}

// strtod under the C locale: correctly rounded, +-HUGE_VAL on overflow and
// 0 (or a subnormal) on underflow.
double convertCanonical(const std::string& canonical)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(canonical.c_str(), nullptr, cLocale);
}

} // namespace

std::optional<double> parseNumber(std::string_view text,
                                  std::string_view decimalPoint,
                                  std::string_view groupSeparator)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);

    bool negative = false;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    const std::string_view word = text.substr(pos);
    if (equalsIgnoringCase(word, "nan"))
        return negative ? -std::numeric_limits<double>::quiet_NaN()
                        : std::numeric_limits<double>::quiet_NaN();
    if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();

    std::string canonical = negative ? "-" : "";
    std::size_t mantissaDigits = 0;

    while (pos < text.size()) {
        if (isDigit(text[pos])) {
            canonical += text[pos++];
            ++mantissaDigits;
        } else if (mantissaDigits > 0 && startsWith(text, pos, groupSeparator)
                   && pos + groupSeparator.size() < text.size()
                   && isDigit(text[pos + groupSeparator.size()])) {
            pos += groupSeparator.size();
        } else {
            break;
        }
    }

    if (startsWith(text, pos, decimalPoint)) {
        pos += decimalPoint.size();
        canonical += '.';
        while (pos < text.size() && isDigit(text[pos])) {
            canonical += text[pos++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;

    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        canonical += 'e';
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            canonical += text[pos++];
        std::size_t exponentDigits = 0;
        while (pos < text.size() && isDigit(text[pos])) {
            canonical += text[pos++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }

    if (pos != text.size())
        return std::nullopt;
    return convertCanonical(canonical);
}

std::optional<double> parseLocaleNumber(std::string_view text)
{
    const lconv* conventions = std::localeconv();
    return parseNumber(text, conventions->decimal_point, conventions->thousands_sep);
}
