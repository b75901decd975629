#include "calc/can/decode.h"

#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/text_format.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Encoding {
    int brp, prs, phs1, phs2, sjw;
    bool oversampling;
    const char *bt1, *bt2, *bt3, *hex1, *hex2, *hex3, *message;
};

const Encoding kEncodings[] = {
    {1, 1, 6, 5, 0, true, "00000010", "00000010", "01011101", "0x02", "0x02", "0x5D", ""},
    {1, 1, 6, 5, 3, true, "00000010", "01100010", "01011101", "0x02", "0x62", "0x5D", ""},
    {1, 1, 6, 5, 0, false, "00000010", "00000010", "01011100", "0x02", "0x02", "0x5C", ""},
    {0, 2, 7, 4, 1, true, "00000000", "00100100", "01001111", "0x00", "0x24", "0x4F",
     "Fehler: Oversampling nur bei BRP>0"},
    {0, 2, 7, 4, 1, false, "00000000", "00100100", "01001110", "0x00", "0x24", "0x4E", ""},
    {63, 7, 7, 7, 3, true, "01111110", "01101110", "01111111", "0x7E", "0x6E", "0x7F", ""},
    // A jump longer than phase 2: the bytes are shown, but not for use.
    {2, 1, 5, 1, 2, false, "00000100", "01000010", "00011010", "0x04", "0x42", "0x1A",
     "Fehler: SJW länger als PHS2"},
    // Both faults: three samples with BRP 0 is named first.
    {0, 1, 5, 1, 3, true, "00000000", "01100010", "00011011", "0x00", "0x62", "0x1B",
     "Fehler: Oversampling nur bei BRP>0"},
};

// A setting by its register values, at the rate.
CanRow setting(int brp, int prs, int phs1, int phs2, double rate, int sjw, bool smp)
{
    return ownRow(timingOfFields(brp, prs, phs1, phs2, sjw, smp), rate);
}

const CanFamily& own()
{
    return ownCanFamily();
}

// The setting's register values; none where the registers refuse it.
std::optional<std::vector<std::uint32_t>> encoded(const CanRow& row)
{
    const CanEncoded values = encodeFamilyTiming(own(), row.timing);
    if (values.refusal.kind != CanRefusal::Kind::None)
        return std::nullopt;
    return values.values;
}

// The setting as C and as a header, as varnolt-calc and the window write
// them; none where the registers refuse it.
std::optional<std::string> settingAsC(double fcpu, const CanRow& row, const std::vector<std::string>& warnings = {})
{
    const auto values = encoded(row);
    if (!values)
        return std::nullopt;
    return canSettingAsC(own(), *values, fcpu, row, {}, warnings);
}

std::optional<std::string> settingAsHeader(double fcpu, const CanRow& row, const std::string& prefix)
{
    const auto values = encoded(row);
    if (!values)
        return std::nullopt;
    return canSettingAsHeader(own(), *values, fcpu, row, prefix);
}

TEST(CanRegisters, EncodesTheSelectedSetting)
{
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(testing::Message() << "BRP " << brpOf(e) << " PRS " << prsOf(e) << " PHS1 "
                                        << phs1Of(e) << " PHS2 " << phs2Of(e) << " SJW " << e.sjw
                                        << " SMP " << e.oversampling);
        const CanTiming timing = timingOfFields(brpOf(e), prsOf(e), phs1Of(e), phs2Of(e), e.sjw, e.oversampling);
        const auto registers = familyFieldValues(ownCanFamily(), timing);
        ASSERT_TRUE(registers);
        const char* binaries[] = {e.bt1, e.bt2, e.bt3};
        const char* hexes[] = {e.hex1, e.hex2, e.hex3};
        for (std::size_t reg = 0; reg < 3; ++reg) {
            EXPECT_EQ(toBin(int((*registers)[reg])), binaries[reg]);
            EXPECT_EQ(toHex(int((*registers)[reg])), hexes[reg]);
        }
        EXPECT_EQ(canRegisterMessage(familyTimingFault(ownCanFamily(), timing)), e.message);
        EXPECT_EQ(encodeFamilyTiming(ownCanFamily(), timing).refusal.kind == CanRefusal::Kind::None,
                  *e.message == '\0');
    }
}

// The controller's reading of the three bytes: every field from its own
// bits, the reserved bits zero.
TEST(CanRegisters, DecodeBackIntoTheirFields)
{
    for (int brp = 0; brp < 64; ++brp)
        for (int prs = 0; prs <= 7; ++prs)
            for (int phs1 = 0; phs1 <= 7; ++phs1)
                for (int phs2 = 0; phs2 <= 7; ++phs2)
                    for (int sjw = 0; sjw <= 3; ++sjw)
                        for (bool smp : {false, true}) {
                            const CanTiming timing = timingOfFields(brp, prs, phs1, phs2, sjw, smp);
                            const auto values = familyFieldValues(own(), timing);
                            ASSERT_TRUE(values);
                            const std::uint32_t canbt1 = (*values)[0], canbt2 = (*values)[1],
                                                canbt3 = (*values)[2];
                            ASSERT_EQ(canbt1 & ~0x7Eu, 0u);
                            ASSERT_EQ(canbt2 & ~0x6Eu, 0u);
                            ASSERT_EQ(canbt3 & ~0x7Fu, 0u);
                            ASSERT_EQ(int(canbt1 >> 1 & 63), brp);
                            ASSERT_EQ(int(canbt2 >> 5 & 3), sjw);
                            ASSERT_EQ(int(canbt2 >> 1 & 7), prs);
                            ASSERT_EQ(int(canbt3 >> 4 & 7), phs2) << "PHS1 " << phs1 << " PHS2 " << phs2;
                            ASSERT_EQ(int(canbt3 >> 1 & 7), phs1) << "PHS1 " << phs1 << " PHS2 " << phs2;
                            ASSERT_EQ(canbt3 & 1, std::uint32_t(smp));
                            // Read back, every setting the registers take
                            // gives its fields again; the others are refused.
                            const Decoded decoded = decodeCanRegisters(own(), *values, 16e6, 150);
                            const CanRefusal fault = familyTimingFault(own(), timing);
                            ASSERT_EQ(decoded.setting.has_value(), fault.kind == CanRefusal::Kind::None);
                            // A refusal names the fault the window names.
                            ASSERT_EQ(canRefusalText(own(), decoded.refusal), canRegisterMessage(fault));
                            if (decoded.setting) {
                                const DecodedSetting& s = *decoded.setting;
                                ASSERT_EQ(s.row.timing, timing);
                            }
                        }
}

TEST(CanRegisters, RefusesSegmentValuesThatOverflowTheirField)
{
    // PRS, PHS1 and PHS2 have three bits each; an 8 would land in the
    // neighbouring field.
    const int overflowing[][3] = {{8, 1, 1}, {1, 8, 1}, {1, 8, 8}, {8, 8, 8}};
    for (const auto& v : overflowing) {
        for (bool oversampling : {true, false}) {
            const CanTiming timing = timingOfFields(0, v[0], v[1], v[2], 0, oversampling);
            EXPECT_FALSE(familyFieldValues(own(), timing)) << v[0] << " " << v[1] << " " << v[2];
            EXPECT_EQ(canRegisterMessage(familyTimingFault(own(), timing)), "Fehler: PRS, PHS1 und PHS2 höchstens 7");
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

TEST(CanRegisters, CopiesAsCWithWhatTheBytesAreFor)
{
    // The comment is C, whatever the locale the numbers are shown in.
    ScopedLocale scoped;
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ASSERT_TRUE(scoped.use(locale));
        EXPECT_EQ(settingAsC(16000000, setting(1, 4, 7, 1, 500, 0, true)),
                  "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 1 tq, "
                  "dreifach abgetastet */\nCANBT1 = 0x02;\nCANBT2 = 0x08;\nCANBT3 = 0x1F;\n")
            << locale;
        EXPECT_EQ(settingAsC(16000000.5, setting(2, 1, 5, 1, 16000 / 33.0, 1, false)),
                  "/* 16000000.5 Hz, 484.848 kbit/s, Abtastpunkt 81.8 %, 11 tq, SJW 2 tq, "
                  "einfach abgetastet */\nCANBT1 = 0x04;\nCANBT2 = 0x22;\nCANBT3 = 0x1A;\n")
            << locale;
        // Warnings stand above the comment.
        EXPECT_EQ(settingAsC(8000000, setting(0, 1, 4, 1, 800, 1, false), {"deckt bei 150 ns je Knoten keinen Bus ab"}),
                  "/* Warnung: deckt bei 150 ns je Knoten keinen Bus ab */\n"
                  "/* 8000000 Hz, 800 kbit/s, Abtastpunkt 80.0 %, 10 tq, SJW 2 tq, "
                  "einfach abgetastet */\nCANBT1 = 0x00;\nCANBT2 = 0x22;\nCANBT3 = 0x18;\n")
            << locale;
    }
    ASSERT_TRUE(scoped.use("C"));
    // Nothing to paste where the window shows an error instead.
    EXPECT_FALSE(settingAsC(8000000, setting(0, 1, 4, 1, 800, 1, true)));
    EXPECT_FALSE(settingAsC(16000000, setting(1, 8, 3, 1, 500, 0, false)));
    EXPECT_FALSE(settingAsC(16000000, setting(1, 4, 7, 1, 500, 2, false)));
}

TEST(CanRegisters, WritesAHeaderABuildIncludes)
{
    EXPECT_EQ(settingAsHeader(16000000, setting(1, 7, 4, 1, 500, 1, false), "CANBT"),
              "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, "
              "einfach abgetastet */\n#ifndef VARNOLT_CANBT_H\n#define VARNOLT_CANBT_H\n"
              "#define CANBT1_VALUE 0x02\n#define CANBT2_VALUE 0x2E\n#define CANBT3_VALUE 0x18\n"
              "#endif\n");
    const std::optional<std::string> other =
        settingAsHeader(16000000, setting(1, 7, 4, 1, 500, 1, false), "can0_bt");
    ASSERT_TRUE(other);
    EXPECT_NE(other->find("#ifndef VARNOLT_can0_bt_H\n"), std::string::npos);
    EXPECT_NE(other->find("#define can0_bt3_VALUE 0x18\n"), std::string::npos);
    // A prefix ending in a digit keeps it apart from the byte's number.
    const std::optional<std::string> numbered =
        settingAsHeader(16000000, setting(1, 7, 4, 1, 500, 1, false), "CAN2");
    ASSERT_TRUE(numbered);
    EXPECT_NE(numbered->find("#ifndef VARNOLT_CAN2_H\n"), std::string::npos);
    EXPECT_NE(numbered->find("#define CAN2_1_VALUE 0x02\n"), std::string::npos);
    EXPECT_FALSE(settingAsHeader(16000000, setting(1, 7, 4, 1, 500, 2, false), "CANBT"));
    EXPECT_FALSE(settingAsHeader(16000000, setting(1, 7, 4, 1, 500, 1, false), "1CAN"));
}

TEST(CanRegisters, KnowsACIdentifier)
{
    for (const char* name : {"CANBT", "_x", "can0_bt", "A"})
        EXPECT_TRUE(isCIdentifier(name)) << name;
    for (const char* name : {"", "0CAN", "CAN-BT", "CAN BT", "CANBT\n#define X", "Ä"})
        EXPECT_FALSE(isCIdentifier(name)) << name;
}

} // namespace
