#include "calc/can/controller_text.h"

#include "calc/can/text.h"
#include "calc/core/translated_later.h"

#include <cstdio>

namespace {

using Role = FamilyFieldRole;

// The family's name for the quantity: its field's, or the fields' that
// hold it together.
std::string quantityName(const CanFamily& family, Role role)
{
    for (const FamilyField& field : family.fields)
        if (field.role == role)
            return field.name;
    std::string name;
    if (role == Role::Tseg1)
        for (Role part : {Role::Prop, Role::Phase1})
            name += (name.empty() ? "" : " + ") + quantityName(family, part);
    return name;
}

LengthRange rangeOf(const CanFamily& family, Role role)
{
    switch (role) {
    case Role::Prescaler:
        return family.divider;
    case Role::Sjw:
        return family.sjw;
    case Role::Tseg1:
        return family.tseg1;
    case Role::Prop:
        return family.prop;
    case Role::Phase1:
        return family.phase1;
    case Role::Phase2:
        return family.phase2;
    case Role::ThreeSamples:
    case Role::Phase2Programmed:
        break;
    }
    return {0, 0};
}

// The suffix of a register's constants: UL for 32 bits, so that an int of
// 16 bits still holds them; u for a narrower register the firmware shares,
// so that ~MASK stays within an unsigned int instead of turning negative.
std::string suffixOf(const CanFamily& family, int reg)
{
    if (family.registers[reg].width == 32)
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
    std::snprintf(text, sizeof text, "0x%0*X", family.registers[reg].width / 4, value);
    return text;
}

std::string familyRegistersText(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    std::string text;
    for (std::size_t reg = 0; reg < values.size() && reg < family.registers.size(); ++reg)
        text += (reg ? " · " : "") + std::string(family.registers[reg].name) + " "
                + familyValueHex(family, int(reg), values[reg]);
    return text;
}

std::string familyRegistersKey(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    std::string text;
    for (std::size_t reg = 0; reg < values.size() && reg < family.registers.size(); ++reg)
        text += (reg ? " " : "") + std::string(family.registers[reg].name) + "="
                + familyValueHex(family, int(reg), values[reg]);
    return text;
}

std::string familyRegisterListText(const CanFamily& family)
{
    std::string text;
    for (const FamilyRegister& reg : family.registers)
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
    case Kind::NotInRegister:
        return formatMessage("%s: Wert breiter als %d Bit", family.registers[refusal.reg].name,
                             family.registers[refusal.reg].width);
    case Kind::ReservedBits:
        return formatMessage("%s: reservierte Bits gesetzt", family.registers[refusal.reg].name);
    case Kind::Range: {
        const LengthRange range = rangeOf(family, refusal.role);
        const std::string name = quantityName(family, refusal.role);
        if (refusal.role == Role::Prescaler)
            return formatMessage("Vorteiler %s: %d bis %d erwartet", name.c_str(), range.min, range.max);
        return formatMessage("%s: %d bis %d tq erwartet", name.c_str(), range.min, range.max);
    }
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
    return !family.reservedBitsRefused && familyTimingMasks(family)[reg] != fullMask(family.registers[reg]);
}

std::vector<std::string> familyFieldsNotes(const CanFamily& family, TextFor use)
{
    std::vector<std::string> notes;
    const std::vector<std::uint32_t> masks = familyTimingMasks(family);
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg)
        if (familyLeavesBits(family, int(reg)))
            notes.push_back(formatFor(use, "%s: nur die Bit-Timing-Felder (Maske %s); die übrigen Bits gehören der Firmware",
                                      family.registers[reg].name,
                                      familyValueHex(family, int(reg), masks[reg]).c_str()));
    return notes;
}

std::string familyValuesAsC(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    const std::vector<std::uint32_t> masks = familyTimingMasks(family);
    const std::vector<std::uint32_t> timing = familyTimingValues(family, values);
    std::string text;
    for (std::size_t reg = 0; reg < timing.size(); ++reg) {
        const int r = int(reg);
        const std::string name = family.registers[reg].name;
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
    const std::vector<std::uint32_t> masks = familyTimingMasks(family);
    const std::vector<std::uint32_t> timing = familyTimingValues(family, values);
    const std::string stem = prefix.empty() ? "" : prefix + "_";
    std::string text;
    for (std::size_t reg = 0; reg < timing.size(); ++reg) {
        const int r = int(reg);
        const std::string name = stem + family.registers[reg].name;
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
