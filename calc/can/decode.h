#pragma once

#include "calc/can/registers.h"
#include "calc/can/search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// CAN bit-timing register bytes read back into the setting they program.

// What CAN advises against, or the search never lists, and where the
// timing leaves CAN: a rate above kCanMaxKbit, a propagation segment that
// covers no bus at the node delay.
// For the other families: phase 2 shorter than the information processing
// time of 2 tq, TSEG1 of 1 tq (no phase 1).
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
    CanCandidate row;  // register values and figures; error 0 (there is no wanted rate)
    int sjw;
    bool oversampling;
    std::vector<DecodeWarning> warnings;
};

// Why the controller does not take the bytes.
struct DecodeRefusal {
    enum class Kind { None, NotAByte, ReservedBits, Fault };
    Kind kind = Kind::None;
    int reg = 0;    // ReservedBits: the register (0 for CANBT1)
    int value = 0;  // NotAByte: the value; ReservedBits: the bits set
    CanRegisterFault fault = CanRegisterFault::None;
};

struct Decoded {
    std::optional<DecodedSetting> setting;
    DecodeRefusal refusal;  // Kind::None where there is a setting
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

// The setting CANBT1..CANBT3 program at the clock, with its rate, sample
// point and the longest bus it covers with that node delay. Refused: a
// value that is no byte, a reserved bit set (bits 0 and 7 of CANBT1, 0, 4
// and 7 of CANBT2, 7 of CANBT3), then the faults of canRegisterFault in
// its order. Taken with a warning: a PRS, PHS1 or PHS2 field of 0, PHS2
// above PHS1, SJW above PHS1, a rate above kCanMaxKbit, a reach of 0 m.
Decoded decodeCanRegisters(int canbt1, int canbt2, int canbt3, double fcpu,
                           double nodeDelayNs);

struct FamilyTiming;

// What reading back another family's values warns of, on the timing and its
// figures in the own rows' terms: phase 2 shorter than 2 tq, no phase 1, a
// rate above kCanMaxKbit, a reach of 0 m.
std::vector<DecodeWarning> familyDecodeWarnings(const FamilyTiming& timing, const CanCandidate& figures);
