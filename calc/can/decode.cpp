#include "calc/can/decode.h"

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/can/timing.h"
#include "calc/core/parse_number.h"

#include <algorithm>
#include <vector>

std::optional<std::uint64_t> parseRegisterValue(const std::string& typed)
{
    const std::string text(trimmedSpace(typed));
    if (leadingZeroInteger(text))
        return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> registerValueTexts(const std::string& text)
{
    // Spaces around a comma are one separator; a comma with nothing
    // before or after it leaves a value out and is none.
    std::vector<std::string> texts;
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        return texts;
    while (true) {
        const std::size_t end = std::min(text.find_first_of(" ,", at), text.size());
        if (end == at)
            return std::nullopt;
        texts.push_back(text.substr(at, end - at));
        std::size_t next = text.find_first_not_of(' ', end);
        if (next == std::string::npos)
            return texts;
        if (text[next] == ',') {
            next = text.find_first_not_of(' ', next + 1);
            if (next == std::string::npos)
                return std::nullopt;
        }
        at = next;
    }
}

std::optional<std::string> leadingZeroByte(const std::string& text)
{
    for (const std::string& byte : registerValueTexts(text).value_or(std::vector<std::string>{}))
        if (leadingZeroInteger(byte))
            return byte;
    return std::nullopt;
}

Decoded decodeCanRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values, double fcpu,
                           double nodeDelayNs)
{
    Decoded decoded;
    const CanDecoded read = decodeFamilyRegisters(family, values);
    decoded.refusal = read.refusal;
    if (!read.timing)
        return decoded;
    DecodedSetting setting{};
    CanRow& row = setting.row;
    const CanTiming& t = row.timing = *read.timing;
    row.rate = canRateKbit(t, fcpu);
    row.error = 0;
    row.samplePoint = canSamplePoint(t);
    row.maxBusLength = canMaxBusLength(t, fcpu, nodeDelayNs);
    row.shownMaxBusLength = shownCanReach(t, fcpu, nodeDelayNs);
    if (const std::optional<FamilyListing>& listing = family.listing) {
        if (t.prop < listing->prop.min || t.phase1 < listing->phase1.min || t.phase2 < listing->phase2.min)
            setting.warnings.push_back(DecodeWarning::SegmentOfZero);
        if (listing->phase2AtMostPhase1 && t.phase2 > t.phase1)
            setting.warnings.push_back(DecodeWarning::Phs2AbovePhs1);
        if (t.sjw > t.phase1)
            setting.warnings.push_back(DecodeWarning::SjwAbovePhs1);
    } else {
        if (t.phase2 < 2)
            setting.warnings.push_back(DecodeWarning::Phase2BelowProcessingTime);
        if (t.phase1 < 1)
            setting.warnings.push_back(DecodeWarning::NoPhase1);
    }
    if (row.rate > kCanMaxKbit)
        setting.warnings.push_back(DecodeWarning::RateAboveCan);
    if (row.maxBusLength == 0)
        setting.warnings.push_back(DecodeWarning::NoBusReach);
    decoded.setting = setting;
    return decoded;
}
