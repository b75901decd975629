#include "calc/can/controller.h"

#include "calc/can/timing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>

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

CanRefusal refused(CanRefusal::Kind kind, Role role = Role::Prescaler)
{
    CanRefusal refusal;
    refusal.kind = kind;
    refusal.role = role;
    return refusal;
}

}  // namespace

const char* familyNameKey(const char* name)
{
    static std::deque<std::string> keys;
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return keys.emplace_back(key).c_str();
}

const FamilyField* familyField(const CanFamily& family, FamilyFieldRole role)
{
    for (const FamilyField& field : family.fields)
        if (field.role == role && field.valueShift == 0)
            return &field;
    return nullptr;
}

int familyDivider(const CanFamily& family, const CanTiming& timing)
{
    return timing.quantumPeriods / family.clockPerQuantum;
}

int familyFieldValue(const CanFamily& family, FamilyFieldRole role, const CanTiming& timing)
{
    switch (role) {
    case Role::Prescaler:
        return familyDivider(family, timing) - 1;
    case Role::Sjw:
        return lengthFieldValue(timing.sjw);
    case Role::Tseg1:
        return lengthFieldValue(timing.tseg1());
    case Role::Prop:
        return lengthFieldValue(timing.prop);
    case Role::Phase1:
        return lengthFieldValue(timing.phase1);
    case Role::Phase2:
        return lengthFieldValue(timing.phase2);
    case Role::ThreeSamples:
        return timing.threeSamples ? 1 : 0;
    case Role::Phase2Programmed:
        return 1;
    }
    return 0;
}

CanRefusal familyTimingFault(const CanFamily& family, const CanTiming& timing)
{
    using Kind = CanRefusal::Kind;
    const int divider = familyDivider(family, timing);
    if (timing.quantumPeriods != divider * family.clockPerQuantum || !family.divider.holds(divider))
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
    if (family.threeSamplesNeedPrescaler && timing.threeSamples && divider == 1)
        return refused(Kind::ThreeSamplesWithoutPrescaler);
    if (family.sjwAtMostPhase2 && timing.sjw > timing.phase2)
        return refused(Kind::SjwAbovePhase2);
    return {};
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
         // CANBT1 = BRP << 1, CANBT2 = SJW << 5 | PRS << 1, CANBT3 = PHS2 << 4
         // | PHS1 << 1 | SMP; every other bit is reserved and 0.
         {{"BRP", Role::Prescaler, {0, 1, 6}},
          {"SJW", Role::Sjw, {1, 5, 2}},
          {"PRS", Role::Prop, {1, 1, 3}},
          {"PHS2", Role::Phase2, {2, 4, 3}},
          {"PHS1", Role::Phase1, {2, 1, 3}},
          {"SMP", Role::ThreeSamples, {2, 0, 1}}},
         lengths(6), {2, 16}, lengths(3), lengths(3), lengths(3), lengths(2), false, false, true, true, true, 1,
         // Its table lists segments of 2 to 9 tq, the longest greyed as no
         // register byte holds it, and phase 2 no longer than phase 1.
         FamilyListing{{2, 9}, {2, 9}, {2, 9}, true}, false, "CANBT"},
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

std::optional<std::vector<std::uint32_t>> familyFieldValues(const CanFamily& family, const CanTiming& timing)
{
    std::vector<std::uint64_t> values(family.registers.size(), 0);
    for (const FamilyField& field : family.fields) {
        const std::uint64_t value = std::uint64_t(familyFieldValue(family, field.role, timing)) >> field.valueShift;
        // The prescaler's low part holds what its fields together hold.
        const bool lowPart = field.role == Role::Prescaler
                             && std::any_of(family.fields.begin(), family.fields.end(), [&](const FamilyField& other) {
                                    return other.role == Role::Prescaler && other.valueShift > field.valueShift;
                                });
        if (!lowPart && value > std::uint64_t(field.bits.max()))
            return std::nullopt;
        values[field.bits.reg] |= (value << field.bits.shift) & fieldMask(field.bits);
    }
    return std::vector<std::uint32_t>(values.begin(), values.end());
}

CanEncoded encodeFamilyTiming(const CanFamily& family, const CanTiming& timing)
{
    CanEncoded encoded;
    encoded.refusal = familyTimingFault(family, timing);
    if (encoded.refusal.kind == CanRefusal::Kind::None)
        encoded.values = *familyFieldValues(family, timing);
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

CanDecoded decodeFamilyRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    CanDecoded decoded;
    if (values.size() != family.registers.size()) {
        decoded.refusal = refused(CanRefusal::Kind::Count);
        return decoded;
    }
    for (std::size_t reg = 0; reg < values.size(); ++reg)
        if (values[reg] > registerMax(family.registers[reg])) {
            decoded.refusal = refused(CanRefusal::Kind::NotInRegister);
            decoded.refusal.reg = int(reg);
            decoded.refusal.bits = values[reg];
            return decoded;
        }
    if (family.reservedBitsRefused) {
        const std::vector<std::uint32_t> masks = familyTimingMasks(family);
        for (std::size_t reg = 0; reg < values.size(); ++reg)
            if (values[reg] & ~masks[reg]) {
                decoded.refusal = refused(CanRefusal::Kind::ReservedBits);
                decoded.refusal.reg = int(reg);
                decoded.refusal.bits = values[reg] & ~masks[reg];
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
            sjw = fieldLength(raw);
            break;
        case Role::Tseg1:
            tseg1 = fieldLength(raw);
            break;
        case Role::Prop:
            prop = fieldLength(raw);
            break;
        case Role::Phase1:
            phase1 = fieldLength(raw);
            break;
        case Role::Phase2:
            phase2 = fieldLength(raw);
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
    const int quantumPeriods = family.clockPerQuantum * divider;
    const CanTiming timing = splitsTseg1(family) ? splitTseg1(quantumPeriods, tseg1, phase2, sjw, threeSamples)
                                                 : CanTiming{quantumPeriods, prop, phase1, phase2, sjw, threeSamples};
    decoded.refusal = familyTimingFault(family, timing);
    if (decoded.refusal.kind == CanRefusal::Kind::None)
        decoded.timing = timing;
    return decoded;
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
