#pragma once

#include "calc/can/search.h"

#include <optional>

// The CAN bit-timing register bytes for one setting.
struct CanRegisters {
    int canbt1;
    int canbt2;
    int canbt3;
};

// One field of the registers: the register it lies in (0 for CANBT1), its
// lowest bit and its width. Bit 0 is the least significant:
// CANBT1 = BRP << 1                      BRP in bits 6:1
// CANBT2 = SJW << 5 | PRS << 1           SJW in bits 6:5, PRS in bits 3:1
// CANBT3 = PHS2 << 4 | PHS1 << 1 | SMP   PHS2 in bits 6:4, PHS1 in bits 3:1,
//                                        the sampling mode in bit 0
// Every other bit is reserved and 0.
struct CanRegisterField {
    int reg;
    int shift;
    int width;

    constexpr int max() const { return (1 << width) - 1; }
    constexpr int mask() const { return max() << shift; }
};

constexpr CanRegisterField kBrpField{0, 1, 6};
constexpr CanRegisterField kSjwField{1, 5, 2};
constexpr CanRegisterField kPrsField{1, 1, 3};
constexpr CanRegisterField kPhs2Field{2, 4, 3};
constexpr CanRegisterField kPhs1Field{2, 1, 3};
constexpr CanRegisterField kSmpField{2, 0, 1};

// The bits of register reg (0 to 2) that no field holds.
int canReservedBits(int reg);

// The range of the synchronisation jump width's register value.
constexpr int kSjwMin = 0;
constexpr int kSjwMax = kSjwField.max();

// Largest value the three-bit fields PRS, PHS1 and PHS2 can hold.
constexpr int kCanFieldMax = kPrsField.max();
static_assert(kPhs1Field.max() == kCanFieldMax && kPhs2Field.max() == kCanFieldMax);

// Whether PRS, PHS1 and PHS2 each fit their three-bit field.
bool canFieldsFit(int prs, int phs1, int phs2);

// The bytes as the controller reads them, each value in its field.
// Empty when a field value does not fit (canFieldsFit): shifting it in would
// spill into the neighbouring field and program a different bit timing
// than the one asked for.
std::optional<CanRegisters> encodeCanRegisters(int brp, int prs, int phs1, int phs2,
                                               int sjw, bool oversampling);
std::optional<CanRegisters> encodeCanRegisters(const CanCandidate& row, int sjw,
                                               bool oversampling);

// A field's value in the bytes, as the controller reads it.
int canFieldValue(const CanRegisters& registers, const CanRegisterField& field);

// Why a setting's bytes are not for use, checked in this order: a field
// that does not fit; three samples with BRP 0 (the controller samples three
// times only with a prescaler); a jump longer than phase 2, which the
// controller does not allow. The window, the register copies and the
// reading back of bytes all name the first.
enum class CanRegisterFault { None, FieldTooLarge, OversamplingWithBrp0, SjwLongerThanPhs2 };

CanRegisterFault canRegisterFault(const CanCandidate& row, int sjw, bool oversampling);

// Whether the setting with that SJW and sampling mode has bytes to use:
// no fault.
bool canSettingEncodable(const CanCandidate& row, int sjw, bool oversampling);
