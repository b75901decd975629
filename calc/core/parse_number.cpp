#include "calc/core/parse_number.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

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

constexpr int kUngrouped = 0;

// The size of the i-th group left of the decimal separator (0 the nearest),
// or kUngrouped where the grouping puts no further separator.
int groupSize(const std::string& grouping, std::size_t i)
{
    int size = kUngrouped;
    for (std::size_t at = 0; at < grouping.size() && at <= i; ++at) {
        const char step = grouping[at];
        if (step == CHAR_MAX || step < 0)
            return kUngrouped;
        if (step == 0)  // repeat the previous size for the rest
            break;
        size = step;
    }
    return size;
}

// Whether separators between digit runs of these lengths (leftmost first)
// stand where the grouping puts them: every run but the leftmost has
// exactly its group's size, the leftmost one at most its group's size.
bool groupedAsTheLocaleGroups(const std::vector<std::size_t>& runs, const std::string& grouping)
{
    const std::size_t separators = runs.size() - 1;
    for (std::size_t i = 0; i < separators; ++i) {
        const int size = groupSize(grouping, i);
        if (size == kUngrouped || runs[separators - i] != static_cast<std::size_t>(size))
            return false;
    }
    const int leftmost = groupSize(grouping, separators);
    return leftmost == kUngrouped || runs.front() <= static_cast<std::size_t>(leftmost);
}

// The ways a group separator is typed: where the locale groups with a
// space-like character, any of the four spaces people use (a keyboard gives
// the plain one); where it groups with a right single quotation mark, the
// ASCII apostrophe too.
std::vector<std::string_view> separatorSpellings(std::string_view separator)
{
    static constexpr std::string_view kSpaces[] = {" ", "\u00A0", "\u202F", "\u2009"};
    if (separator.empty())
        return {};
    if (std::find(std::begin(kSpaces), std::end(kSpaces), separator) != std::end(kSpaces))
        return {std::begin(kSpaces), std::end(kSpaces)};
    if (separator == "\u2019")
        return {separator, "'"};
    return {separator};
}

// The length of the spelling of a group separator at pos; 0 for none.
std::size_t separatorAt(std::string_view text, std::size_t pos,
                        const std::vector<std::string_view>& spellings)
{
    for (std::string_view spelling : spellings)
        if (startsWith(text, pos, spelling))
            return spelling.size();
    return 0;
}

} // namespace

std::optional<double> parseNumber(std::string_view text, const Notation& notation)
{
    const std::string_view decimalPoint = notation.decimalPoint;
    const std::vector<std::string_view> separators = separatorSpellings(notation.groupSeparator);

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

    std::vector<std::size_t> runs{0};  // digits between group separators
    while (pos < text.size()) {
        const std::size_t separator =
            mantissaDigits > 0 ? separatorAt(text, pos, separators) : 0;
        if (isDigit(text[pos])) {
            canonical += text[pos++];
            ++mantissaDigits;
            ++runs.back();
        } else if (separator > 0 && pos + separator < text.size()
                   && isDigit(text[pos + separator])) {
            pos += separator;
            runs.push_back(0);
        } else {
            break;
        }
    }
    if (runs.size() > 1 && !groupedAsTheLocaleGroups(runs, notation.grouping))
        return std::nullopt;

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

namespace {

// The character set that LC_NUMERIC's texts are written in, which need not
// be the one of LC_CTYPE.
std::string numericCodeset()
{
    const locale_t numeric =
        newlocale(LC_CTYPE_MASK, std::setlocale(LC_NUMERIC, nullptr), static_cast<locale_t>(nullptr));
    if (!numeric)
        return "";
    std::string codeset = nl_langinfo_l(CODESET, numeric);
    freelocale(numeric);
    return codeset;
}

// A separator of the LC_NUMERIC locale as UTF-8, the encoding of every
// entry text; empty where it cannot be converted, so that it never matches.
std::string separatorAsUtf8(const char* text)
{
    const std::size_t length = std::strlen(text);
    bool ascii = true;
    for (std::size_t i = 0; i < length; ++i)
        ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii)
        return text;
    const std::string codeset = numericCodeset();
    if (codeset == "UTF-8")
        return text;
    const iconv_t converter = iconv_open("UTF-8", codeset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return "";
    std::string converted(4 * length, '\0');
    char* in = const_cast<char*>(text);
    char* out = converted.data();
    std::size_t inLeft = length, outLeft = converted.size();
    const bool done = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)
                      && inLeft == 0;
    iconv_close(converter);
    if (!done)
        return "";
    converted.resize(converted.size() - outLeft);
    return converted;
}

} // namespace

Notation localeNotation()
{
    const lconv* conventions = std::localeconv();
    return {separatorAsUtf8(conventions->decimal_point),
            separatorAsUtf8(conventions->thousands_sep), conventions->grouping};
}

std::optional<double> parseLocaleNumber(std::string_view text)
{
    return parseNumber(text, localeNotation());
}

std::string groupDigits(std::string_view digits, const Notation& notation)
{
    if (notation.groupSeparator.empty())
        return std::string(digits);
    std::vector<std::string_view> groups;  // nearest the decimal separator first
    std::size_t end = digits.size();
    for (std::size_t i = 0; end > 0; ++i) {
        const int size = groupSize(notation.grouping, i);
        const std::size_t length =
            size == kUngrouped ? end : std::min(end, static_cast<std::size_t>(size));
        groups.push_back(digits.substr(end - length, length));
        end -= length;
    }
    std::string grouped;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if (!grouped.empty())
            grouped += notation.groupSeparator;
        grouped += *group;
    }
    return grouped;
}

Notation cNotation()
{
    return {".", "", ""};
}

std::optional<double> parseCNumber(std::string_view text)
{
    static const Notation notation = cNotation();
    return parseNumber(text, notation);
}

std::string_view trimmedSpace(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<LeadingZero> leadingZeroInteger(std::string_view text)
{
    text = trimmedSpace(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    // Longer than any value a caller reads: no overflow to care for.
    if (text.size() < 2 || text.size() > 18 || text[0] != '0')
        return std::nullopt;
    LeadingZero value{0ULL, 0};
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        value.decimal = value.decimal * 10 + digit;
        if (value.octal && digit < 8)
            value.octal = *value.octal * 8 + digit;
        else
            value.octal.reset();
    }
    // "02" is 2 either way.
    if (value.octal == value.decimal)
        return std::nullopt;
    return value;
}
