#include "calc/can_registers.h"

#include <gtest/gtest.h>

namespace {

struct Encoding {
    int brp, prs, phs1, phs2, sjw;
    bool oversampling;
    const char *bt1, *bt2, *bt3, *hex1, *hex2, *hex3, *message;
};

const Encoding kEncodings[] = {
    {1, 1, 6, 5, 0, true, "00000010", "00000010", "01101011", "0x02", "0x02", "0x6B", ""},
    {1, 1, 6, 5, 3, true, "00000010", "01100010", "01101011", "0x02", "0x62", "0x6B", ""},
    {1, 1, 6, 5, 0, false, "00000010", "00000010", "01101010", "0x02", "0x02", "0x6A", ""},
    {0, 2, 7, 4, 1, true, "00000000", "00100100", "01111001", "0x00", "0x24", "0x79",
     "Fehler: Oversampling nur bei BRP>0"},
    {0, 2, 7, 4, 1, false, "00000000", "00100100", "01111000", "0x00", "0x24", "0x78", ""},
    {63, 7, 7, 7, 3, true, "01111110", "01101110", "01111111", "0x7E", "0x6E", "0x7F", ""},
};

TEST(CanRegisters, EncodesTheSelectedSetting)
{
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(testing::Message() << "BRP " << e.brp << " PRS " << e.prs << " PHS1 "
                                        << e.phs1 << " PHS2 " << e.phs2 << " SJW " << e.sjw
                                        << " SMP " << e.oversampling);
        const auto registers =
            encodeCanRegisters(e.brp, e.prs, e.phs1, e.phs2, e.sjw, e.oversampling);
        ASSERT_TRUE(registers);
        EXPECT_EQ(toBin(registers->canbt1), e.bt1);
        EXPECT_EQ(toBin(registers->canbt2), e.bt2);
        EXPECT_EQ(toBin(registers->canbt3), e.bt3);
        EXPECT_EQ(toHex(registers->canbt1), e.hex1);
        EXPECT_EQ(toHex(registers->canbt2), e.hex2);
        EXPECT_EQ(toHex(registers->canbt3), e.hex3);
        EXPECT_EQ(canRegisterMessage(registers, e.oversampling), e.message);
    }
}

TEST(CanRegisters, RefusesSegmentValuesThatOverflowTheirField)
{
    // PRS, PHS1 and PHS2 have three bits each; an 8 would land in the
    // neighbouring field.
    const int overflowing[][3] = {{8, 1, 1}, {1, 8, 1}, {1, 8, 8}, {8, 8, 8}};
    for (const auto& v : overflowing) {
        for (bool oversampling : {true, false}) {
            const auto registers = encodeCanRegisters(0, v[0], v[1], v[2], 0, oversampling);
            EXPECT_FALSE(registers) << v[0] << " " << v[1] << " " << v[2];
            EXPECT_EQ(canRegisterMessage(registers, oversampling),
                      "Fehler: PRS, PHS1 und PHS2 höchstens 7");
        }
    }
}

TEST(CanRegisters, FormatsBinaryAndHex)
{
    EXPECT_EQ(toBin(0), "00000000");
    EXPECT_EQ(toBin(-3), "00000000");
    EXPECT_EQ(toBin(255), "11111111");
    EXPECT_EQ(toBin(256), "100000000");
    EXPECT_EQ(toBin(0x2AB), "1010101011");
    EXPECT_EQ(toHex(0), "0x00");
    EXPECT_EQ(toHex(0x91), "0x91");
    EXPECT_EQ(toHex(0xab), "0xAB");
    EXPECT_EQ(toHex(0x1ff), "0x1FF");
}

TEST(CanRegisters, SjwFollowsTheSpinButtonText)
{
    const std::pair<const char*, int> cases[] = {
        {"2", 2}, {"0", 0}, {"3", 3}, {"7", 3}, {"-1", 0}, {"+1", 1},
        {"99999999999", 3}, {"", 1}, {"-", 1}, {"1.5", 1}, {"x", 1},
    };
    for (const auto& [text, sjw] : cases)
        EXPECT_EQ(sjwFromSpinText(text, 1), sjw) << "'" << text << "'";
}

} // namespace
