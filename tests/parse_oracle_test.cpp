// parseNumber against a second statement of its grammar: a regular
// expression built from the rules, and strtod under the C locale for the
// value. Strings come from a fixed seed and crowd the grammar's edges.

#include "calc/core/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string escaped(const std::string& literal)
{
    std::string pattern;
    for (char c : literal) {
        if (std::strchr(".^$|()[]{}*+?\\", c))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// How people type a group separator, stated apart from the parser: a
// space-like one as any of four spaces, a right single quotation mark also
// as an apostrophe.
std::vector<std::string> spellings(const std::string& separator)
{
    const std::vector<std::string> spaces = {" ", "\u00A0", "\u202F", "\u2009"};
    if (separator.empty())
        return {};
    for (const std::string& space : spaces)
        if (separator == space)
            return spaces;
    if (separator == "\u2019")
        return {separator, "'"};
    return {separator};
}

// The grammar for groups of three counted from the decimal separator:
//   number  = space* sign? (special | mantissa exponent?) space*
//   special = nan | inf | infinity, in any letter case
//   mantissa = integer (point digit*)? | point digit+
//   integer = digit+ | digit{1,3} (group digit{3})+
//   exponent = (e | E) sign? digit+
std::regex grammar(const Notation& notation)
{
    const std::string space = "[ \\t\\n\\v\\f\\r]*";
    std::string integer = "[0-9]+";
    if (!notation.groupSeparator.empty()) {
        std::string group;
        for (const std::string& spelling : spellings(notation.groupSeparator))
            group += (group.empty() ? "" : "|") + escaped(spelling);
        integer = "(?:[0-9]+|[0-9]{1,3}(?:(?:" + group + ")[0-9]{3})+)";
    }
    const std::string point = escaped(notation.decimalPoint);
    const std::string mantissa = "(?:" + integer + "(?:" + point + "[0-9]*)?|" + point + "[0-9]+)";
    const std::string special = "(?:[nN][aA][nN]|[iI][nN][fF](?:[iI][nN][iI][tT][yY])?)";
    return std::regex("^" + space + "[+-]?(?:" + special + "|" + mantissa
                      + "(?:[eE][+-]?[0-9]+)?)" + space + "$");
}

// The value of a text the grammar accepts: separators out, the decimal
// separator as ".", then the C library reads it.
double valueOf(std::string text, const Notation& notation)
{
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        if (from.empty())
            return;
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    for (const std::string& spelling : spellings(notation.groupSeparator))
        replaceAll(spelling, "");
    replaceAll(notation.decimalPoint, ".");
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
}

std::uint64_t bits(double value)
{
    std::uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Random strings near the grammar's edges: pieces of numbers, both
// separators and parts of them, signs, exponents, letters of the special
// words, white space, long digit runs and exponents beyond the double range.
class Generator {
public:
    Generator(const Notation& notation, std::uint64_t seed) : notation_(notation), engine_(seed) {}

    std::string next()
    {
        std::string text;
        if (pick(4) == 0)
            text += spaces();
        if (pick(3) == 0)
            text += "+-"[pick(2)];
        const int shape = pick(8);
        if (shape == 0) {
            text += special();
        } else if (shape <= 4) {
            text += wellFormed();
        } else {
            for (int pieces = 1 + pick(8); pieces > 0; --pieces)
                text += piece();
        }
        if (pick(5) == 0)
            text += mutate();
        if (pick(4) == 0)
            text += spaces();
        return text;
    }

private:
    int pick(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }

    std::string digits(int count)
    {
        std::string run;
        for (int i = 0; i < count; ++i)
            run += static_cast<char>('0' + pick(10));
        return run;
    }

    // The locale's group separator, or another way of typing it.
    std::string separator()
    {
        const std::vector<std::string> all = spellings(notation_.groupSeparator);
        return all.empty() ? "" : all[pick(static_cast<int>(all.size()))];
    }

    std::string spaces()
    {
        std::string run;
        for (int n = 1 + pick(3); n > 0; --n)
            run += " \t\n\v\f\r"[pick(6)];
        return run;
    }

    std::string special()
    {
        static const char* words[] = {"nan", "inf", "infinity", "na", "infinit", "nanx", "in"};
        std::string word = words[pick(7)];
        for (char& c : word)
            if (pick(2))
                c = static_cast<char>(c - 'a' + 'A');
        return word;
    }

    // Mostly grammatical: grouped or plain integer, fraction, exponent.
    std::string wellFormed()
    {
        std::string text;
        if (pick(6) != 0) {
            if (!notation_.groupSeparator.empty() && pick(2)) {
                text += digits(1 + pick(3 + (pick(8) == 0)));
                for (int groups = 1 + pick(4); groups > 0; --groups)
                    text += separator() + digits(pick(8) == 0 ? 2 + 2 * pick(2) : 3);
            } else {
                text += digits(pick(10) == 0 ? 20 + pick(300) : 1 + pick(12));
            }
        }
        if (text.empty() || pick(2)) {
            text += notation_.decimalPoint;
            text += digits(text.size() == notation_.decimalPoint.size() ? 1 + pick(10) : pick(10));
        }
        if (pick(3) == 0)
            text += exponent();
        return text;
    }

    std::string exponent()
    {
        std::string text(1, "eE"[pick(2)]);
        if (pick(2))
            text += "+-"[pick(2)];
        static const char* large[] = {"308", "309", "324", "400", "99999", "00000000000000000001"};
        text += pick(4) == 0 ? std::string(large[pick(6)]) : digits(pick(4));
        return text;
    }

    std::string piece()
    {
        switch (pick(11)) {
        case 0: case 1: case 2: return digits(1 + pick(4));
        case 3: return notation_.decimalPoint;
        case 4: return separator();
        case 5: return notation_.groupSeparator.substr(0, notation_.groupSeparator.size() / 2 + 1);
        case 6: return std::string(1, "+-"[pick(2)]);
        case 7: return exponent();
        case 8: return std::string(1, "nNaAiIfFtTyYx"[pick(13)]);
        case 9: return spaces();
        default: return std::string(1, ".,'_"[pick(4)]);
        }
    }

    std::string mutate()
    {
        switch (pick(4)) {
        case 0: return separator();
        case 1: return notation_.decimalPoint;
        case 2: return "e";
        default: return digits(1);
        }
    }

    const Notation& notation_;
    std::mt19937_64 engine_;
};

struct Pair {
    const char* name;
    Notation notation;
};

void PrintTo(const Pair& pair, std::ostream* out)
{
    *out << pair.name;
}

class ParseOracle : public testing::TestWithParam<Pair> {};

TEST_P(ParseOracle, AgreesWithTheGrammarAndStrtod)
{
    const Notation& notation = GetParam().notation;
    const std::regex accepted = grammar(notation);
    Generator generator(notation, 20261216);
    int accepts = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::string text = generator.next();
        const bool expected = std::regex_match(text, accepted);
        const std::optional<double> parsed = parseNumber(text, notation);
        ASSERT_EQ(parsed.has_value(), expected) << "'" << text << "'";
        if (!expected)
            continue;
        ++accepts;
        ASSERT_EQ(bits(*parsed), bits(valueOf(text, notation))) << "'" << text << "'";
    }
    // Both sides of the grammar were tried often.
    EXPECT_GT(accepts, 20000);
    EXPECT_LT(accepts, 80000);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, ParseOracle,
    testing::Values(Pair{"PointNoGroups", {".", "", "\3"}},
                    Pair{"PointAndComma", {".", ",", "\3"}},
                    Pair{"CommaAndPoint", {",", ".", "\3"}},
                    Pair{"CommaAndNarrowNoBreakSpace", {",", "\xE2\x80\xAF", "\3"}},
                    Pair{"CommaAndSpace", {",", " ", "\3"}},
                    Pair{"PointAndRightQuote", {".", "\xE2\x80\x99", "\3"}}),
    [](const testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

} // namespace
