#include "app/text/cell_match.h"
#include "app/text/column_extent.h"
#include "app/text/spin_text.h"
#include "calc/cell_text.h"

#include "scoped_locale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace {

using Texts = std::vector<std::string>;

TEST(CellText, ExtremesNameTheWidestTexts)
{
    ColumnExtent doubles(false);
    EXPECT_EQ(doubles.widestCandidates(), Texts{});
    for (double value : {3.5, -HUGE_VAL, -16000000.0, 0.25, 10101.0101})
        doubles.add(value);
    EXPECT_EQ(doubles.widestCandidates(), (Texts{"-16000000.000000", "10101.010100", "-inf"}));

    ColumnExtent withNan(false);
    withNan.add(std::nan(""));
    withNan.add(HUGE_VAL);
    EXPECT_EQ(withNan.widestCandidates(), (Texts{"inf", "nan", "-nan"}));

    ColumnExtent integers(true);
    for (int value : {7, 4095, 0})
        integers.add(value);
    EXPECT_EQ(integers.widestCandidates(), (Texts{"0", "4095"}));
}

// The type-ahead match against the text the table shows: every prefix of
// the shown text matches, in any letter case; a changed character does not.
TEST(CellText, TypeAheadMatchesPrefixesOfTheShownText)
{
    const double values[] = {0, -0.0, 7, -5.2188552188552109, 10101.010101, 9.9999996,
                             1e300, -HUGE_VAL, HUGE_VAL, std::nan(""), -std::nan(""), 2.5e-7};
    ScopedLocale locale;
    for (const char* name : {"C", "de_DE.UTF-8"}) {
        ASSERT_TRUE(locale.use(name));
        for (const double value : values) {
            for (const bool integer : {false, true}) {
                if (integer && !(std::fabs(value) < 1e9))
                    continue;
                const std::string shown = cellText(value, integer);
                SCOPED_TRACE(testing::Message() << name << " '" << shown << "'");
                for (std::size_t length = 0; length <= shown.size(); ++length) {
                    std::string typed = shown.substr(0, length);
                    ASSERT_TRUE(cellTextStartsWith(value, integer, typed)) << "'" << typed << "'";
                    for (char& c : typed)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    ASSERT_TRUE(cellTextStartsWith(value, integer, typed)) << "'" << typed << "'";
                    if (length == 0)
                        continue;
                    typed = shown.substr(0, length - 1) + (shown[length - 1] == '7' ? '8' : '7');
                    EXPECT_FALSE(cellTextStartsWith(value, integer, typed)) << "'" << typed << "'";
                }
                EXPECT_FALSE(cellTextStartsWith(value, integer, shown + "0"));
                EXPECT_FALSE(cellTextStartsWith(value, integer, std::string(10000, '1')));
            }
        }
    }
}

TEST(SpinText, SjwFollowsTheSpinButtonText)
{
    const std::pair<const char*, int> cases[] = {
        {"2", 2}, {"0", 0}, {"3", 3}, {"7", 3}, {"-1", 0}, {"+1", 1},
        {"99999999999", 3}, {"", 1}, {"-", 1}, {"1.5", 1}, {"x", 1},
    };
    for (const auto& [text, sjw] : cases)
        EXPECT_EQ(sjwFromSpinText(text, 1), sjw) << "'" << text << "'";
}

} // namespace
