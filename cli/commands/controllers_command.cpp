// varnolt-calc controllers: the CAN controller families can, decode and
// network know, with their clocks, registers and limits.

#include "cli/command.h"

#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/core/text_format.h"

#include <cstdio>
#include <string>

namespace {

// "7:6", or "7" for a bit alone.
std::string bitsText(const CanRegisterField& bits)
{
    const int high = bits.shift + bits.width - 1;
    return bits.width == 1 ? std::to_string(high) : std::to_string(high) + ":" + std::to_string(bits.shift);
}

std::string rangeText(const LengthRange& range)
{
    return std::to_string(range.min) + "–" + std::to_string(range.max);
}

std::string jsonRange(const LengthRange& range)
{
    return "[" + std::to_string(range.min) + ", " + std::to_string(range.max) + "]";
}

// The family's rules beyond its fields' ranges, as text.
std::string rulesText(const CanFamily& family)
{
    std::string text;
    const auto add = [&](const std::string& rule) { text += (text.empty() ? "" : ", ") + rule; };
    if (family.phase2AtMostTseg1)
        add(translated("Phase 2 höchstens Prop + Phase 1"));
    if (family.sjwBelowPhase2)
        add(translated("SJW kürzer als Phase 2"));
    if (family.sjwAtMostPhase2)
        add(translated("SJW höchstens Phase 2"));
    if (family.threeSamplesNeedPrescaler)
        add(translated("dreifach abgetastet nur mit Vorteiler über 1"));
    if (family.reservedBitsRefused)
        add(translated("die übrigen Bits reserviert, 0"));
    return text;
}

std::string familyText(const CanFamily& family)
{
    std::string text = formatMessage("%s: %s, Zeitquantum %d × Vorteiler Takte", family.name,
                                     familyClockText(family).c_str(), family.clockPerQuantum)
                       + "\n";
    const std::vector<std::uint32_t> masks = familyTimingMasks(family);
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg) {
        std::string fields;
        for (const FamilyField& field : family.fields)
            if (field.bits.reg == int(reg))
                fields += (fields.empty() ? "" : ", ") + std::string(field.name) + " " + bitsText(field.bits);
        text += formatMessage("  %s (%d Bit, Zeitfelder %s): %s", family.registers[reg].name,
                              family.registers[reg].width, familyValueHex(family, int(reg), masks[reg]).c_str(),
                              fields.c_str())
                + "\n";
    }
    std::string limits = formatMessage("Vorteiler %s", rangeText(family.limits.divider).c_str());
    if (splitsTseg1(family))
        limits += formatMessage(", TSEG1 %s tq", rangeText(family.limits.tseg1).c_str());
    else
        limits += formatMessage(", Prop %s tq, Phase 1 %s tq, Prop + Phase 1 %s tq", rangeText(family.limits.prop).c_str(),
                                rangeText(family.limits.phase1).c_str(), rangeText(family.limits.tseg1).c_str());
    limits += formatMessage(", Phase 2 %s tq, SJW %s tq", rangeText(family.limits.phase2).c_str(),
                            rangeText(family.limits.sjw).c_str());
    text += "  " + limits + "\n";
    text += "  " + std::string(familySamplesThrice(family) ? translated("tastet auf Wunsch dreifach ab")
                                                      : translated("tastet einmal ab"));
    const std::string rules = rulesText(family);
    return text + (rules.empty() ? "" : "; " + rules) + "\n";
}

std::string familyJson(const CanFamily& family)
{
    const std::vector<std::uint32_t> masks = familyTimingMasks(family);
    std::string registers, fields;
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg)
        registers += std::string(reg ? ", " : "") + "{\"name\": \"" + family.registers[reg].name
                     + "\", \"width\": " + std::to_string(family.registers[reg].width) + ", \"timing_mask\": \""
                     + familyValueHex(family, int(reg), masks[reg]) + "\"}";
    for (const FamilyField& field : family.fields)
        fields += std::string(fields.empty() ? "" : ", ") + "{\"name\": \"" + field.name + "\", \"register\": \""
                  + family.registers[field.bits.reg].name + "\", \"bits\": \"" + bitsText(field.bits) + "\"}";
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    return "{\"name\": \"" + std::string(family.name) + "\", \"clock\": \"" + family.clock
           + "\", \"clock_periods_per_quantum\": " + std::to_string(family.clockPerQuantum) + ", \"registers\": ["
           + registers + "], \"fields\": [" + fields + "], \"prescaler\": " + jsonRange(family.limits.divider)
           + ", \"tseg1_tq\": " + jsonRange(family.limits.tseg1)
           + (splitsTseg1(family) ? std::string()
                                  : ", \"prop_tq\": " + jsonRange(family.limits.prop) + ", \"phase1_tq\": "
                                        + jsonRange(family.limits.phase1))
           + ", \"phase2_tq\": " + jsonRange(family.limits.phase2) + ", \"sjw_tq\": " + jsonRange(family.limits.sjw)
           + ", \"three_samples\": " + flag(familySamplesThrice(family)) + ", \"phase2_at_most_tseg1\": "
           + flag(family.phase2AtMostTseg1) + ", \"sjw_below_phase2\": " + flag(family.sjwBelowPhase2)
           + ", \"sjw_at_most_phase2\": " + flag(family.sjwAtMostPhase2)
           + ", \"three_samples_need_prescaler\": " + flag(family.threeSamplesNeedPrescaler)
           + ", \"reserved_bits_refused\": " + flag(family.reservedBitsRefused) + "}";
}

} // namespace

int runControllers(const Call& given)
{
    // It takes no operand, and of the options the format alone.
    const struct {
        Format format;
    } call{formatOf(given)};
    std::string text;
    for (const CanFamily& family : canFamilies())
        text += call.format == Format::Json ? std::string(text.empty() ? "[" : ",\n ") + familyJson(family)
                                            : std::string(text.empty() ? "" : "\n") + familyText(family);
    std::fputs((call.format == Format::Json ? text + "]\n" : text).c_str(), stdout);
    return kPrinted;
}
