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

bool hasRole(const std::vector<FamilyField>& fields, Role role)
{
    return std::any_of(fields.begin(), fields.end(), [role](const FamilyField& field) { return field.role == role; });
}

CanRefusal refused(CanRefusal::Kind kind, Role role = Role::Prescaler, CanPhase phase = CanPhase::Arbitration)
{
    CanRefusal refusal;
    refusal.kind = kind;
    refusal.role = role;
    refusal.phase = phase;
    return refusal;
}

// What a field holds for the timing and the compensation, whether or not
// it fits the field's width.
std::int64_t heldValue(const CanFamily& family, const FamilyField& field, const CanTiming& timing,
                       const CanTdc& tdc)
{
    const auto length = [&](int quanta) { return std::int64_t(lengthFieldValue(quanta, field.lengthBias)); };
    switch (field.role) {
    case Role::Prescaler:
        return familyDivider(family, timing) - 1;
    case Role::Sjw:
        return length(timing.sjw);
    case Role::Tseg1:
        return length(timing.tseg1());
    case Role::Prop:
        return length(timing.prop);
    case Role::Phase1:
        return length(timing.phase1);
    case Role::Phase2:
        return length(timing.phase2);
    case Role::ThreeSamples:
        return timing.threeSamples ? 1 : 0;
    case Role::Phase2Programmed:
    case Role::Fixed:
        return field.setValue;
    case Role::TdcEnable:
        return tdc.on ? field.setValue : 0;
    case Role::TdcOffset:
        return tdc.on ? tdc.offset : 0;
    case Role::TdcFilter:
        return 0;
    }
    return 0;
}

// Packs the fields' values for the timing into values; false where a value
// does not fit its field (it would spill into the next).
bool packFields(const CanFamily& family, const std::vector<FamilyField>& fields, const CanTiming& timing,
                const CanTdc& tdc, std::vector<std::uint64_t>& values)
{
    for (const FamilyField& field : fields) {
        const std::int64_t held = heldValue(family, field, timing, tdc);
        if (held < 0)
            return false;
        const std::uint64_t value = std::uint64_t(held) >> field.valueShift;
        // The prescaler's low part holds what its fields together hold.
        const bool lowPart = field.role == Role::Prescaler
                             && std::any_of(fields.begin(), fields.end(), [&](const FamilyField& other) {
                                    return other.role == Role::Prescaler && other.valueShift > field.valueShift;
                                });
        if (!lowPart && value > std::uint64_t(field.bits.max()))
            return false;
        values[field.bits.reg] |= (value << field.bits.shift) & fieldMask(field.bits);
    }
    return true;
}

// A phase's timing and compensation as its fields hold them in values,
// and the first fixed field not at its value.
struct ReadPhase {
    CanTiming timing;
    CanTdc tdc;
    const FamilyField* wrongFixed = nullptr;
};

ReadPhase readPhase(const CanFamily& family, CanPhase phase, const std::vector<std::uint32_t>& values)
{
    const std::vector<FamilyField>& fields = familyPhaseFields(family, phase);
    ReadPhase read{};
    int divider = 1, tseg1 = 0, prop = 0, phase1 = 0, phase2 = 0, sjw = 0;
    bool threeSamples = false, phase2Programmed = true;
    for (const FamilyField& field : fields) {
        const int raw = int((values[field.bits.reg] & fieldMask(field.bits)) >> field.bits.shift);
        const int length = fieldLength(raw, field.lengthBias);
        switch (field.role) {
        case Role::Prescaler:
            divider += raw << field.valueShift;
            break;
        case Role::Sjw:
            sjw = length;
            break;
        case Role::Tseg1:
            tseg1 = length;
            break;
        case Role::Prop:
            prop = length;
            break;
        case Role::Phase1:
            phase1 = length;
            break;
        case Role::Phase2:
            phase2 = length;
            break;
        case Role::ThreeSamples:
            threeSamples = raw != 0;
            break;
        case Role::Phase2Programmed:
            phase2Programmed = raw != 0;
            break;
        case Role::Fixed:
            if (raw != field.setValue && !read.wrongFixed)
                read.wrongFixed = &field;
            break;
        case Role::TdcEnable:
            read.tdc.on = raw == field.setValue;
            break;
        case Role::TdcOffset:
            read.tdc.offset = raw;
            break;
        case Role::TdcFilter:
            break;
        }
    }
    if (!read.tdc.on)
        read.tdc.offset = 0;
    if (!phase2Programmed)
        phase2 = std::max(phase1, 2);
    const int quantumPeriods = family.clockPerQuantum * divider;
    read.timing = splitsTseg1(family, phase)
                      ? splitTseg1(quantumPeriods, tseg1, phase2, sjw, threeSamples, phase)
                      : CanTiming{quantumPeriods, prop, phase1, phase2, sjw, threeSamples};
    return read;
}

// The fault, or where there is none, the first fixed bit of the phases
// read (in their order) not at its value.
CanRefusal orFixedBitFault(const CanRefusal& fault, std::initializer_list<const ReadPhase*> phases)
{
    if (fault.kind != CanRefusal::Kind::None)
        return fault;
    CanPhase phase = CanPhase::Arbitration;
    for (const ReadPhase* read : phases) {
        if (read->wrongFixed) {
            CanRefusal refusal = refused(CanRefusal::Kind::FixedBit, Role::Fixed, phase);
            refusal.field = read->wrongFixed->name;
            return refusal;
        }
        phase = CanPhase::Data;
    }
    return fault;
}

// The refusal of values of the wrong count or wider than their registers;
// Kind::None where each fits its register.
CanRefusal registerFault(const std::vector<FamilyRegister>& registers, const std::vector<std::uint32_t>& values)
{
    if (values.size() != registers.size())
        return refused(CanRefusal::Kind::Count);
    for (std::size_t reg = 0; reg < values.size(); ++reg)
        if (values[reg] > registerMax(registers[reg])) {
            CanRefusal refusal = refused(CanRefusal::Kind::NotInRegister);
            refusal.reg = int(reg);
            refusal.bits = values[reg];
            return refusal;
        }
    return {};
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
    const FamilyField* field = familyField(family, role);
    const FamilyField shown = field ? *field : FamilyField{"", role, {0, 0, 0}};
    return int(heldValue(family, shown, timing, {}));
}

CanRefusal familyTimingFault(const CanFamily& family, const CanTiming& timing, CanPhase phase)
{
    using Kind = CanRefusal::Kind;
    const CanPhaseLimits& limits = familyLimits(family, phase);
    const auto range = [phase](Role role) { return refused(Kind::Range, role, phase); };
    const int divider = familyDivider(family, timing);
    if (timing.quantumPeriods != divider * family.clockPerQuantum || !limits.divider.holds(divider))
        return range(Role::Prescaler);
    if (!limits.sjw.holds(timing.sjw))
        return range(Role::Sjw);
    if (!splitsTseg1(family, phase)) {
        if (!limits.prop.holds(timing.prop))
            return range(Role::Prop);
        if (!limits.phase1.holds(timing.phase1))
            return range(Role::Phase1);
    }
    if (!limits.tseg1.holds(timing.tseg1()))
        return range(Role::Tseg1);
    if (!limits.phase2.holds(timing.phase2))
        return range(Role::Phase2);
    if (timing.threeSamples && !hasRole(familyPhaseFields(family, phase), Role::ThreeSamples))
        return refused(Kind::NoThreeSamples, Role::Prescaler, phase);
    if (family.phase2AtMostTseg1 && timing.phase2 > timing.tseg1())
        return refused(Kind::Phase2AboveTseg1, Role::Prescaler, phase);
    if (family.sjwBelowPhase2 && timing.sjw >= timing.phase2)
        return refused(Kind::SjwNotBelowPhase2, Role::Prescaler, phase);
    if (family.threeSamplesNeedPrescaler && timing.threeSamples && divider == 1)
        return refused(Kind::ThreeSamplesWithoutPrescaler, Role::Prescaler, phase);
    if (family.sjwAtMostPhase2 && timing.sjw > timing.phase2)
        return refused(Kind::SjwAbovePhase2, Role::Prescaler, phase);
    return {};
}

CanRefusal familyFdTimingFault(const CanFamily& family, const CanFdTiming& timing)
{
    if (!family.fd)
        return refused(CanRefusal::Kind::Count);
    for (const auto& [phase, t] : {std::pair{CanPhase::Arbitration, timing.arbitration}, {CanPhase::Data, timing.data}}) {
        const CanRefusal fault = familyTimingFault(family, t, phase);
        if (fault.kind != CanRefusal::Kind::None)
            return fault;
    }
    if (timing.tdc.on && !(timing.tdc.offset >= 0 && timing.tdc.offset <= family.fd->tdc.offsetMax))
        return refused(CanRefusal::Kind::TdcOffset, Role::TdcOffset, CanPhase::Data);
    return {};
}

// The limits are the manuals' field ranges and rules. They agree with the
// Linux drivers' can_bittiming_const (TSEG1, TSEG2, SJW, prescaler) but for
// the MCP2515's least TSEG1: the driver has 3 tq, the manual's ranges and
// rules allow 2 (PRSEG 1 and PHSEG1 1 tq with PHSEG2 2 tq); and the FD
// FlexCAN's SJW fields, which hold up to 32 and 8 tq where the driver
// allows 16 and 4.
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
         {lengths(6), {2, 16}, lengths(3), lengths(3), lengths(3), lengths(2)}, false, false, true, true, true, 1,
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
         {lengths(6), lengths(4), kNone, kNone, lengths(3), lengths(2)}, false, false},
        {"mcp2515", N_("Oszillator"), N_("der Oszillator an OSC1, nicht CLKOUT"), 2,
         {{"CNF1", 8}, {"CNF2", 8}, {"CNF3", 8}},
         {{"SJW", Role::Sjw, {0, 6, 2}},
          {"BRP", Role::Prescaler, {0, 0, 6}},
          {"BTLMODE", Role::Phase2Programmed, {1, 7, 1}},
          {"SAM", Role::ThreeSamples, {1, 6, 1}},
          {"PHSEG1", Role::Phase1, {1, 3, 3}},
          {"PRSEG", Role::Prop, {1, 0, 3}},
          {"PHSEG2", Role::Phase2, {2, 0, 3}}},
         {lengths(6), {2, 16}, lengths(3), lengths(3), {2, 8}, lengths(2)}, true, true, false, false, false, 0.5},
        {"bxcan", N_("Peripherietakt"),
         N_("der Takt des Peripheriebusses, an dem der Controller hängt (meist APB1), nicht der Kerntakt"), 1,
         {{"BTR", 32}},
         {{"SJW", Role::Sjw, {0, 24, 2}},
          {"TS2", Role::Phase2, {0, 20, 3}},
          {"TS1", Role::Tseg1, {0, 16, 4}},
          {"BRP", Role::Prescaler, {0, 0, 10}}},
         {lengths(10), lengths(4), kNone, kNone, lengths(3), lengths(2)}, false, false},
        {"c_can", N_("CAN-Takt"), N_("der Takt, den der Baustein dem CAN-Modul gibt (CAN_CLK), nicht der Kerntakt"),
         1,
         {{"BTR", 16}, {"BRPE", 16}},
         {{"TSEG2", Role::Phase2, {0, 12, 3}},
          {"TSEG1", Role::Tseg1, {0, 8, 4}},
          {"SJW", Role::Sjw, {0, 6, 2}},
          {"BRP", Role::Prescaler, {0, 0, 6}},
          {"BRPE", Role::Prescaler, {1, 0, 4}, 6}},
         {lengths(10), {2, 16}, kNone, kNone, lengths(3), lengths(2)}, false, false},
        {"flexcan", N_("Takt der Protokoll-Engine"),
         N_("der Takt der Protokoll-Engine, den CLK_SRC in CTRL1 wählt: der Oszillator oder der Peripherietakt"), 1,
         {{"CTRL1", 32}},
         {{"PRESDIV", Role::Prescaler, {0, 24, 8}},
          {"RJW", Role::Sjw, {0, 22, 2}},
          {"PSEG1", Role::Phase1, {0, 19, 3}},
          {"PSEG2", Role::Phase2, {0, 16, 3}},
          {"SMP", Role::ThreeSamples, {0, 7, 1}},
          {"PROPSEG", Role::Prop, {0, 0, 3}}},
         {lengths(8), {4, 16}, lengths(3), lengths(3), {2, 8}, lengths(2)}, false, false},
        {"m_can", N_("CAN-Kerntakt"),
         N_("der Takt des CAN-Kerns, den der Baustein ihm gibt, nicht der Takt seiner Register-Schnittstelle"), 1,
         {{"NBTP", 32}},
         {{"NSJW", Role::Sjw, {0, 25, 7}},
          {"NBRP", Role::Prescaler, {0, 16, 9}},
          {"NTSEG1", Role::Tseg1, {0, 8, 8}},
          {"NTSEG2", Role::Phase2, {0, 0, 7}}},
         {lengths(9), {2, 256}, kNone, kNone, {2, 128}, lengths(7)}, false, false, false, false, false, 1,
         std::nullopt, true, nullptr,
         CanFdPart{{{"DBTP", 32}, {"TDCR", 32}},
                   {{"DBRP", Role::Prescaler, {1, 16, 5}},
                    {"DTSEG1", Role::Tseg1, {1, 8, 5}},
                    {"DTSEG2", Role::Phase2, {1, 4, 4}},
                    {"DSJW", Role::Sjw, {1, 0, 4}},
                    {"TDC", Role::TdcEnable, {1, 23, 1}},
                    {"TDCO", Role::TdcOffset, {2, 8, 7}},
                    {"TDCF", Role::TdcFilter, {2, 0, 7}}},
                   {lengths(5), lengths(5), kNone, kNone, lengths(4), lengths(4)},
                   // TDCV, the measured delay plus TDCO, is 7 bits wide.
                   {127, 127, true, N_("der Linux-Treiber m_can schaltet sie nur über 2,5 Mbit/s ein")},
                   "CCCR.NISO = 0"}},
        {"mcp2518fd", N_("SYSCLK"),
         N_("SYSCLK, wie eingestellt: der Oszillator, mit der PLL mal 10, mit SCLKDIV durch 2; höchstens 40 MHz"), 1,
         {{"NBTCFG", 32}},
         {{"BRP", Role::Prescaler, {0, 24, 8}},
          {"TSEG1", Role::Tseg1, {0, 16, 8}},
          {"TSEG2", Role::Phase2, {0, 8, 7}},
          {"SJW", Role::Sjw, {0, 0, 7}}},
         {lengths(8), {2, 256}, kNone, kNone, lengths(7), lengths(7)}, false, false, false, false, false, 1,
         std::nullopt, true, nullptr,
         CanFdPart{{{"DBTCFG", 32}, {"TDC", 32}},
                   {{"BRP", Role::Prescaler, {1, 24, 8}},
                    {"TSEG1", Role::Tseg1, {1, 16, 5}},
                    {"TSEG2", Role::Phase2, {1, 8, 4}},
                    {"SJW", Role::Sjw, {1, 0, 4}},
                    // TDCMOD 2: automatic, the controller measures TDCV.
                    {"TDCMOD", Role::TdcEnable, {2, 16, 2}, 0, 1, 2},
                    // TDCO is signed; it is written as the non-negative offset.
                    {"TDCO", Role::TdcOffset, {2, 8, 7}}},
                   {lengths(8), lengths(5), kNone, kNone, lengths(4), lengths(4)},
                   // TDCV, the measured delay alone, is 6 bits wide.
                   {63, 63, false, N_("der Linux-Treiber mcp251xfd setzt TDCMOD auf automatisch")},
                   "CiCON.ISOCRCEN = 1"}},
        {"flexcan_fd", N_("Takt der Protokoll-Engine"),
         N_("der Takt der Protokoll-Engine, den CLK_SRC in CTRL1 wählt: der Oszillator oder der Peripherietakt"), 1,
         {{"CBT", 32}},
         // BTF 1: the timing is CBT's, not CTRL1's.
         {{"BTF", Role::Fixed, {0, 31, 1}},
          {"EPRESDIV", Role::Prescaler, {0, 21, 10}},
          {"ERJW", Role::Sjw, {0, 16, 5}},
          {"EPROPSEG", Role::Prop, {0, 10, 6}},
          {"EPSEG1", Role::Phase1, {0, 5, 5}},
          {"EPSEG2", Role::Phase2, {0, 0, 5}}},
         {lengths(10), {2, 96}, lengths(6), lengths(5), {2, 32}, lengths(5), 16}, false, false, false, false, false, 1,
         std::nullopt, true, nullptr,
         CanFdPart{{{"FDCBT", 32}, {"FDCTRL", 32}},
                   {{"FPRESDIV", Role::Prescaler, {1, 20, 10}},
                    {"FRJW", Role::Sjw, {1, 16, 3}},
                    {"FPROPSEG", Role::Prop, {1, 10, 5}, 0, 0},  // the length itself
                    {"FPSEG1", Role::Phase1, {1, 5, 3}},
                    {"FPSEG2", Role::Phase2, {1, 0, 3}},
                    // FDRATE 1: the data phase runs at FDCBT's rate.
                    {"FDRATE", Role::Fixed, {2, 31, 1}},
                    {"TDCEN", Role::TdcEnable, {2, 15, 1}},
                    {"TDCOFF", Role::TdcOffset, {2, 8, 5}}},
                   {lengths(10), {2, 39}, {0, 31}, lengths(3), {2, 8}, lengths(3), 4},
                   // TDCVAL, the measured delay plus TDCOFF, is 6 bits wide.
                   {31, 63, true, N_("der Linux-Treiber flexcan schaltet sie in jeder FD-Betriebsart ein")},
                   "CTRL2.ISOCANFDEN = 1"}},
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

const CanPhaseLimits& familyLimits(const CanFamily& family, CanPhase phase)
{
    return phase == CanPhase::Data ? family.fd->limits : family.limits;
}

const std::vector<FamilyField>& familyPhaseFields(const CanFamily& family, CanPhase phase)
{
    return phase == CanPhase::Data ? family.fd->fields : family.fields;
}

bool splitsTseg1(const CanFamily& family, CanPhase phase)
{
    return hasRole(familyPhaseFields(family, phase), Role::Tseg1);
}

bool familySamplesThrice(const CanFamily& family)
{
    return hasRole(family.fields, Role::ThreeSamples);
}

std::optional<std::vector<std::uint32_t>> familyFieldValues(const CanFamily& family, const CanTiming& timing)
{
    std::vector<std::uint64_t> values(family.registers.size(), 0);
    if (!packFields(family, family.fields, timing, {}, values))
        return std::nullopt;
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

std::vector<FamilyRegister> familyFdRegisters(const CanFamily& family)
{
    std::vector<FamilyRegister> registers = family.registers;
    if (family.fd)
        registers.insert(registers.end(), family.fd->registers.begin(), family.fd->registers.end());
    return registers;
}

const FamilyRegister& familyRegister(const CanFamily& family, std::size_t reg)
{
    return reg < family.registers.size() ? family.registers[reg] : family.fd->registers[reg - family.registers.size()];
}

std::size_t familyFdRegisterCount(const CanFamily& family)
{
    return family.registers.size() + (family.fd ? family.fd->registers.size() : 0);
}

CanEncoded encodeFamilyFd(const CanFamily& family, const CanFdTiming& timing)
{
    CanEncoded encoded;
    encoded.refusal = familyFdTimingFault(family, timing);
    if (encoded.refusal.kind != CanRefusal::Kind::None)
        return encoded;
    std::vector<std::uint64_t> values(familyFdRegisterCount(family), 0);
    packFields(family, family.fields, timing.arbitration, timing.tdc, values);
    packFields(family, family.fd->fields, timing.data, timing.tdc, values);
    encoded.values.assign(values.begin(), values.end());
    return encoded;
}

std::uint32_t familyRegisterMask(const CanFamily& family, std::size_t reg)
{
    std::uint32_t mask = 0;
    for (CanPhase phase : {CanPhase::Arbitration, CanPhase::Data}) {
        if (phase == CanPhase::Data && !family.fd)
            break;
        for (const FamilyField& field : familyPhaseFields(family, phase))
            if (std::size_t(field.bits.reg) == reg)
                mask |= std::uint32_t(fieldMask(field.bits));
    }
    return mask;
}

std::vector<std::uint32_t> familyTimingMasks(const CanFamily& family)
{
    std::vector<std::uint32_t> masks;
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg)
        masks.push_back(familyRegisterMask(family, reg));
    return masks;
}

std::vector<std::uint32_t> familyFdMasks(const CanFamily& family)
{
    std::vector<std::uint32_t> masks;
    for (std::size_t reg = 0; reg < familyFdRegisterCount(family); ++reg)
        masks.push_back(familyRegisterMask(family, reg));
    return masks;
}

std::vector<std::uint32_t> familyTimingValues(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    const std::vector<std::uint32_t> masks =
        values.size() > family.registers.size() ? familyFdMasks(family) : familyTimingMasks(family);
    std::vector<std::uint32_t> timing;
    for (std::size_t reg = 0; reg < values.size() && reg < masks.size(); ++reg)
        timing.push_back(values[reg] & masks[reg]);
    return timing;
}

CanDecoded decodeFamilyRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    CanDecoded decoded;
    decoded.refusal = registerFault(family.registers, values);
    if (decoded.refusal.kind != CanRefusal::Kind::None)
        return decoded;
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
    const ReadPhase read = readPhase(family, CanPhase::Arbitration, values);
    decoded.refusal = orFixedBitFault(familyTimingFault(family, read.timing), {&read});
    if (decoded.refusal.kind == CanRefusal::Kind::None)
        decoded.timing = read.timing;
    return decoded;
}

CanFdDecoded decodeFamilyFd(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    CanFdDecoded decoded;
    decoded.refusal = family.fd ? registerFault(familyFdRegisters(family), values) : refused(CanRefusal::Kind::Count);
    if (decoded.refusal.kind != CanRefusal::Kind::None)
        return decoded;
    const ReadPhase arbitration = readPhase(family, CanPhase::Arbitration, values);
    const ReadPhase data = readPhase(family, CanPhase::Data, values);
    const CanFdTiming timing{arbitration.timing, data.timing, data.tdc};
    decoded.refusal = orFixedBitFault(familyFdTimingFault(family, timing), {&arbitration, &data});
    if (decoded.refusal.kind == CanRefusal::Kind::None)
        decoded.timing = timing;
    return decoded;
}

bool familyRowThreeSamples(const CanFamily& family, int divider, double can)
{
    return familySamplesThrice(family) && can <= kThreeSamplesUpToKbit
           && !(family.threeSamplesNeedPrescaler && divider == 1);
}

int familyRowSjw(const CanFamily& family, int phase1, int phase2, CanPhase phase)
{
    const LengthRange& sjw = familyLimits(family, phase).sjw;
    const int longest = std::min({sjw.max, phase1, family.sjwBelowPhase2 ? phase2 - 1 : phase2});
    return std::max(sjw.min, longest);
}
