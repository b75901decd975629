#include "calc/can/registers.h"

#include "calc/can/controller.h"

#include <utility>

bool canFieldsFit(int prs, int phs1, int phs2)
{
    return prs <= kCanFieldMax && phs1 <= kCanFieldMax && phs2 <= kCanFieldMax;
}

namespace {

constexpr CanRegisterField kFields[] = {kBrpField,  kSjwField,  kPrsField,
                                        kPhs2Field, kPhs1Field, kSmpField};

int& byteOf(CanRegisters& registers, int reg)
{
    return reg == 0 ? registers.canbt1 : reg == 1 ? registers.canbt2 : registers.canbt3;
}

int byteOf(const CanRegisters& registers, int reg)
{
    return reg == 0 ? registers.canbt1 : reg == 1 ? registers.canbt2 : registers.canbt3;
}

} // namespace

int canReservedBits(int reg)
{
    int used = 0;
    for (const CanRegisterField& field : kFields)
        if (field.reg == reg)
            used |= field.mask();
    return 0xFF & ~used;
}

int canFieldValue(const CanRegisters& registers, const CanRegisterField& field)
{
    return byteOf(registers, field.reg) >> field.shift & field.max();
}

std::optional<CanRegisters> encodeCanRegisters(int brp, int prs, int phs1, int phs2,
                                               int sjw, bool oversampling)
{
    if (!canFieldsFit(prs, phs1, phs2))
        return std::nullopt;
    CanRegisters registers{0, 0, 0};
    const std::pair<CanRegisterField, int> values[] = {
        {kBrpField, brp},   {kSjwField, sjw},   {kPrsField, prs},
        {kPhs2Field, phs2}, {kPhs1Field, phs1}, {kSmpField, oversampling ? 1 : 0}};
    for (const auto& [field, value] : values)
        byteOf(registers, field.reg) |= value << field.shift;
    return registers;
}

std::optional<CanRegisters> encodeCanRegisters(const CanCandidate& row, int sjw,
                                               bool oversampling)
{
    return encodeCanRegisters(row.brp, row.prs, row.phs1, row.phs2, sjw, oversampling);
}

CanRegisterFault canRegisterFault(const CanCandidate& row, int sjw, bool oversampling)
{
    // The one fault check over the own controller's description, in its
    // own words.
    switch (familyTimingFault(ownCanFamily(), ownTiming(row, sjw, oversampling)).kind) {
    case FamilyRefusal::Kind::None:
        return CanRegisterFault::None;
    case FamilyRefusal::Kind::ThreeSamplesWithoutPrescaler:
        return CanRegisterFault::OversamplingWithBrp0;
    case FamilyRefusal::Kind::SjwAbovePhase2:
        return CanRegisterFault::SjwLongerThanPhs2;
    default:
        return CanRegisterFault::FieldTooLarge;
    }
}

bool canSettingEncodable(const CanCandidate& row, int sjw, bool oversampling)
{
    return canRegisterFault(row, sjw, oversampling) == CanRegisterFault::None;
}
