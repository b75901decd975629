// varnolt-calc controllers: the CAN controller families can, decode and
// network know, with their clocks, registers and limits.

#include "cli/command.h"

#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/can/fd_text.h"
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

// Every field of the family's setting, the FD part's after the
// arbitration phase's.
std::vector<FamilyField> allFields(const CanFamily& family)
{
    std::vector<FamilyField> fields = family.fields;
    if (family.fd)
        fields.insert(fields.end(), family.fd->fields.begin(), family.fd->fields.end());
    return fields;
}

std::string limitsText(const CanFamily& family, CanPhase phase)
{
    const CanPhaseLimits& limits = familyLimits(family, phase);
    std::string text = formatMessage("Vorteiler %s", rangeText(limits.divider).c_str());
    if (splitsTseg1(family, phase))
        text += formatMessage(", TSEG1 %s tq", rangeText(limits.tseg1).c_str());
    else
        text += formatMessage(", Prop %s tq, Phase 1 %s tq, Prop + Phase 1 %s tq", rangeText(limits.prop).c_str(),
                              rangeText(limits.phase1).c_str(), rangeText(limits.tseg1).c_str());
    text += formatMessage(", Phase 2 %s tq, SJW %s tq", rangeText(limits.phase2).c_str(),
                          rangeText(limits.sjw).c_str());
    if (limits.driverSjwMax)
        text += formatMessage(" (der Linux-Treiber erlaubt bis %d tq)", limits.driverSjwMax);
    return text;
}

std::string familyText(const CanFamily& family)
{
    std::string text = formatMessage("%s: %s, Zeitquantum %d × Vorteiler Takte", family.name,
                                     familyClockText(family).c_str(), family.clockPerQuantum)
                       + "\n";
    const std::vector<FamilyRegister> registers = familyFdRegisters(family);
    const std::vector<std::uint32_t> masks = familyFdMasks(family);
    const std::vector<FamilyField> every = allFields(family);
    for (std::size_t reg = 0; reg < registers.size(); ++reg) {
        std::string fields;
        for (const FamilyField& field : every)
            if (field.bits.reg == int(reg))
                fields += (fields.empty() ? "" : ", ") + std::string(field.name) + " " + bitsText(field.bits);
        text += formatMessage("  %s (%d Bit, Zeitfelder %s): %s", registers[reg].name, registers[reg].width,
                              familyValueHex(family, int(reg), masks[reg]).c_str(), fields.c_str())
                + "\n";
    }
    text += "  " + (family.fd ? formatMessage("Arbitrationsphase: %s", limitsText(family, CanPhase::Arbitration).c_str())
                              : limitsText(family, CanPhase::Arbitration))
            + "\n";
    if (family.fd) {
        const FamilyTdc& tdc = family.fd->tdc;
        text += "  " + formatMessage("Datenphase: %s", limitsText(family, CanPhase::Data).c_str()) + "\n";
        const std::string measured =
            tdc.measuredWithOffset
                ? formatMessage("TDC: Versatz bis %d Taktperioden, Schleifenverzögerung plus Versatz bis %d; %s",
                                tdc.offsetMax, tdc.measuredMax, translated(tdc.driverPractice))
                : formatMessage("TDC: Versatz bis %d Taktperioden, Schleifenverzögerung bis %d; %s", tdc.offsetMax,
                                tdc.measuredMax, translated(tdc.driverPractice));
        text += "  " + measured + "\n";
        text += "  " + canFdIsoText(family) + "\n";
    }
    text += "  " + std::string(familySamplesThrice(family) ? translated("tastet auf Wunsch dreifach ab")
                                                      : translated("tastet einmal ab"));
    const std::string rules = rulesText(family);
    return text + (rules.empty() ? "" : "; " + rules) + "\n";
}

std::string limitsJson(const CanFamily& family, CanPhase phase)
{
    const CanPhaseLimits& limits = familyLimits(family, phase);
    return "\"prescaler\": " + jsonRange(limits.divider) + ", \"tseg1_tq\": " + jsonRange(limits.tseg1)
           + (splitsTseg1(family, phase) ? std::string()
                                         : ", \"prop_tq\": " + jsonRange(limits.prop) + ", \"phase1_tq\": "
                                               + jsonRange(limits.phase1))
           + ", \"phase2_tq\": " + jsonRange(limits.phase2) + ", \"sjw_tq\": " + jsonRange(limits.sjw)
           + (limits.driverSjwMax ? ", \"driver_sjw_max_tq\": " + std::to_string(limits.driverSjwMax) : std::string());
}

std::string familyJson(const CanFamily& family)
{
    const std::vector<FamilyRegister> all = familyFdRegisters(family);
    const std::vector<std::uint32_t> masks = familyFdMasks(family);
    std::string registers, fields;
    for (std::size_t reg = 0; reg < all.size(); ++reg)
        registers += std::string(reg ? ", " : "") + "{\"name\": \"" + all[reg].name
                     + "\", \"width\": " + std::to_string(all[reg].width) + ", \"timing_mask\": \""
                     + familyValueHex(family, int(reg), masks[reg]) + "\"}";
    for (const FamilyField& field : allFields(family))
        fields += std::string(fields.empty() ? "" : ", ") + "{\"name\": \"" + field.name + "\", \"register\": \""
                  + all[field.bits.reg].name + "\", \"bits\": \"" + bitsText(field.bits) + "\"}";
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    std::string fd;
    if (family.fd) {
        const FamilyTdc& tdc = family.fd->tdc;
        fd = ", \"data\": {" + limitsJson(family, CanPhase::Data) + "}, \"tdc\": {\"offset_max\": "
             + std::to_string(tdc.offsetMax) + ", \"measured_max\": " + std::to_string(tdc.measuredMax)
             + ", \"measured_with_offset\": " + flag(tdc.measuredWithOffset) + "}, \"iso_bit\": \""
             + family.fd->isoBit + "\"";
    }
    return "{\"name\": \"" + std::string(family.name) + "\", \"clock\": \"" + family.clock
           + "\", \"clock_periods_per_quantum\": " + std::to_string(family.clockPerQuantum) + ", \"registers\": ["
           + registers + "], \"fields\": [" + fields + "], " + limitsJson(family, CanPhase::Arbitration)
           + ", \"three_samples\": " + flag(familySamplesThrice(family)) + ", \"phase2_at_most_tseg1\": "
           + flag(family.phase2AtMostTseg1) + ", \"sjw_below_phase2\": " + flag(family.sjwBelowPhase2)
           + ", \"sjw_at_most_phase2\": " + flag(family.sjwAtMostPhase2)
           + ", \"three_samples_need_prescaler\": " + flag(family.threeSamplesNeedPrescaler)
           + ", \"reserved_bits_refused\": " + flag(family.reservedBitsRefused) + fd + "}";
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
