/*
 * Tests the number parser: parseLocaleNumber under the process locale, and parseNumber and
 * groupDigits under a Notation given directly. Fixtures built on InLocale set a locale for each
 * test, either named by the test parameter (FromParam) or the Latin-1 French one. Tables hold each
 * text with the value expected per locale, or a marker for rejection. The last group checks that
 * localeNotation hands back separators in UTF-8 whatever the locale's own character set.
 */
#include "calc/core/parse_number.h"

#include "scoped_locale.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compared with == against each table entry, so no row may expect this value as a real result.
constexpr double kNoParse = -12345.678;  // marks "does not parse" in the table

// One input and its expected value in C, en_US and de_DE, in the same order as the suite's
// parameters.
struct LocaleCase {
    const char* text;
    double inC;
    double inEnUs;
    double inDeDe;
};

// Traced examples: "9.600" is 9.6 where "." is the decimal point but 9600 in de_DE, where "."
// groups; "16.00.000" fails everywhere because a middle group has two digits; "-9.600e3" in de_DE
// is a grouped integer followed by an exponent, giving -9600e3.
const LocaleCase kLocaleCases[] = {
    {"16000000", 16e6, 16e6, 16e6},
    {"16.000.000", kNoParse, kNoParse, 16e6},
    {"9600,5", kNoParse, kNoParse, 9600.5},
    {"1,234.5", kNoParse, 1234.5, kNoParse},
    {"9600.5", 9600.5, 9600.5, kNoParse},
    {" 1e3 ", 1000, 1000, 1000},
    {"\t-2.5E-1\n", -0.25, -0.25, kNoParse},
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
    // Group separators only where the locale groups: threes from the
    // decimal separator, the leftmost group one to three digits.
    {"9.600", 9.6, 9.6, 9600},
    {"9,600", kNoParse, 9600, 9.6},
    {"1.6", 1.6, 1.6, kNoParse},
    {"1,6", kNoParse, kNoParse, 1.6},
    {"16.00.000", kNoParse, kNoParse, kNoParse},
    {"16,00,000", kNoParse, kNoParse, kNoParse},
    {"1234.567", 1234.567, 1234.567, kNoParse},
    {"1234,567", kNoParse, kNoParse, 1234.567},
    {"1.234.567,5", kNoParse, kNoParse, 1234567.5},
    {"1,234,567.5", kNoParse, 1234567.5, kNoParse},
    {"123.4567", 123.4567, 123.4567, kNoParse},
    {"0.000", 0, 0, 0},
    {"-9.600e3", -9600, -9600, -9600e3},
    {"9,600e3", kNoParse, 9600e3, 9.6e3},
};

class ParseInLocale : public InLocale<testing::TestWithParam<const char*>, FromParam> {
protected:
    double expected(const LocaleCase& c) const
    {
        const std::string locale = GetParam();
        // Any locale other than C and en_US.UTF-8 reads the de_DE column, so a locale added to the
        // instantiation needs its own column here.
        return locale == "C" ? c.inC : locale == "en_US.UTF-8" ? c.inEnUs : c.inDeDe;
    }
};

TEST_P(ParseInLocale, FollowsTheLocalesSeparators)
{
    for (const LocaleCase& c : kLocaleCases) {
        const std::optional<double> parsed = parseLocaleNumber(c.text);
        const double want = expected(c);
        // gtest evaluates the streamed message only on failure, so *parsed is read only when a
        // value came back that should not have.
        if (want == kNoParse)
            EXPECT_FALSE(parsed) << "'" << c.text << "' parsed as " << *parsed;
        else if (!parsed)
            ADD_FAILURE() << "'" << c.text << "' did not parse";
        else
            EXPECT_EQ(*parsed, want) << "'" << c.text << "'";
    }
}

// Group separators as people type them: where the locale groups with a
// space-like character, any of four spaces; with U+2019, the apostrophe too.
using SeparatorsAsTyped = InLocale<
    testing::TestWithParam<std::pair<const char*, std::vector<std::pair<std::string, double>>>>,
    FromParam>;

TEST_P(SeparatorsAsTyped, ReadsEverySpellingOfTheSeparator)
{
    // EXPECT_EQ compares optionals, so an unexpected rejection fails here without a separate
    // branch.
    for (const auto& [text, want] : GetParam().second) {
        const std::optional<double> parsed = parseLocaleNumber(text);
        if (want == kNoParse)
            EXPECT_FALSE(parsed) << "'" << text << "' parsed as " << *parsed;
        else
            EXPECT_EQ(parsed, std::optional<double>(want)) << "'" << text << "'";
    }
}

// Held as std::string so they can be joined with + to the literals below.
const std::string kNbsp = "\u00A0", kNarrow = "\u202F", kThin = "\u2009", kQuote = "\u2019";

// The name generator keeps five characters, giving fr_FR and de_CH. In fr_FR, "16  000" fails
// because two separators stand together and "16'000" because the apostrophe stands only for
// U+2019; in de_CH, a space or a leading apostrophe is refused.
INSTANTIATE_TEST_SUITE_P(
    Locales, SeparatorsAsTyped,
    testing::Values(
        std::pair{"fr_FR.UTF-8",
                  std::vector<std::pair<std::string, double>>{
                      {"16 000 000", 16e6},
                      {"16" + kNbsp + "000" + kNbsp + "000", 16e6},
                      {"16" + kNarrow + "000" + kNarrow + "000", 16e6},
                      {"16" + kThin + "000,5", 16000.5},
                      {"16 000" + kNarrow + "000", 16e6},
                      {" 9 600 ", 9600},
                      {"16 00 000", kNoParse},
                      {"16  000", kNoParse},
                      {"9600 5", kNoParse},
                      {"16'000", kNoParse},
                      {"16 000 kbit", kNoParse},
                  }},
        std::pair{"de_CH.UTF-8",
                  std::vector<std::pair<std::string, double>>{
                      {"16'000'000", 16e6},
                      {"16" + kQuote + "000" + kQuote + "000", 16e6},
                      {"16'000" + kQuote + "000.5", 16000000.5},
                      {"16'00", kNoParse},
                      {"16 000", kNoParse},
                      {"'16", kNoParse},
                  }}),
    [](const auto& info) { return std::string(info.param.first).substr(0, 5); });

// These words do not depend on separators, so they pass identically in all three locales;
// value_or(0) turns a rejection into a failure of isnan. Forms strtod would take, such as
// "nan(1)", must be refused here.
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

// These three names select the columns in expected().
INSTANTIATE_TEST_SUITE_P(Locales, ParseInLocale,
                         testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8"));

// No group separator and empty grouping: only digits, ".", sign and exponent.
const Notation kPlain{".", "", ""};

// 9007199254740993 is 2^53 + 1, halfway between two doubles, so round-half-to-even gives 2^53;
// 1e400 overflows to infinity and 1e-400 underflows to zero, as strtod does.
TEST(ParseNumber, RoundsCorrectlyAndSaturatesLikeStrtod)
{
    EXPECT_EQ(parseNumber("0.1", kPlain), 0.1);
    EXPECT_EQ(parseNumber("2.2250738585072011e-308", kPlain), 2.2250738585072011e-308);
    EXPECT_EQ(parseNumber("9007199254740993", kPlain), 9007199254740992.0);
    EXPECT_EQ(parseNumber("1e400", kPlain), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumber("-1e400", kPlain), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumber("1e-400", kPlain), 0.0);
}

TEST(ParseNumber, GroupsWhereTheGroupingSays)
{
    // Threes, then twos; threes, then no further grouping.
    const Notation twos{".", ",", "\3\2"};
    // CHAR_MAX in a grouping string ends grouping, so only the group next to the decimal separator
    // must hold three digits.
    const Notation once{".", ",", std::string("\3") + char(CHAR_MAX)};
    struct Case {
        const Notation* notation;
        const char* text;
        std::optional<double> value;
    };
    // Under twos, "12,34,567" reads 567 then 34 then 12; "123,456" fails because the group after
    // the first three must have two digits. Under once, "1234567,890" passes since the leftmost
    // group is unbounded.
    const Case cases[] = {
        {&twos, "12,34,567", 1234567}, {&twos, "1,234", 1234},     {&twos, "1,23,456.5", 123456.5},
        {&twos, "123,456", std::nullopt}, {&twos, "12,345,678", std::nullopt},
        {&once, "1234567,890", 1234567890}, {&once, "1,234", 1234},
        {&once, "1,234,567", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNumber(c.text, *c.notation), c.value) << c.text;
}

// groupDigits follows the same grouping rules from the right: "16000000" with threes then twos
// becomes 000, 00, 00, 60, 1.
TEST(ParseNumber, GroupsDigitsAsItReadsThem)
{
    const Notation german{",", ".", "\3\3"};
    const Notation twos{".", ",", "\3\2"};
    EXPECT_EQ(groupDigits("16000000", german), "16.000.000");
    EXPECT_EQ(groupDigits("160", german), "160");
    EXPECT_EQ(groupDigits("1600", german), "1.600");
    EXPECT_EQ(groupDigits("16000000", twos), "1,60,00,000");
    EXPECT_EQ(groupDigits("16000000", kPlain), "16000000");
    // An empty grouping inserts nothing even with a separator set.
    EXPECT_EQ(groupDigits("16000000", Notation{".", ",", ""}), "16000000");
}

// A separator is matched as a whole byte sequence: leading or trailing ones, and a truncated one,
// are refused.
TEST(ParseNumber, AcceptsSeparatorsOfSeveralBytes)
{
    // Narrow no-break space as group separator, as some locales have it.
    const std::string group = "\xE2\x80\xAF";
    const Notation narrow{",", group, "\3"};
    EXPECT_EQ(parseNumber("16" + group + "000" + group + "000", narrow), 16e6);
    EXPECT_EQ(parseNumber("1" + group + "234,5", narrow), 1234.5);
    EXPECT_FALSE(parseNumber(group + "1", narrow));
    EXPECT_FALSE(parseNumber("1" + group, narrow));
    EXPECT_FALSE(parseNumber("1\xE2\x80" "5", narrow));
    // A decimal point of more than one byte, with no group separator.
    EXPECT_EQ(parseNumber("3\xC2\xB7" "5", Notation{"\xC2\xB7", "", ""}), 3.5);
}

} // namespace

namespace {

// localeconv() writes a separator in the locale's own character set; the
// entries hold UTF-8. French in Latin-1 groups with a no-break space, byte
// 0xA0 there and U+00A0 in UTF-8.
constexpr const char* kLatin1 = FrenchLatin1::name;
// U+00A0 in UTF-8, the form localeNotation is expected to return.
const std::string kNoBreakSpace = "\xC2\xA0";

using Latin1Locale = InLocale<testing::Test, FrenchLatin1>;

// The raw Latin-1 byte is refused because matching is done against the UTF-8 form; "16" plus
// separator plus "00" fails on its two-digit group.
TEST_F(Latin1Locale, SeparatorsAreMatchedAsUtf8)
{
    EXPECT_EQ(localeNotation().groupSeparator, kNoBreakSpace);
    EXPECT_EQ(localeNotation().decimalPoint, ",");
    EXPECT_EQ(parseLocaleNumber("16" + kNoBreakSpace + "000" + kNoBreakSpace + "000"), 16e6);
    EXPECT_EQ(parseLocaleNumber("1" + kNoBreakSpace + "234,5"), 1234.5);
    EXPECT_FALSE(parseLocaleNumber("16\xA0" "000"));
    EXPECT_FALSE(parseLocaleNumber("16" + kNoBreakSpace + "00"));
    EXPECT_EQ(groupDigits("16000000", localeNotation()),
              "16" + kNoBreakSpace + "000" + kNoBreakSpace + "000");
}

// The whole locale is UTF-8 German while LC_NUMERIC alone is Latin-1 French; the separator still
// comes back as UTF-8 U+00A0, so conversion follows the numeric category's character set. ASSERT
// stops the test if either locale is missing.
TEST_F(Latin1Locale, TheCharacterSetIsTheNumericLocales)
{
    // Numbers in Latin-1 French, characters in UTF-8 German.
    ASSERT_TRUE(locale.use("de_DE.UTF-8"));
    ASSERT_TRUE(locale.use(kLatin1, LC_NUMERIC));
    EXPECT_EQ(localeNotation().groupSeparator, kNoBreakSpace);
    EXPECT_EQ(parseLocaleNumber("9" + kNoBreakSpace + "600,5"), 9600.5);
}

} // namespace
