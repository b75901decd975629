#include "calc/parse_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr double kNoParse = -12345.678;  // marks "does not parse" in the table

struct LocaleCase {
    const char* text;
    double inC;
    double inEnUs;
    double inDeDe;
};

const LocaleCase kLocaleCases[] = {
    {"16000000", 16e6, 16e6, 16e6},
    {"16.000.000", kNoParse, kNoParse, 16e6},
    {"9600,5", kNoParse, 96005, 9600.5},
    {"1,234.5", kNoParse, 1234.5, kNoParse},
    {"9600.5", 9600.5, 9600.5, 96005},
    {" 1e3 ", 1000, 1000, 1000},
    {"\t-2.5E-1\n", -0.25, -0.25, -2.5},
    {"+.5", 0.5, 0.5, kNoParse},
    {"+,5", kNoParse, kNoParse, 0.5},
    {"5.", 5, 5, kNoParse},
    {"", kNoParse, kNoParse, kNoParse},
    {"   ", kNoParse, kNoParse, kNoParse},
    {"abc", kNoParse, kNoParse, kNoParse},
    {"12abc", kNoParse, kNoParse, kNoParse},
    {"0x10", kNoParse, kNoParse, kNoParse},
    {"1e", kNoParse, kNoParse, kNoParse},
    {"1e+", kNoParse, kNoParse, kNoParse},
    {"--1", kNoParse, kNoParse, kNoParse},
    {"1..2", kNoParse, kNoParse, kNoParse},
    {",5,", kNoParse, kNoParse, kNoParse},
    {".", kNoParse, kNoParse, kNoParse},
    {"1 000", kNoParse, kNoParse, kNoParse},
    {"1,,000", kNoParse, kNoParse, kNoParse},
    {"1,", kNoParse, kNoParse, 1},
    {"500 kbit", kNoParse, kNoParse, kNoParse},
};

class ParseInLocale : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << GetParam() << " is not installed (the test script generates it)";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    double expected(const LocaleCase& c) const
    {
        const std::string locale = GetParam();
        return locale == "C" ? c.inC : locale == "en_US.UTF-8" ? c.inEnUs : c.inDeDe;
    }
};

TEST_P(ParseInLocale, FollowsTheLocalesSeparators)
{
    for (const LocaleCase& c : kLocaleCases) {
        const std::optional<double> parsed = parseLocaleNumber(c.text);
        const double want = expected(c);
        if (want == kNoParse)
            EXPECT_FALSE(parsed) << "'" << c.text << "' parsed as " << *parsed;
        else if (!parsed)
            ADD_FAILURE() << "'" << c.text << "' did not parse";
        else
            EXPECT_EQ(*parsed, want) << "'" << c.text << "'";
    }
}

TEST_P(ParseInLocale, ReadsNanAndInfinityInAnyCase)
{
    for (const char* text : {"nan", "NaN", " -NAN ", "+nan"})
        EXPECT_TRUE(std::isnan(parseLocaleNumber(text).value_or(0))) << text;
    for (const char* text : {"inf", "INF", " Infinity ", "+iNfInItY"})
        EXPECT_EQ(parseLocaleNumber(text), std::numeric_limits<double>::infinity()) << text;
    for (const char* text : {"-inf", "-Infinity"})
        EXPECT_EQ(parseLocaleNumber(text), -std::numeric_limits<double>::infinity()) << text;
    for (const char* text : {"infinit", "nan(1)", "in f", "--inf"})
        EXPECT_FALSE(parseLocaleNumber(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Locales, ParseInLocale,
                         testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8"));

TEST(ParseNumber, RoundsCorrectlyAndSaturatesLikeStrtod)
{
    EXPECT_EQ(parseNumber("0.1", ".", ""), 0.1);
    EXPECT_EQ(parseNumber("2.2250738585072011e-308", ".", ""), 2.2250738585072011e-308);
    EXPECT_EQ(parseNumber("9007199254740993", ".", ""), 9007199254740992.0);
    EXPECT_EQ(parseNumber("1e400", ".", ""), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumber("-1e400", ".", ""), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumber("1e-400", ".", ""), 0.0);
}

TEST(ParseNumber, AcceptsSeparatorsOfSeveralBytes)
{
    // Narrow no-break space as group separator, as some locales have it.
    const std::string group = "\xE2\x80\xAF";
    EXPECT_EQ(parseNumber("16" + group + "000" + group + "000", ",", group), 16e6);
    EXPECT_EQ(parseNumber("1" + group + "234,5", ",", group), 1234.5);
    EXPECT_FALSE(parseNumber(group + "1", ",", group));
    EXPECT_FALSE(parseNumber("1" + group, ",", group));
    EXPECT_FALSE(parseNumber("1\xE2\x80" "5", ",", group));
    EXPECT_EQ(parseNumber("3\xC2\xB7" "5", "\xC2\xB7", ""), 3.5);
}

} // namespace
