#pragma once

#include "calc/can/controller.h"
#include "calc/can/search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Register values read back into the setting they program.

// What CAN advises against in a timing read back, and where it leaves
// CAN. Where the family's table has a listing of its own, what that
// listing never lists: a PRS, PHS1 or PHS2 field of 0 (a segment shorter
// than the listing's), PHS2 above PHS1 where the listing keeps phase 2 to
// phase 1, SJW above PHS1; elsewhere what the choice does not take:
// phase 2 shorter than the information processing time of 2 tq, TSEG1 of
// 1 tq (no phase 1). For every family: a rate above kCanMaxKbit, a
// propagation segment that covers no bus at the node delay.
enum class DecodeWarning {
    SegmentOfZero,
    Phs2AbovePhs1,
    SjwAbovePhs1,
    RateAboveCan,
    NoBusReach,
    Phase2BelowProcessingTime,
    NoPhase1
};

struct DecodedSetting {
    CanRow row;  // the timing and its figures; error 0 (there is no wanted rate)
    std::vector<DecodeWarning> warnings;
};

struct Decoded {
    std::optional<DecodedSetting> setting;
    CanRefusal refusal;  // Kind::None where there is a setting
};

// A register value as typed, white space around it aside: hexadecimal with
// 0x (up to 8 digits), else decimal (up to 10), no more than 32 bits; not
// digits after a leading 0.
std::optional<std::uint64_t> parseRegisterValue(const std::string& text);

// Each of the values as typed, apart by spaces or by a comma (with spaces
// around it or not): "0x02 0x28 0x1E", "0x02, 0x28,0x1E". None where a
// comma leaves a value out: "0x02,,0x28", "0x02,".
std::optional<std::vector<std::string>> registerValueTexts(const std::string& text);

// The first of the bytes that is digits after a leading 0, as typed; none
// where there is none.
std::optional<std::string> leadingZeroByte(const std::string& text);

// The setting the family's register values program at the clock, with
// its rate, sample point and the longest bus it covers with that node
// delay, and what CAN advises against in it; refused as
// decodeFamilyRegisters refuses.
Decoded decodeCanRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values, double fcpu,
                           double nodeDelayNs);
