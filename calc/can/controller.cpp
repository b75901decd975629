#include "calc/can/controller.h"

#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/timing.h"
#include "calc/core/rate_match.h"

#include <algorithm>
#include <cstring>

// Marks the clocks' names for the message catalogue; the texts translate
// them where they are shown.
#define N_(text) text

namespace {

using Role = FamilyFieldRole;

// Lengths a field of that width holds, stored as the length minus one.
constexpr LengthRange lengths(int width)
{
    return {1, 1 << width};
}

constexpr LengthRange kNone{0, 0};

std::uint64_t fieldMask(const CanRegisterField& bits)
{
    return ((std::uint64_t{1} << bits.width) - 1) << bits.shift;
}

std::uint64_t registerMax(const FamilyRegister& reg)
{
    return (std::uint64_t{1} << reg.width) - 1;
}

bool hasRole(const CanFamily& family, Role role)
{
    return std::any_of(family.fields.begin(), family.fields.end(),
                       [role](const FamilyField& field) { return field.role == role; });
}

FamilyRefusal refused(FamilyRefusal::Kind kind, Role role = Role::Prescaler)
{
    FamilyRefusal refusal;
    refusal.kind = kind;
    refusal.role = role;
    return refusal;
}

// The value a field holds for the timing.
std::uint64_t fieldValue(const FamilyField& field, const FamilyTiming& timing)
{
    switch (field.role) {
    case Role::Prescaler:
        return std::uint64_t(timing.divider - 1) >> field.valueShift;
    case Role::Sjw:
        return timing.sjw - 1;
    case Role::Tseg1:
        return timing.tseg1() - 1;
    case Role::Prop:
        return timing.prop - 1;
    case Role::Phase1:
        return timing.phase1 - 1;
    case Role::Phase2:
        return timing.phase2 - 1;
    case Role::ThreeSamples:
        return timing.threeSamples ? 1 : 0;
    case Role::Phase2Programmed:
        return 1;
    }
    return 0;
}

}  // namespace

FamilyRefusal familyTimingFault(const CanFamily& family, const FamilyTiming& timing)
{
    using Kind = FamilyRefusal::Kind;
    if (!family.divider.holds(timing.divider))
        return refused(Kind::Range, Role::Prescaler);
    if (!family.sjw.holds(timing.sjw))
        return refused(Kind::Range, Role::Sjw);
    if (!splitsTseg1(family)) {
        if (!family.prop.holds(timing.prop))
            return refused(Kind::Range, Role::Prop);
        if (!family.phase1.holds(timing.phase1))
            return refused(Kind::Range, Role::Phase1);
    }
    if (!family.tseg1.holds(timing.tseg1()))
        return refused(Kind::Range, Role::Tseg1);
    if (!family.phase2.holds(timing.phase2))
        return refused(Kind::Range, Role::Phase2);
    if (timing.threeSamples && !familySamplesThrice(family))
        return refused(Kind::NoThreeSamples);
    if (family.phase2AtMostTseg1 && timing.phase2 > timing.tseg1())
        return refused(Kind::Phase2AboveTseg1);
    if (family.sjwBelowPhase2 && timing.sjw >= timing.phase2)
        return refused(Kind::SjwNotBelowPhase2);
    if (family.threeSamplesNeedPrescaler && timing.threeSamples && timing.divider == 1)
        return refused(Kind::ThreeSamplesWithoutPrescaler);
    if (family.sjwAtMostPhase2 && timing.sjw > timing.phase2)
        return refused(Kind::SjwAbovePhase2);
    return {};
}

bool FamilyTiming::operator==(const FamilyTiming& other) const
{
    return divider == other.divider && prop == other.prop && phase1 == other.phase1 && phase2 == other.phase2 &&
           sjw == other.sjw && threeSamples == other.threeSamples;
}

// The limits are the manuals' field ranges and rules. They agree with the
// Linux drivers' can_bittiming_const (TSEG1, TSEG2, SJW, prescaler) but for
// the MCP2515's least TSEG1: the driver has 3 tq, the manual's ranges and
// rules allow 2 (PRSEG 1 and PHSEG1 1 tq with PHSEG2 2 tq).
const std::vector<CanFamily>& canFamilies()
{
    static const std::vector<CanFamily> families = {
        {"canbt", N_("CPU-Takt"), N_("der CPU-Takt, den auch die UART zählt"), 1,
         {{"CANBT1", 8}, {"CANBT2", 8}, {"CANBT3", 8}},
         {{"BRP", Role::Prescaler, kBrpField},
          {"SJW", Role::Sjw, kSjwField},
          {"PRS", Role::Prop, kPrsField},
          {"PHS2", Role::Phase2, kPhs2Field},
          {"PHS1", Role::Phase1, kPhs1Field},
          {"SMP", Role::ThreeSamples, kSmpField}},
         lengths(6), {2, 16}, lengths(3), lengths(3), lengths(3), lengths(2), false, false, true, true, true, 1,
         // Its table lists segments of 2 to 9 tq, the longest greyed as no
         // register byte holds it, and phase 2 no longer than phase 1.
         FamilyListing{{2, 9}, {2, 9}, {2, 9}, true}},
        {"sja1000", N_("Oszillator"), N_("der Oszillator am XTAL1, nicht CLKOUT"), 2,
         {{"BTR0", 8}, {"BTR1", 8}},
         {{"SJW", Role::Sjw, {0, 6, 2}},
          {"BRP", Role::Prescaler, {0, 0, 6}},
          {"SAM", Role::ThreeSamples, {1, 7, 1}},
          {"TSEG2", Role::Phase2, {1, 4, 3}},
          {"TSEG1", Role::Tseg1, {1, 0, 4}}},
         lengths(6), lengths(4), kNone, kNone, lengths(3), lengths(2), false, false},
        {"mcp2515", N_("Oszillator"), N_("der Oszillator an OSC1, nicht CLKOUT"), 2,
         {{"CNF1", 8}, {"CNF2", 8}, {"CNF3", 8}},
         {{"SJW", Role::Sjw, {0, 6, 2}},
          {"BRP", Role::Prescaler, {0, 0, 6}},
          {"BTLMODE", Role::Phase2Programmed, {1, 7, 1}},
          {"SAM", Role::ThreeSamples, {1, 6, 1}},
          {"PHSEG1", Role::Phase1, {1, 3, 3}},
          {"PRSEG", Role::Prop, {1, 0, 3}},
          {"PHSEG2", Role::Phase2, {2, 0, 3}}},
         lengths(6), {2, 16}, lengths(3), lengths(3), {2, 8}, lengths(2), true, true, false, false, false, 0.5},
        {"bxcan", N_("Peripherietakt"),
         N_("der Takt des Peripheriebusses, an dem der Controller hängt (meist APB1), nicht der Kerntakt"), 1,
         {{"BTR", 32}},
         {{"SJW", Role::Sjw, {0, 24, 2}},
          {"TS2", Role::Phase2, {0, 20, 3}},
          {"TS1", Role::Tseg1, {0, 16, 4}},
          {"BRP", Role::Prescaler, {0, 0, 10}}},
         lengths(10), lengths(4), kNone, kNone, lengths(3), lengths(2), false, false},
        {"c_can", N_("CAN-Takt"), N_("der Takt, den der Baustein dem CAN-Modul gibt (CAN_CLK), nicht der Kerntakt"),
         1,
         {{"BTR", 16}, {"BRPE", 16}},
         {{"TSEG2", Role::Phase2, {0, 12, 3}},
          {"TSEG1", Role::Tseg1, {0, 8, 4}},
          {"SJW", Role::Sjw, {0, 6, 2}},
          {"BRP", Role::Prescaler, {0, 0, 6}},
          {"BRPE", Role::Prescaler, {1, 0, 4}, 6}},
         lengths(10), {2, 16}, kNone, kNone, lengths(3), lengths(2), false, false},
        {"flexcan", N_("Takt der Protokoll-Engine"),
         N_("der Takt der Protokoll-Engine, den CLK_SRC in CTRL1 wählt: der Oszillator oder der Peripherietakt"), 1,
         {{"CTRL1", 32}},
         {{"PRESDIV", Role::Prescaler, {0, 24, 8}},
          {"RJW", Role::Sjw, {0, 22, 2}},
          {"PSEG1", Role::Phase1, {0, 19, 3}},
          {"PSEG2", Role::Phase2, {0, 16, 3}},
          {"SMP", Role::ThreeSamples, {0, 7, 1}},
          {"PROPSEG", Role::Prop, {0, 0, 3}}},
         lengths(8), {4, 16}, lengths(3), lengths(3), {2, 8}, lengths(2), false, false},
    };
    return families;
}

const CanFamily& ownCanFamily()
{
    return canFamilies().front();
}

bool isOwnCanFamily(const CanFamily& family)
{
    return &family == &ownCanFamily();
}

const CanFamily* findCanFamily(const char* name)
{
    for (const CanFamily& family : canFamilies())
        if (std::strcmp(family.name, name) == 0)
            return &family;
    return nullptr;
}

bool splitsTseg1(const CanFamily& family)
{
    return hasRole(family, Role::Tseg1);
}

bool familySamplesThrice(const CanFamily& family)
{
    return hasRole(family, Role::ThreeSamples);
}

FamilyTiming splitTseg1(int divider, int tseg1, int phase2, int sjw, bool threeSamples)
{
    const int phase1 = std::min(tseg1 - 1, phase2);
    return {divider, tseg1 - phase1, phase1, phase2, sjw, threeSamples};
}

FamilyEncoded encodeFamilyTiming(const CanFamily& family, const FamilyTiming& timing)
{
    FamilyEncoded encoded;
    encoded.refusal = familyTimingFault(family, timing);
    if (encoded.refusal.kind != FamilyRefusal::Kind::None)
        return encoded;
    std::vector<std::uint64_t> values(family.registers.size(), 0);
    for (const FamilyField& field : family.fields)
        values[field.bits.reg] |= (fieldValue(field, timing) << field.bits.shift) & fieldMask(field.bits);
    encoded.values.assign(values.begin(), values.end());
    return encoded;
}

std::vector<std::uint32_t> familyTimingMasks(const CanFamily& family)
{
    std::vector<std::uint32_t> masks(family.registers.size(), 0);
    for (const FamilyField& field : family.fields)
        masks[field.bits.reg] |= std::uint32_t(fieldMask(field.bits));
    return masks;
}

std::vector<std::uint32_t> familyTimingValues(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    const std::vector<std::uint32_t> masks = familyTimingMasks(family);
    std::vector<std::uint32_t> timing;
    for (std::size_t reg = 0; reg < values.size() && reg < masks.size(); ++reg)
        timing.push_back(values[reg] & masks[reg]);
    return timing;
}

FamilyDecoded decodeFamilyRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    FamilyDecoded decoded;
    if (values.size() != family.registers.size()) {
        decoded.refusal = refused(FamilyRefusal::Kind::Count);
        return decoded;
    }
    for (std::size_t reg = 0; reg < values.size(); ++reg)
        if (values[reg] > registerMax(family.registers[reg])) {
            decoded.refusal = refused(FamilyRefusal::Kind::NotInRegister);
            decoded.refusal.reg = int(reg);
            return decoded;
        }
    if (family.reservedBitsRefused) {
        const std::vector<std::uint32_t> masks = familyTimingMasks(family);
        for (std::size_t reg = 0; reg < values.size(); ++reg)
            if (values[reg] & ~masks[reg]) {
                decoded.refusal = refused(FamilyRefusal::Kind::ReservedBits);
                decoded.refusal.reg = int(reg);
                return decoded;
            }
    }

    int divider = 1, tseg1 = 0, prop = 0, phase1 = 0, phase2 = 0, sjw = 0;
    bool threeSamples = false, phase2Programmed = true;
    for (const FamilyField& field : family.fields) {
        const int raw = int((values[field.bits.reg] & fieldMask(field.bits)) >> field.bits.shift);
        switch (field.role) {
        case Role::Prescaler:
            divider += raw << field.valueShift;
            break;
        case Role::Sjw:
            sjw = raw + 1;
            break;
        case Role::Tseg1:
            tseg1 = raw + 1;
            break;
        case Role::Prop:
            prop = raw + 1;
            break;
        case Role::Phase1:
            phase1 = raw + 1;
            break;
        case Role::Phase2:
            phase2 = raw + 1;
            break;
        case Role::ThreeSamples:
            threeSamples = raw != 0;
            break;
        case Role::Phase2Programmed:
            phase2Programmed = raw != 0;
            break;
        }
    }
    if (!phase2Programmed)
        phase2 = std::max(phase1, 2);
    const FamilyTiming timing = splitsTseg1(family) ? splitTseg1(divider, tseg1, phase2, sjw, threeSamples)
                                                    : FamilyTiming{divider, prop, phase1, phase2, sjw, threeSamples};
    decoded.refusal = familyTimingFault(family, timing);
    if (decoded.refusal.kind == FamilyRefusal::Kind::None)
        decoded.timing = timing;
    return decoded;
}

double familyQuantumNs(const CanFamily& family, const FamilyTiming& timing, double clockHz)
{
    return canQuantumNs(family.clockPerQuantum * timing.divider - 1, clockHz);
}

double familyRateKbit(const CanFamily& family, const FamilyTiming& timing, double clockHz)
{
    return canRateKbit(clockHz, long(family.clockPerQuantum) * timing.divider * timing.bitQuanta());
}

double familySamplePointPercent(const FamilyTiming& timing)
{
    return canSamplePoint(timing.prop - 1, timing.phase1 - 1, timing.phase2 - 1);
}

bool familyRowThreeSamples(const CanFamily& family, int divider, double can)
{
    return familySamplesThrice(family) && can <= kThreeSamplesUpToKbit
           && !(family.threeSamplesNeedPrescaler && divider == 1);
}

int familyRowSjw(const CanFamily& family, int phase1, int phase2)
{
    const int longest = std::min({family.sjw.max, phase1, family.sjwBelowPhase2 ? phase2 - 1 : phase2});
    return std::max(family.sjw.min, longest);
}

std::vector<FamilyRow> searchFamily(const CanFamily& family, double fcpu, double can)
{
    std::vector<FamilyRow> rows;
    const bool split = splitsTseg1(family);
    const std::optional<FamilyListing>& listing = family.listing;
    const LengthRange prop = listing ? listing->prop : family.prop;
    const LengthRange phase1 = listing ? listing->phase1 : family.phase1;
    const LengthRange phase2 = listing ? listing->phase2 : family.phase2;
    const int mostQuanta = listing ? 1 + prop.max + phase1.max + phase2.max : 1 + family.tseg1.max + family.phase2.max;
    const int fewestQuanta = listing ? 1 + prop.min + phase1.min + phase2.min : 1 + family.tseg1.min + family.phase2.min;
    std::vector<char> listed(mostQuanta + 1);
    for (int divider = family.divider.min; divider <= family.divider.max; ++divider) {
        const long periods = long(family.clockPerQuantum) * divider;
        bool any = false;
        for (int quanta = fewestQuanta; quanta <= mostQuanta; ++quanta) {
            listed[quanta] = canBitListed(fcpu, periods, can, quanta);
            any = any || listed[quanta];
        }
        if (!any)
            continue;
        const bool threeSamples = familyRowThreeSamples(family, divider, can);
        const auto add = [&](FamilyTiming timing) {
            // Propagation and phase 1 apart may add up beyond TSEG1's range.
            const int quanta = timing.bitQuanta();
            if (quanta > mostQuanta || !listed[quanta])
                return;
            const double rate = familyRateKbit(family, timing, fcpu);
            timing.sjw = familyRowSjw(family, timing.phase1, timing.phase2);
            timing.threeSamples = threeSamples;
            const FamilyRefusal::Kind fault = familyTimingFault(family, timing).kind;
            // A listing lists what the registers' ranges do not hold.
            const bool encodable = fault == FamilyRefusal::Kind::None;
            if (encodable || (listing && fault == FamilyRefusal::Kind::Range))
                rows.push_back({timing, rate, errorPercent(rate, can), familySamplePointPercent(timing), encodable});
        };
        if (split) {
            for (int tseg1 = family.tseg1.min; tseg1 <= family.tseg1.max; ++tseg1)
                for (int phase2 = family.phase2.min; phase2 <= family.phase2.max; ++phase2)
                    add(splitTseg1(divider, tseg1, phase2, 0, false));
        } else {
            for (int p = prop.min; p <= prop.max; ++p)
                for (int one = phase1.min; one <= phase1.max; ++one) {
                    const int longest = listing && listing->phase2AtMostPhase1 ? std::min(phase2.max, one) : phase2.max;
                    for (int two = phase2.min; two <= longest; ++two)
                        add({divider, p, one, two, 0, false});
                }
        }
    }
    return rows;
}

CanCandidate familyFigures(const CanFamily& family, const FamilyTiming& timing, double clockHz, double can,
                           const BusInputs& bus)
{
    CanCandidate row{family.clockPerQuantum * timing.divider - 1, timing.prop - 1, timing.phase1 - 1,
                     timing.phase2 - 1, familyRateKbit(family, timing, clockHz), 0,
                     familySamplePointPercent(timing)};
    row.error = errorPercent(row.baud, can);
    row.maxBusLength = canMaxBusLength(row, clockHz, bus.nodeDelayNs);
    row.shownMaxBusLength = shownCanReach(row, clockHz, bus.nodeDelayNs);
    row.suitsBus = canSuitsBusAt(row, timing.sjw - 1, clockHz, can, bus);
    return row;
}

FamilyTiming ownTiming(const CanCandidate& row, int sjw, bool oversampling)
{
    return {row.brp + 1, row.prs + 1, row.phs1 + 1, row.phs2 + 1, sjw + 1, oversampling};
}
