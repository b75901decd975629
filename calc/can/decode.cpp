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

Decoded decodeCanRegisters(int canbt1, int canbt2, int canbt3, double fcpu, double nodeDelayNs)
{
    Decoded decoded;
    for (int byte : {canbt1, canbt2, canbt3})
        if (byte < 0 || byte > 255) {
            decoded.refusal = {DecodeRefusal::Kind::NotAByte, 0, byte};
            return decoded;
        }
    const CanRegisters registers{canbt1, canbt2, canbt3};
    const int bytes[] = {canbt1, canbt2, canbt3};
    for (int reg = 0; reg < 3; ++reg)
        if (const int reserved = bytes[reg] & canReservedBits(reg)) {
            decoded.refusal = {DecodeRefusal::Kind::ReservedBits, reg, reserved};
            return decoded;
        }
    DecodedSetting setting{};
    CanCandidate& row = setting.row;
    row.brp = canFieldValue(registers, kBrpField);
    setting.sjw = canFieldValue(registers, kSjwField);
    row.prs = canFieldValue(registers, kPrsField);
    row.phs2 = canFieldValue(registers, kPhs2Field);
    row.phs1 = canFieldValue(registers, kPhs1Field);
    setting.oversampling = canFieldValue(registers, kSmpField);
    // The same reasons, in the same order, as the window gives them.
    if (const CanRegisterFault fault = canRegisterFault(row, setting.sjw, setting.oversampling);
        fault != CanRegisterFault::None) {
        decoded.refusal = {DecodeRefusal::Kind::Fault, 0, 0, fault};
        return decoded;
    }
    row.baud = canRateKbit(fcpu, canBitPeriods(row.brp, row.prs, row.phs1, row.phs2));
    row.error = 0;
    row.samplePoint = canSamplePoint(row.prs, row.phs1, row.phs2);
    row.maxBusLength = canMaxBusLength(row, fcpu, nodeDelayNs);
    row.shownMaxBusLength = shownCanReach(row, fcpu, nodeDelayNs);
    if (row.prs == 0 || row.phs1 == 0 || row.phs2 == 0)
        setting.warnings.push_back(DecodeWarning::SegmentOfZero);
    if (row.phs2 > row.phs1)
        setting.warnings.push_back(DecodeWarning::Phs2AbovePhs1);
    if (setting.sjw > row.phs1)
        setting.warnings.push_back(DecodeWarning::SjwAbovePhs1);
    if (row.baud > kCanMaxKbit)
        setting.warnings.push_back(DecodeWarning::RateAboveCan);
    if (row.maxBusLength == 0)
        setting.warnings.push_back(DecodeWarning::NoBusReach);
    decoded.setting = setting;
    return decoded;
}

std::vector<DecodeWarning> familyDecodeWarnings(const FamilyTiming& timing, const CanCandidate& figures)
{
    std::vector<DecodeWarning> warnings;
    if (timing.phase2 < 2)
        warnings.push_back(DecodeWarning::Phase2BelowProcessingTime);
    if (timing.phase1 < 1)
        warnings.push_back(DecodeWarning::NoPhase1);
    if (figures.baud > kCanMaxKbit)
        warnings.push_back(DecodeWarning::RateAboveCan);
    if (figures.maxBusLength == 0)
        warnings.push_back(DecodeWarning::NoBusReach);
    return warnings;
}
