#include "calc/can/controller.h"
#include "calc/can/exact_timing.h"
#include "calc/can/fd.h"
#include "calc/can/timing.h"

#include "family_named.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The manuals' reset values and worked settings, with the timing they
// program: arbitration prop, phase 1, phase 2, SJW; the same for data; TDC.
struct FdExample {
    const char* family;
    double clockHz;
    std::vector<std::uint32_t> values;
    CanTiming arbitration;
    CanTiming data;
    CanTdc tdc;
    double arbitrationKbit, dataKbit;
    bool chosenAt500And2000;  // the choice at 500/2000 kbit/s, 80 %/80 % gives them back
};

const std::vector<FdExample> kExamples = {
    {"mcp2518fd", 40e6, {0x003E0F0F, 0x000E0303, 0x00021000}, {1, 47, 16, 16, 16, false}, {1, 11, 4, 4, 4, false},
     {true, 16}, 500, 2000, true},
    {"m_can", 40e6, {0x1E003E0F, 0x00800E33, 0x00001000}, {1, 47, 16, 16, 16, false}, {1, 11, 4, 4, 4, false},
     {true, 16}, 500, 2000, true},
    {"m_can", 8e6, {0x06000A03, 0x00000A33, 0x00000000}, {1, 7, 4, 4, 4, false}, {1, 7, 4, 4, 4, false},
     {false, 0}, 500, 500, false},
    {"flexcan_fd", 40e6, {0x800FB9EF, 0x00032C63, 0x80009000}, {1, 47, 16, 16, 16, false}, {1, 11, 4, 4, 4, false},
     {true, 16}, 500, 2000, true},
};

TEST(CanFd, TheWorkedRegisterValuesReadBackAndAreChosenBack)
{
    for (const FdExample& e : kExamples) {
        SCOPED_TRACE(std::string(e.family) + " " + std::to_string(e.clockHz));
        const CanFamily& f = family(e.family);
        const CanFdDecoded decoded = decodeFamilyFd(f, e.values);
        ASSERT_TRUE(decoded.timing);
        EXPECT_EQ(decoded.timing->arbitration, e.arbitration);
        EXPECT_EQ(decoded.timing->data, e.data);
        EXPECT_EQ(decoded.timing->tdc, e.tdc);
        EXPECT_DOUBLE_EQ(canRateKbit(decoded.timing->arbitration, e.clockHz), e.arbitrationKbit);
        EXPECT_DOUBLE_EQ(canRateKbit(decoded.timing->data, e.clockHz), e.dataKbit);
        EXPECT_EQ(encodeFamilyFd(f, *decoded.timing).values, e.values);
        if (!e.chosenAt500And2000)
            continue;
        const CanFdTable table = canFdTable(f, e.clockHz, 500, {}, {2000, std::nullopt});
        ASSERT_GE(table.arbitrationChosen, 0);
        ASSERT_GE(table.dataChosen, 0);
        const CanFdTiming chosen =
            canFdTimingOf(table.arbitration[table.arbitrationChosen], table.data[table.dataChosen]);
        EXPECT_EQ(encodeFamilyFd(f, chosen).values, e.values);
    }
}

// Firmware bits beside the fields are not read, and a classic setting of
// an FD family is its arbitration register alone.
TEST(CanFd, FirmwareBitsAreIgnoredAndFixedBitsRefused)
{
    const CanFamily& mcp = family("mcp2518fd");
    // SID11EN and EDGFLTEN are the firmware's; TDCV is measured.
    const CanFdDecoded withFirmware = decodeFamilyFd(mcp, {0x003E0F0F, 0x000E0303, 0x0302103F});
    ASSERT_TRUE(withFirmware.timing);
    EXPECT_EQ(withFirmware.timing->tdc, (CanTdc{true, 16}));
    EXPECT_EQ(familyFdMasks(mcp), (std::vector<std::uint32_t>{0xFFFF7F7F, 0xFF1F0F0F, 0x00037F00}));

    const CanFamily& flexcan = family("flexcan_fd");
    const CanFdDecoded noBtf = decodeFamilyFd(flexcan, {0x000FB9EF, 0x00032C63, 0x80009000});
    EXPECT_EQ(noBtf.refusal.kind, CanRefusal::Kind::FixedBit);
    EXPECT_STREQ(noBtf.refusal.field, "BTF");
    const CanFdDecoded noFdRate = decodeFamilyFd(flexcan, {0x800FB9EF, 0x00032C63, 0x00009000});
    EXPECT_EQ(noFdRate.refusal.kind, CanRefusal::Kind::FixedBit);
    EXPECT_STREQ(noFdRate.refusal.field, "FDRATE");
    // TDCVAL and TDCFAIL (bits 5:0, 14) are the controller's.
    EXPECT_TRUE(decodeFamilyFd(flexcan, {0x800FB9EF, 0x00032C63, 0x8000D03F}).timing);

    EXPECT_EQ(decodeFamilyFd(mcp, {0x003E0F0F, 0x000E0303}).refusal.kind, CanRefusal::Kind::Count);
    const CanDecoded classic = decodeFamilyRegisters(mcp, {0x003E0F0F});
    ASSERT_TRUE(classic.timing);
    EXPECT_EQ(*classic.timing, (CanTiming{1, 47, 16, 16, 16, false}));
}

// Every data field combination reads back to what it encodes; the
// arbitration fields by a sample of theirs.
TEST(CanFd, EncodeOfDecodeIsTheValues)
{
    std::mt19937 random(46);
    for (const char* name : {"m_can", "mcp2518fd", "flexcan_fd"}) {
        SCOPED_TRACE(name);
        const CanFamily& f = family(name);
        const CanPhaseLimits& data = f.fd->limits;
        const CanTiming arbitration{1, 47, 16, 16, 16, false};
        int checked = 0;
        const auto check = [&](CanFdTiming timing) {
            if (familyFdTimingFault(f, timing).kind != CanRefusal::Kind::None)
                return;
            const CanEncoded encoded = encodeFamilyFd(f, timing);
            const CanFdDecoded decoded = decodeFamilyFd(f, encoded.values);
            ASSERT_TRUE(decoded.timing);
            ASSERT_EQ(encodeFamilyFd(f, *decoded.timing).values, encoded.values);
            ++checked;
        };
        const bool split = splitsTseg1(f, CanPhase::Data);
        for (int divider : {data.divider.min, 2, 3, data.divider.max})
            for (int tseg1 = data.tseg1.min; tseg1 <= data.tseg1.max; ++tseg1)
                for (int two = data.phase2.min; two <= data.phase2.max; ++two)
                    for (int sjw = data.sjw.min; sjw <= data.sjw.max; ++sjw) {
                        if (split) {
                            CanTiming d = splitTseg1(divider, tseg1, two, sjw, false, CanPhase::Data);
                            check({arbitration, d, canDataTdc(f, d)});
                        } else {
                            for (int one = data.phase1.min; one <= std::min(data.phase1.max, tseg1); ++one) {
                                CanTiming d{divider, tseg1 - one, one, two, sjw, false};
                                check({arbitration, d, canDataTdc(f, d)});
                            }
                        }
                    }
        const CanPhaseLimits& nominal = f.limits;
        std::uniform_int_distribution<int> divider(nominal.divider.min, nominal.divider.max),
            tseg1(nominal.tseg1.min, nominal.tseg1.max), phase2(nominal.phase2.min, nominal.phase2.max),
            sjw(nominal.sjw.min, nominal.sjw.max);
        const CanTiming d{1, 11, 4, 4, 4, false};
        for (int i = 0; i < 2000; ++i) {
            const int t1 = tseg1(random);
            const CanTiming a = split ? splitTseg1(divider(random), t1, phase2(random), sjw(random), false)
                                      : CanTiming{divider(random), std::max(1, t1 - 16), std::min(16, t1 - 1),
                                                  phase2(random), sjw(random), false};
            check({a, d, canDataTdc(f, d)});
        }
        EXPECT_GT(checked, 2000);
    }
}

TEST(CanFd, RefusesWhatTheFieldsDoNotHold)
{
    const CanTiming a{1, 47, 16, 16, 16, false};
    struct Case {
        const char* family;
        CanFdTiming timing;
        CanRefusal::Kind kind;
        CanPhase phase;
        FamilyFieldRole role;
    };
    using Kind = CanRefusal::Kind;
    using Role = FamilyFieldRole;
    const Case cases[] = {
        {"m_can", {a, {33, 11, 4, 4, 4, false}, {}}, Kind::Range, CanPhase::Data, Role::Prescaler},
        {"m_can", {a, {1, 20, 13, 4, 4, false}, {}}, Kind::Range, CanPhase::Data, Role::Tseg1},
        {"m_can", {a, {1, 11, 4, 17, 4, false}, {}}, Kind::Range, CanPhase::Data, Role::Phase2},
        {"m_can", {{1, 47, 16, 1, 1, false}, {1, 11, 4, 4, 4, false}, {}}, Kind::Range, CanPhase::Arbitration,
         Role::Phase2},
        {"m_can", {a, {1, 11, 4, 4, 4, false}, {true, 128}}, Kind::TdcOffset, CanPhase::Data, Role::TdcOffset},
        {"mcp2518fd", {a, {1, 11, 4, 4, 4, false}, {true, 64}}, Kind::TdcOffset, CanPhase::Data, Role::TdcOffset},
        {"flexcan_fd", {a, {1, 32, 4, 4, 4, false}, {}}, Kind::Range, CanPhase::Data, Role::Prop},
        {"flexcan_fd", {a, {1, 11, 4, 4, 9, false}, {}}, Kind::Range, CanPhase::Data, Role::Sjw},
        {"flexcan_fd", {a, {1, 11, 4, 4, 4, true}, {}}, Kind::NoThreeSamples, CanPhase::Data, Role::Prescaler},
        {"flexcan_fd", {{1, 65, 16, 16, 16, false}, {1, 11, 4, 4, 4, false}, {}}, Kind::Range,
         CanPhase::Arbitration, Role::Prop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const CanRefusal refusal = encodeFamilyFd(family(c.family), c.timing).refusal;
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.phase, c.phase);
        EXPECT_EQ(refusal.role, c.role);
    }
    // A data propagation of 0 tq is FlexCAN's FPROPSEG 0.
    EXPECT_EQ(encodeFamilyFd(family("flexcan_fd"), {a, {1, 0, 4, 4, 4, false}, {}}).refusal.kind, Kind::None);
}

// The kernel's rule: on at data prescaler 1 and 2, the offset the data
// sample point in clock periods, clamped to the field.
TEST(CanFd, DelayCompensationFollowsTheDataPrescaler)
{
    const CanFamily& m = family("m_can");
    EXPECT_EQ(canDataTdc(m, {1, 11, 4, 4, 4, false}), (CanTdc{true, 16}));
    EXPECT_EQ(canDataTdc(m, {2, 5, 2, 2, 2, false}), (CanTdc{true, 16}));
    EXPECT_EQ(canDataTdc(m, {3, 3, 1, 2, 1, false}), (CanTdc{}));
    EXPECT_EQ(canDataTdc(family("canbt"), {1, 11, 4, 4, 4, false}), (CanTdc{}));

    // flexcan_fd at 80 MHz, 500/2000: its arbitration bit holds at most 129
    // quanta, so both phases take a quantum of 2 clock periods; the data
    // sample point at 32 clock periods is one more than TDCOFF holds.
    const CanFamily& flexcan = family("flexcan_fd");
    const CanFdTable table = canFdTable(flexcan, 80e6, 500, {}, {2000, std::nullopt});
    ASSERT_GE(table.dataChosen, 0);
    const CanRow& data = table.data[table.dataChosen];
    EXPECT_EQ(table.arbitration[table.arbitrationChosen].timing.quantumPeriods, 2);
    EXPECT_EQ(data.timing.quantumPeriods, 2);
    EXPECT_EQ(data.timing.samplePointQuanta() * data.timing.quantumPeriods, 32);
    EXPECT_EQ(data.tdc, (CanTdc{true, 31}));
    // m_can at 80 MHz takes 40 data quanta of one clock period; the SJW is
    // what the data segments allow (8 tq), not DSJW's most (16).
    const CanFdTable fine = canFdTable(m, 80e6, 500, {}, {2000, std::nullopt});
    ASSERT_GE(fine.dataChosen, 0);
    const CanTiming& fineData = fine.data[fine.dataChosen].timing;
    EXPECT_EQ(fineData.bitQuanta(), 40);
    EXPECT_EQ(fineData.phase2, 8);
    EXPECT_EQ(fineData.sjw, 8);
    EXPECT_EQ(fine.data[fine.dataChosen].tdc, (CanTdc{true, 32}));

    // The loop delay: without compensation it must stay before the sample
    // point; with it, what the controller measures must fit its field.
    const CanTiming slow{4, 5, 2, 2, 2, false};  // 40 MHz, 1000 kbit/s: samples at 800 ns
    EXPECT_EQ(canDataDelayFault(m, slow, {}, 40e6, 799), DataDelayFault::None);
    EXPECT_EQ(canDataDelayFault(m, slow, {}, 40e6, 800), DataDelayFault::SamplesBeforeLoopDelay);
    const CanTiming fast{1, 11, 4, 4, 4, false};
    EXPECT_EQ(canLoopDelayPeriods(40e6, 150), 6);
    EXPECT_EQ(canLoopDelayPeriods(40e6, 151), 7);
    // m_can: delay + TDCO within 127 clock periods; mcp2518fd: the delay
    // within 63; flexcan_fd: delay + TDCOFF within 63.
    EXPECT_EQ(canDataDelayFault(m, fast, {true, 16}, 40e6, 2775), DataDelayFault::None);
    EXPECT_EQ(canDataDelayFault(m, fast, {true, 16}, 40e6, 2776), DataDelayFault::MeasuredBeyondField);
    EXPECT_EQ(canDataDelayFault(family("mcp2518fd"), fast, {true, 16}, 40e6, 1575), DataDelayFault::None);
    EXPECT_EQ(canDataDelayFault(family("mcp2518fd"), fast, {true, 16}, 40e6, 1576),
              DataDelayFault::MeasuredBeyondField);
    EXPECT_EQ(canDataDelayFault(flexcan, fast, {true, 16}, 40e6, 1175), DataDelayFault::None);
    EXPECT_EQ(canDataDelayFault(flexcan, fast, {true, 16}, 40e6, 1176), DataDelayFault::MeasuredBeyondField);
    EXPECT_EQ(canDataDelayFault(m, fast, {true, 0}, 40e6, 150), DataDelayFault::SecondaryNotPastDelay);
    // A data prescaler above 2 and a delay past the sample point leave
    // no data row at 40 MHz and 8 Mbit/s.
    const CanFdTable late = canFdTable(m, 40e6, 500, {std::nullopt, 150, std::nullopt, std::nullopt}, {8000, std::nullopt});
    for (const CanRow& row : late.data)
        EXPECT_TRUE(row.tdc.on || !row.suitsBus);
}

// The five conditions of ISO 11898-1:2015 by hand, in clock periods.
TEST(CanFd, ToleranceIsTheSmallestOfTheFiveConditions)
{
    struct Case {
        CanTiming arbitration, data;
        int condition;
        mpq_class percent;
    };
    const Case cases[] = {
        // 40 MHz 500/2000 kbit/s, one quantum: condition 2, 16 / (2 (13 * 80 - 16)).
        {{1, 47, 16, 16, 16, false}, {1, 11, 4, 4, 4, false}, 2, mpq_class(1600, 2048)},
        // A coarser arbitration quantum: condition 5, (2 - 1) / (2 ((160 - 16) + 4 + 80)).
        {{2, 23, 8, 8, 8, false}, {1, 11, 4, 4, 2, false}, 5, mpq_class(100, 456)},
        // Equal bits of 100 clock periods, phase 2 at 30 % and 29 % of them:
        // condition 4, 30 / (2 ((600 - 29) + 700)).
        {{1, 39, 30, 30, 30, false}, {1, 40, 30, 29, 29, false}, 4, mpq_class(3000, 2542)},
    };
    for (const Case& c : cases) {
        mpq_class expected = c.percent;
        expected.canonicalize();
        const std::array<mpq_class, 5> exact = exactCanFdConditionsPercent(c.arbitration, c.data);
        EXPECT_EQ(*std::min_element(exact.begin(), exact.end()), expected);
        const CanFdTolerance tolerance = canFdTolerance(c.arbitration, c.data);
        EXPECT_EQ(tolerance.condition, c.condition);
        EXPECT_DOUBLE_EQ(tolerance.percent, expected.get_d());
    }
}

// For random clocks and rate pairs, every chosen pair reads back from its
// values to rates the listing rules take, with the five conditions' exact
// tolerance.
TEST(CanFd, ChosenPairsReadBackToTheirRatesAndTolerance)
{
    std::mt19937 random(2015);
    const double clocks[] = {8e6, 16e6, 20e6, 24e6, 40e6, 48e6, 60e6, 80e6};
    const double rates[][2] = {{125, 1000}, {250, 2000}, {500, 2000}, {500, 4000}, {1000, 5000}, {500, 8000},
                               {250, 500},  {1000, 1000}};
    int chosen = 0;
    for (int i = 0; i < 60; ++i) {
        const double fcpu = clocks[random() % std::size(clocks)] * (1 + 0.01 * (random() % 3));
        const auto& pair = rates[random() % std::size(rates)];
        for (const char* name : {"m_can", "mcp2518fd", "flexcan_fd"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(fcpu) + " " + std::to_string(pair[1]));
            const CanFamily& f = family(name);
            const CanFdTable table = canFdTable(f, fcpu, pair[0], {}, {pair[1], std::nullopt});
            if (table.arbitrationChosen < 0)
                continue;
            const CanRow& a = table.arbitration[table.arbitrationChosen];
            const CanRow& d = table.data[table.dataChosen];
            const CanFdTiming timing = canFdTimingOf(a, d);
            const CanEncoded encoded = encodeFamilyFd(f, timing);
            ASSERT_EQ(encoded.refusal.kind, CanRefusal::Kind::None);
            const CanFdDecoded decoded = decodeFamilyFd(f, encoded.values);
            ASSERT_TRUE(decoded.timing);
            for (const auto& [t, rate] : {std::pair{decoded.timing->arbitration, pair[0]}, {decoded.timing->data, pair[1]}}) {
                EXPECT_GT(canRateKbit(t, fcpu), 0.95 * rate);
                EXPECT_LT(canRateKbit(t, fcpu), rate / 0.95);
                EXPECT_GE(t.phase2, 2);
            }
            EXPECT_EQ(decoded.timing->tdc, d.tdc);
            const std::array<mpq_class, 5> exact =
                exactCanFdConditionsPercent(decoded.timing->arbitration, decoded.timing->data);
            EXPECT_DOUBLE_EQ(canFdTolerance(decoded.timing->arbitration, decoded.timing->data).percent,
                             std::min_element(exact.begin(), exact.end())->get_d());
            ++chosen;
        }
    }
    EXPECT_GT(chosen, 100);
}

}  // namespace
