#pragma once

#include "calc/can/bus.h"
#include "calc/can/registers.h"
#include "calc/can/search.h"
#include "calc/can/timing.h"

#include <cstdint>
#include <optional>
#include <vector>

// The bit-timing registers of the widely used CAN controller families, each
// one description: its registers, the fields in them, the limits on their
// lengths and the rules its manual adds. Packing a timing into register
// values and reading values back are written once over that description.
//
// Every segment and SJW field holds its length in quanta minus one; the
// prescaler fields together hold the divider minus one. The bit is sync
// (1 tq) + TSEG1 + phase 2, TSEG1 = propagation + phase 1.

// What a field holds. A family's prescaler may span fields (a low part and
// an extension), each with its place in the divider's value.
enum class FamilyFieldRole { Prescaler, Sjw, Tseg1, Prop, Phase1, Phase2, ThreeSamples, Phase2Programmed };

struct FamilyField {
    const char* name;
    FamilyFieldRole role;
    CanRegisterField bits;  // register, lowest bit, width
    int valueShift = 0;     // Prescaler: where its bits lie in the divider's value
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

struct CanFamily {
    const char* name;
    const char* clock;       // the clock the quantum counts, as the manual names it (untranslated)
    const char* clockNote;   // which of a board's clocks that is, for the one who types it (untranslated)
    int clockPerQuantum;     // the quantum is clockPerQuantum * divider clock periods
    std::vector<FamilyRegister> registers;
    std::vector<FamilyField> fields;
    LengthRange divider;
    LengthRange tseg1;       // propagation + phase 1
    LengthRange prop;        // where a field holds it alone
    LengthRange phase1;      // where a field holds it alone
    LengthRange phase2;
    LengthRange sjw;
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
};

// This program's own controller and the five widely used families, in the
// order they are listed; the own controller first.
const std::vector<CanFamily>& canFamilies();

// This program's own controller (CANBT1..CANBT3), the default.
const CanFamily& ownCanFamily();
bool isOwnCanFamily(const CanFamily& family);

// The family of that name; none for an unknown one.
const CanFamily* findCanFamily(const char* name);

// Whether one field holds propagation and phase 1 together.
bool splitsTseg1(const CanFamily& family);

// Whether the family can sample three times.
bool familySamplesThrice(const CanFamily& family);

// A bit timing in lengths of quanta.
struct FamilyTiming {
    int divider;
    int prop;
    int phase1;
    int phase2;
    int sjw;
    bool threeSamples;

    int tseg1() const { return prop + phase1; }
    int bitQuanta() const { return 1 + tseg1() + phase2; }
    // The quanta from the bit's start to its sample point.
    int samplePointQuanta() const { return canSamplePointQuanta(prop - 1, phase1 - 1); }
    bool operator==(const FamilyTiming& other) const;
};

// Where one field holds TSEG1, the row's figures take phase 1 as long as
// the tolerance allows (no longer than phase 2, leaving propagation at least
// 1 tq) and propagation the rest; the register values do not depend on it.
FamilyTiming splitTseg1(int divider, int tseg1, int phase2, int sjw, bool threeSamples);

// Why a family's registers do not hold a timing, or what values it does not
// take, in the order they are checked: a wrong count of values, a value
// wider than its register, a length outside its field's range (TSEG1 for
// propagation and phase 1 together), three samples where the family samples
// once, phase 2 longer than TSEG1, an SJW not shorter than phase 2, three
// samples with a divider of 1, an SJW longer than phase 2 (where the family
// has these rules); reading back, first a reserved bit set where the family
// reserves them.
struct FamilyRefusal {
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
        SjwAbovePhase2
    };
    Kind kind = Kind::None;
    int reg = 0;                               // NotInRegister, ReservedBits: the register
    FamilyFieldRole role = FamilyFieldRole::Prescaler;  // Range: the quantity
};

// The first length the family's fields do not hold, or rule the timing
// breaks (in the order FamilyRefusal lists them); Kind::None where the
// registers hold it.
FamilyRefusal familyTimingFault(const CanFamily& family, const FamilyTiming& timing);

// The timing's register values, timing fields only; refused where a field
// does not hold its length or a rule is broken.
struct FamilyEncoded {
    std::vector<std::uint32_t> values;
    FamilyRefusal refusal;
};
FamilyEncoded encodeFamilyTiming(const CanFamily& family, const FamilyTiming& timing);

// The bits of each register the timing fields hold; everything else is the
// firmware's (modes, interrupt masks) and left alone.
std::vector<std::uint32_t> familyTimingMasks(const CanFamily& family);


// The values' timing fields alone: what typed or read-back values hand on,
// so that a mode bit the firmware set (listen-only, loopback, a wake-up
// filter) is never written by what is generated from them.
std::vector<std::uint32_t> familyTimingValues(const CanFamily& family, const std::vector<std::uint32_t>& values);

// The timing the register values program. Bits outside the timing fields
// are ignored. A phase 2 the registers do not program (MCP2515 with BTLMODE
// 0) is max(phase 1, 2 tq), as that manual says.
struct FamilyDecoded {
    std::optional<FamilyTiming> timing;
    FamilyRefusal refusal;
};
FamilyDecoded decodeFamilyRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values);

// The quantum in ns and the rate in kbit/s a timing gives at the clock (Hz).
double familyQuantumNs(const CanFamily& family, const FamilyTiming& timing, double clockHz);
double familyRateKbit(const CanFamily& family, const FamilyTiming& timing, double clockHz);
// The sample point in percent of the bit.
double familySamplePointPercent(const FamilyTiming& timing);

// One row of a family's search: a timing it lists, with the SJW and
// sampling mode it is listed with, its rate (kbit/s), the deviation from
// the wanted rate and its sample point (percent), and whether its
// registers hold it (only a listing beyond them lists one they do not).
struct FamilyRow {
    FamilyTiming timing;
    double rate;
    double error;
    double samplePoint;
    bool encodable = true;
};

// The longest SJW the family allows for the phases: up to the shorter of
// phase 1 and phase 2, below phase 2 where the family asks for that; at
// least 1 tq.
int familyRowSjw(const CanFamily& family, int phase1, int phase2);

// Whether a row of the family samples three times: where the family can,
// the wanted rate is at most kThreeSamplesUpToKbit (on the low-speed buses
// they filter spikes; at higher rates they eat into phase 1) and, where the
// family asks for it, the divider is above 1.
bool familyRowThreeSamples(const CanFamily& family, int divider, double can);

// Every timing the family lists (its listing, else what its registers
// hold) whose bit passes the listing rules (canBitListed), each once, in
// lengths of quanta: by divider, then TSEG1 (propagation, then phase 1,
// where fields hold them apart), then phase 2. Each row takes
// familyRowSjw and three samples where the family has them and the wanted
// rate is at most kThreeSamplesUpToKbit, as the own controller's rows do.
// Rows beyond the registers' ranges are listed only where a listing asks
// for them (encodable false); a row that breaks another of the family's
// rules is not listed.
std::vector<FamilyRow> searchFamily(const CanFamily& family, double fcpu, double can);

// A timing's figures in the own controller's terms, so that one set of
// formulas serves every family: BRP + 1 the quantum in clock periods
// (clockPerQuantum times the divider), PRS + 1, PHS1 + 1 and PHS2 + 1 the
// propagation, phase 1 and phase 2 in quanta; the rate, its error against
// can, the sample point, the reach at the bus's node delay and whether it
// suits the bus at the timing's SJW.
CanCandidate familyFigures(const CanFamily& family, const FamilyTiming& timing, double clockHz, double can,
                           const BusInputs& bus);

// The timing of an own-controller row: the lengths of its register values.
FamilyTiming ownTiming(const CanCandidate& row, int sjw, bool oversampling);
