#pragma once

#include "calc/can/timing.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// The bit-timing registers of the widely used CAN controller families, each
// one description: its registers, the fields in them, the limits on their
// lengths and the rules its manual adds. Packing a timing into register
// values and reading values back are written once over that description.
//
// Every segment and SJW field holds its length in quanta minus one unless
// its description says otherwise; the prescaler fields together hold the
// divider minus one. The bit is sync (1 tq) + TSEG1 + phase 2, TSEG1 =
// propagation + phase 1.
//
// A CAN FD controller times two phases: the arbitration phase (the
// nominal bit rate, what a classic controller times) and the data phase
// of an FD frame, each with fields and limits of their own, and it
// compensates its transceiver's loop delay in the data phase (TDC).

// One field of a register: the register it lies in (0 for the first), its
// lowest bit and its width. Bit 0 is the least significant.
struct CanRegisterField {
    int reg;
    int shift;
    int width;

    constexpr int max() const { return (1 << width) - 1; }
    constexpr int mask() const { return max() << shift; }
};

// A length field holds the length minus its bias, one unless its
// description says otherwise: what it holds for a length, and the length
// a value stands for.
constexpr int lengthFieldValue(int length, int bias = 1)
{
    return length - bias;
}
constexpr int fieldLength(int value, int bias = 1)
{
    return value + bias;
}

// The two phases of a CAN FD frame; a classic frame has the first alone.
enum class CanPhase { Arbitration, Data };

// What a field holds. A family's prescaler may span fields (a low part and
// an extension), each with its place in the divider's value. Fixed: a bit
// the timing is used by only when it holds its value (FlexCAN's BTF);
// TdcEnable: the delay compensation's mode, its value when on; TdcOffset:
// the compensation's offset in clock periods, the value itself; TdcFilter:
// the compensation's filter window, written 0 (none).
enum class FamilyFieldRole {
    Prescaler,
    Sjw,
    Tseg1,
    Prop,
    Phase1,
    Phase2,
    ThreeSamples,
    Phase2Programmed,
    Fixed,
    TdcEnable,
    TdcOffset,
    TdcFilter
};

struct FamilyField {
    const char* name;
    FamilyFieldRole role;
    CanRegisterField bits;  // register, lowest bit, width
    int valueShift = 0;     // Prescaler: where its bits lie in the divider's value
    int lengthBias = 1;     // a length field holds the length minus this (0: the length itself)
    int setValue = 1;       // Fixed, TdcEnable: the value written (for TdcEnable, when on)
};

struct FamilyRegister {
    const char* name;
    int width;  // bits
};

// The least and most quanta (or, for the prescaler, the divider) a
// quantity may take.
struct LengthRange {
    int min;
    int max;

    constexpr bool holds(int length) const { return length >= min && length <= max; }
};

// What a family's table lists where it is not what its registers hold:
// the lengths of propagation, phase 1 and phase 2 listed (a row beyond the
// registers' ranges is listed, not encodable), and phase 2 listed no
// longer than phase 1.
struct FamilyListing {
    LengthRange prop;
    LengthRange phase1;
    LengthRange phase2;
    bool phase2AtMostPhase1;
};

// A phase's limits: the divider and the lengths in quanta its fields and
// its manual allow.
struct CanPhaseLimits {
    LengthRange divider;
    LengthRange tseg1;  // propagation + phase 1
    LengthRange prop;   // where a field holds it alone
    LengthRange phase1; // where a field holds it alone
    LengthRange phase2;
    LengthRange sjw;
    // The longest SJW the Linux driver allows where it allows less than
    // the field holds; 0 where it allows what the field holds.
    int driverSjwMax = 0;
};

// A CAN FD family's delay compensation: the largest offset its field
// holds, in clock periods; the most clock periods what it measures may
// take (the loop delay and, where measuredWithOffset, the offset on
// top: the secondary sample point); and the Linux driver's own practice
// of turning it on (untranslated, for the controllers' page).
struct FamilyTdc {
    int offsetMax;
    int measuredMax;
    bool measuredWithOffset;
    const char* driverPractice;
};

// What a CAN FD family adds to its arbitration phase: the registers after
// the arbitration phase's (their fields count registers on from those),
// the data phase's and the compensation's fields, the data phase's limits,
// the compensation, and the firmware's bit that selects ISO CAN FD
// (untranslated).
struct CanFdPart {
    std::vector<FamilyRegister> registers;
    std::vector<FamilyField> fields;
    CanPhaseLimits limits;
    FamilyTdc tdc;
    const char* isoBit;
};

struct CanFamily {
    const char* name;
    const char* clock;       // the clock the quantum counts, as the manual names it (untranslated)
    const char* clockNote;   // which of a board's clocks that is, for the one who types it (untranslated)
    int clockPerQuantum;     // the quantum is clockPerQuantum * divider clock periods
    // The arbitration phase: what a classic frame is timed by.
    std::vector<FamilyRegister> registers;
    std::vector<FamilyField> fields;
    CanPhaseLimits limits;
    bool phase2AtMostTseg1;  // rule: phase 2 no longer than propagation + phase 1
    bool sjwBelowPhase2;     // rule: SJW shorter than phase 2
    bool sjwAtMostPhase2 = false;            // rule: SJW no longer than phase 2
    bool threeSamplesNeedPrescaler = false;  // rule: three samples only with a divider above 1
    bool reservedBitsRefused = false;        // bits outside the fields are reserved and must be 0
    // Where it samples three times: the quanta between two samples, the
    // last at the sample point (the MCP2515's are half a quantum apart).
    double threeSampleSpacingTq = 1;
    // The table's own listing; none: what the registers hold.
    std::optional<FamilyListing> listing = std::nullopt;
    // Whether its texts name it ("sja1000 hat bei ... keine Einstellung",
    // "sja1000: BTR0 0x00 · BTR1 0x1C"); the own controller's, the
    // window's CAN page, speak of CAN settings and its register fields.
    bool namedInTexts = true;
    // Where the registers are one stem and their number (CANBT1..CANBT3):
    // the stem, which a setting header's prefix takes the place of.
    const char* registerStem = nullptr;
    // A CAN FD family's data phase and delay compensation.
    std::optional<CanFdPart> fd = std::nullopt;
};

// This program's own controller, the five widely used classic families and
// the three CAN FD families, in the order they are listed; the own
// controller first.
const std::vector<CanFamily>& canFamilies();

// This program's own controller (CANBT1..CANBT3), the default: the
// window's CAN page and varnolt-calc without --controller time it.
const CanFamily& ownCanFamily();

// The family of that name; none for an unknown one.
const CanFamily* findCanFamily(const char* name);

// The limits of a phase; the data phase's only for an FD family.
const CanPhaseLimits& familyLimits(const CanFamily& family, CanPhase phase);

// The fields that time a phase: the arbitration phase's, or the FD part's.
const std::vector<FamilyField>& familyPhaseFields(const CanFamily& family, CanPhase phase);

// Whether one field holds propagation and phase 1 together (in the
// phase's fields).
bool splitsTseg1(const CanFamily& family, CanPhase phase = CanPhase::Arbitration);

// Whether the family can sample three times.
bool familySamplesThrice(const CanFamily& family);

// The least propagation segment a split of TSEG1 leaves: 1 tq in the
// arbitration phase, whose propagation the bus needs; none in the data
// phase, where arbitration is over.
constexpr int leastSplitPropagation(CanPhase phase)
{
    return phase == CanPhase::Arbitration ? 1 : 0;
}

// Where one field holds TSEG1, the row's figures take phase 1 as long as
// the tolerance allows (no longer than phase 2, leaving the phase's least
// propagation) and propagation the rest; the register values do not
// depend on it.
inline CanTiming splitTseg1(int quantumPeriods, int tseg1, int phase2, int sjw, bool threeSamples,
                            CanPhase phase = CanPhase::Arbitration)
{
    const int phase1 = std::min(tseg1 - leastSplitPropagation(phase), phase2);
    return {quantumPeriods, tseg1 - phase1, phase1, phase2, sjw, threeSamples};
}

// A data phase's delay compensation: on or off, and its offset in clock
// periods (the secondary sample point past the delay the controller
// measures).
struct CanTdc {
    bool on = false;
    int offset = 0;
    bool operator==(const CanTdc& other) const { return on == other.on && offset == other.offset; }
};

// A CAN FD setting: both phases' timings and the compensation.
struct CanFdTiming {
    CanTiming arbitration;
    CanTiming data;
    CanTdc tdc;
};

// Why a family's registers do not hold a timing, or what values it does not
// take, in the order they are checked: a wrong count of values, a value
// wider than its register, a length outside its field's range (TSEG1 for
// propagation and phase 1 together), three samples where the family samples
// once, phase 2 longer than TSEG1, an SJW not shorter than phase 2, three
// samples with a divider of 1, an SJW longer than phase 2 (where the family
// has these rules); in an FD setting, after both phases, a compensation
// offset beyond its field. Reading back, first a reserved bit set where
// the family reserves them, last a fixed bit not at its value.
struct CanRefusal {
    enum class Kind {
        None,
        Count,
        NotInRegister,
        ReservedBits,
        Range,
        NoThreeSamples,
        Phase2AboveTseg1,
        SjwNotBelowPhase2,
        ThreeSamplesWithoutPrescaler,
        SjwAbovePhase2,
        TdcOffset,
        FixedBit
    };
    Kind kind = Kind::None;
    int reg = 0;                                        // NotInRegister, ReservedBits: the register
    std::uint32_t bits = 0;  // NotInRegister: the value; ReservedBits: the reserved bits set
    FamilyFieldRole role = FamilyFieldRole::Prescaler;  // Range: the quantity
    CanPhase phase = CanPhase::Arbitration;             // the phase the length or rule is of
    const char* field = nullptr;                        // FixedBit: the field's name
};

// The first length the family's fields do not hold, or rule the timing
// breaks (in the order CanRefusal lists them); Kind::None where the
// registers hold it.
CanRefusal familyTimingFault(const CanFamily& family, const CanTiming& timing,
                             CanPhase phase = CanPhase::Arbitration);

// The same for an FD setting: its arbitration phase, its data phase, then
// the compensation's offset in its field.
CanRefusal familyFdTimingFault(const CanFamily& family, const CanFdTiming& timing);

// The timing's register values, timing fields only; refused where a field
// does not hold its length or a rule is broken.
struct CanEncoded {
    std::vector<std::uint32_t> values;
    CanRefusal refusal;
};
CanEncoded encodeFamilyTiming(const CanFamily& family, const CanTiming& timing);

// An FD setting's values of every register, the arbitration phase's first
// (familyFdRegisters), timing and compensation fields only.
CanEncoded encodeFamilyFd(const CanFamily& family, const CanFdTiming& timing);

// Every register an FD family's setting writes: the arbitration phase's,
// then the FD part's; the register at a place among them, and how many
// there are.
std::vector<FamilyRegister> familyFdRegisters(const CanFamily& family);
const FamilyRegister& familyRegister(const CanFamily& family, std::size_t reg);
std::size_t familyFdRegisterCount(const CanFamily& family);

// The values the timing's lengths give the fields, whatever the family's
// rules say of them; none where a length does not fit its field (it would
// spill into the next and program another timing). What the own
// controller's register displays show beside the rule a setting breaks.
std::optional<std::vector<std::uint32_t>> familyFieldValues(const CanFamily& family, const CanTiming& timing);

// The bits of each register the timing fields hold; everything else is the
// firmware's (modes, interrupt masks) and left alone.
std::vector<std::uint32_t> familyTimingMasks(const CanFamily& family);

// The same over every register of an FD setting, the compensation's fields
// with the timing's; and the mask of one register among them.
std::vector<std::uint32_t> familyFdMasks(const CanFamily& family);
std::uint32_t familyRegisterMask(const CanFamily& family, std::size_t reg);


// The values' timing fields alone: what typed or read-back values hand on,
// so that a mode bit the firmware set (listen-only, loopback, a wake-up
// filter) is never written by what is generated from them.
std::vector<std::uint32_t> familyTimingValues(const CanFamily& family, const std::vector<std::uint32_t>& values);

// The timing the register values program. Bits outside the timing fields
// are ignored. A phase 2 the registers do not program (MCP2515 with BTLMODE
// 0) is max(phase 1, 2 tq), as that manual says.
struct CanDecoded {
    std::optional<CanTiming> timing;
    CanRefusal refusal;
};
CanDecoded decodeFamilyRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values);

// The FD setting the values of every register program (familyFdRegisters);
// refused as familyFdTimingFault refuses, or where a fixed bit is not at
// its value. A compensation off reads back with offset 0.
struct CanFdDecoded {
    std::optional<CanFdTiming> timing;
    CanRefusal refusal;
};
CanFdDecoded decodeFamilyFd(const CanFamily& family, const std::vector<std::uint32_t>& values);

// A register's or a field's name as a key of csv and json: lower case
// ("CANBT1" gives "canbt1"), kept for the program's run.
const char* familyNameKey(const char* name);

// The family's field of that role, the first where fields share it (a
// prescaler's low part); none where no field holds it.
const FamilyField* familyField(const CanFamily& family, FamilyFieldRole role);

// The family's divider for the timing: its quantum in the family's
// clockPerQuantum periods.
int familyDivider(const CanFamily& family, const CanTiming& timing);

// The value the field of that role holds for the timing, whether or not it
// fits the field's width (a listing lists lengths beyond the registers):
// a length field the length minus one, the prescaler the divider minus one,
// a flag 0 or 1.
int familyFieldValue(const CanFamily& family, FamilyFieldRole role, const CanTiming& timing);

// The register values its SJW field takes: those of its SJW lengths.
inline LengthRange familySjwValues(const CanFamily& family)
{
    return {lengthFieldValue(family.limits.sjw.min), lengthFieldValue(family.limits.sjw.max)};
}

// The longest SJW the family allows in the phase for its phase segments:
// up to the shorter of phase 1 and phase 2, below phase 2 where the family
// asks for that; at least 1 tq.
int familyRowSjw(const CanFamily& family, int phase1, int phase2, CanPhase phase = CanPhase::Arbitration);

// The highest rate (kbit/s) at which a row samples three times by choice.
constexpr int kThreeSamplesUpToKbit = 125;

// Whether a row of the family samples three times: where the family can,
// the wanted rate is at most kThreeSamplesUpToKbit (on the low-speed buses
// they filter spikes; at higher rates they eat into phase 1) and, where the
// family asks for it, the divider is above 1.
bool familyRowThreeSamples(const CanFamily& family, int divider, double can);
