#include "calc/can/controller_text.h"

#include "calc/can/text.h"
#include "calc/core/translated_later.h"

#include <cstdio>

namespace {

using Role = FamilyFieldRole;

// The family's name for the quantity: its field's, or the fields' that
// hold it together.
std::string quantityName(const CanFamily& family, Role role, CanPhase phase = CanPhase::Arbitration)
{
    for (const FamilyField& field : familyPhaseFields(family, phase))
        if (field.role == role)
            return field.name;
    std::string name;
    if (role == Role::Tseg1)
        for (Role part : {Role::Prop, Role::Phase1})
            name += (name.empty() ? "" : " + ") + quantityName(family, part, phase);
    return name;
}

LengthRange rangeOf(const CanFamily& family, Role role, CanPhase phase)
{
    const CanPhaseLimits& limits = familyLimits(family, phase);
    switch (role) {
    case Role::Prescaler:
        return limits.divider;
    case Role::Sjw:
        return limits.sjw;
    case Role::Tseg1:
        return limits.tseg1;
    case Role::Prop:
        return limits.prop;
    case Role::Phase1:
        return limits.phase1;
    case Role::Phase2:
        return limits.phase2;
    case Role::ThreeSamples:
    case Role::Phase2Programmed:
    case Role::Fixed:
    case Role::TdcEnable:
    case Role::TdcFilter:
        break;
    case Role::TdcOffset:
        return {0, family.fd ? family.fd->tdc.offsetMax : 0};
    }
    return {0, 0};
}

// The suffix of a register's constants: UL for 32 bits, so that an int of
// 16 bits still holds them; u for a narrower register the firmware shares,
// so that ~MASK stays within an unsigned int instead of turning negative.
std::string suffixOf(const CanFamily& family, int reg)
{
    if (familyRegister(family, reg).width == 32)
        return "UL";
    return familyLeavesBits(family, reg) ? "u" : "";
}

std::uint32_t fullMask(const FamilyRegister& reg)
{
    return reg.width >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << reg.width) - 1;
}

} // namespace

std::string familyValueHex(const CanFamily& family, int reg, std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", familyRegister(family, reg).width / 4, value);
    return text;
}

std::string familyRegistersText(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                const char* between)
{
    std::string text;
    for (std::size_t reg = 0; reg < values.size() && reg < familyFdRegisterCount(family); ++reg)
        text += (reg ? between : "") + std::string(familyRegister(family, reg).name) + " "
                + familyValueHex(family, int(reg), values[reg]);
    return text;
}

std::string familyRegistersKey(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    std::string text;
    for (std::size_t reg = 0; reg < values.size() && reg < familyFdRegisterCount(family); ++reg)
        text += (reg ? " " : "") + std::string(familyRegister(family, reg).name) + "="
                + familyValueHex(family, int(reg), values[reg]);
    return text;
}

std::string familyRegisterListText(const CanFamily& family, bool fd)
{
    std::string text;
    for (const FamilyRegister& reg : fd ? familyFdRegisters(family) : family.registers)
        text += (text.empty() ? "" : ", ") + formatMessage("%s (%d Bit)", reg.name, reg.width);
    return text;
}

std::string familyValuesExpectedText(const CanFamily& family)
{
    if (!family.namedInTexts)
        return translated("Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E");
    return formatMessage("Werte erwartet für %s", familyRegisterListText(family).c_str());
}

std::string familyRefusalText(const CanFamily& family, const CanRefusal& refusal)
{
    using Kind = CanRefusal::Kind;
    switch (refusal.kind) {
    case Kind::None:
        break;
    case Kind::Count:
        return familyValuesExpectedText(family);
    case Kind::NotInRegister: {
        const FamilyRegister& reg = familyRegister(family, refusal.reg);
        return formatMessage("%s: Wert breiter als %d Bit", reg.name, reg.width);
    }
    case Kind::ReservedBits:
        return formatMessage("%s: reservierte Bits gesetzt", family.registers[refusal.reg].name);
    case Kind::Range: {
        const LengthRange range = rangeOf(family, refusal.role, refusal.phase);
        const std::string name = quantityName(family, refusal.role, refusal.phase);
        if (refusal.role == Role::Prescaler)
            return formatMessage("Vorteiler %s: %d bis %d erwartet", name.c_str(), range.min, range.max);
        return formatMessage("%s: %d bis %d tq erwartet", name.c_str(), range.min, range.max);
    }
    case Kind::TdcOffset:
        return formatMessage("%s: %d bis %d Taktperioden erwartet",
                             quantityName(family, Role::TdcOffset, CanPhase::Data).c_str(), 0,
                             family.fd ? family.fd->tdc.offsetMax : 0);
    case Kind::FixedBit:
        return formatMessage("%s: 1 erwartet, sonst gilt dieses Timing nicht", refusal.field);
    case Kind::NoThreeSamples:
        return formatMessage("%s tastet nur einmal ab", family.name);
    case Kind::Phase2AboveTseg1:
        return formatMessage("%s länger als %s", quantityName(family, Role::Phase2).c_str(),
                             quantityName(family, Role::Tseg1).c_str());
    case Kind::SjwNotBelowPhase2:
        return formatMessage("%s nicht kürzer als %s", quantityName(family, Role::Sjw).c_str(),
                             quantityName(family, Role::Phase2).c_str());
    case Kind::ThreeSamplesWithoutPrescaler:
        return translated("dreifach abgetastet nur mit Vorteiler über 1");
    case Kind::SjwAbovePhase2:
        return formatMessage("%s länger als %s", quantityName(family, Role::Sjw).c_str(),
                             quantityName(family, Role::Phase2).c_str());
    }
    return "";
}

bool familyLeavesBits(const CanFamily& family, int reg)
{
    return !family.reservedBitsRefused && familyRegisterMask(family, reg) != fullMask(familyRegister(family, reg));
}

std::vector<std::string> familyFieldsNotes(const CanFamily& family, TextFor use, bool fd)
{
    std::vector<std::string> notes;
    const std::vector<std::uint32_t> masks = familyFdMasks(family);
    const std::vector<FamilyRegister> registers = fd ? familyFdRegisters(family) : family.registers;
    for (std::size_t reg = 0; reg < registers.size(); ++reg)
        if (familyLeavesBits(family, int(reg)))
            notes.push_back(formatFor(use, "%s: nur die Bit-Timing-Felder (Maske %s); die übrigen Bits gehören der Firmware",
                                      registers[reg].name, familyValueHex(family, int(reg), masks[reg]).c_str()));
    return notes;
}

std::string familyValuesAsC(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    const std::vector<std::uint32_t> masks = familyFdMasks(family);
    const std::vector<FamilyRegister> registers = familyFdRegisters(family);
    const std::vector<std::uint32_t> timing = familyTimingValues(family, values);
    std::string text;
    for (std::size_t reg = 0; reg < timing.size(); ++reg) {
        const int r = int(reg);
        const std::string name = registers[reg].name;
        const std::string value = familyValueHex(family, r, timing[reg]) + suffixOf(family, r);
        if (familyLeavesBits(family, r))
            text += name + " = (" + name + " & ~" + familyValueHex(family, r, masks[reg]) + suffixOf(family, r)
                    + ") | " + value + ";\n";
        else
            text += name + " = " + value + ";\n";
    }
    return text;
}

std::string familyValuesAsDefines(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                  const std::string& prefix)
{
    const std::vector<std::uint32_t> masks = familyFdMasks(family);
    const std::vector<FamilyRegister> registers = familyFdRegisters(family);
    const std::vector<std::uint32_t> timing = familyTimingValues(family, values);
    const std::string stem = prefix.empty() ? "" : prefix + "_";
    std::string text;
    for (std::size_t reg = 0; reg < timing.size(); ++reg) {
        const int r = int(reg);
        const std::string name = stem + registers[reg].name;
        text += "#define " + name + "_VALUE " + familyValueHex(family, r, timing[reg]) + suffixOf(family, r) + "\n";
        if (familyLeavesBits(family, r))
            text += "#define " + name + "_TIMING_MASK " + familyValueHex(family, r, masks[reg]) + suffixOf(family, r)
                    + "\n";
    }
    return text;
}

std::string familyTimingText(const CanFamily& family, const CanTiming& timing)
{
    return formatMessage("Vorteiler %d, Prop %d tq, Phase 1 %d tq, Phase 2 %d tq, SJW %d tq, %s",
                         familyDivider(family, timing),
                         timing.prop, timing.phase1, timing.phase2, timing.sjw,
                         canSamplingText(timing.threeSamples).c_str());
}

std::string familyClockText(const CanFamily& family)
{
    return translated(family.clock);
}

std::string familyClockNote(const CanFamily& family)
{
    return formatMessage("%s: %s; ein Zeitquantum sind %d × Vorteiler Perioden", family.name,
                         translated(family.clockNote), family.clockPerQuantum);
}
