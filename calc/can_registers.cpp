#include "can_registers.h"

#include "can_timing.h"
#include "text_format.h"

#include <cstdio>
#include <libintl.h>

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
    if (!canFieldsFit(row.prs, row.phs1, row.phs2))
        return CanRegisterFault::FieldTooLarge;
    if (row.brp == 0 && oversampling)
        return CanRegisterFault::OversamplingWithBrp0;
    if (sjw > row.phs2)
        return CanRegisterFault::SjwLongerThanPhs2;
    return CanRegisterFault::None;
}

std::string canRegisterMessage(CanRegisterFault fault)
{
    switch (fault) {
    case CanRegisterFault::None:
        break;
    case CanRegisterFault::FieldTooLarge:
        return gettext("Fehler: PRS, PHS1 und PHS2 höchstens 7");
    case CanRegisterFault::OversamplingWithBrp0:
        return gettext("Fehler: Oversampling nur bei BRP>0");
    case CanRegisterFault::SjwLongerThanPhs2:
        return gettext("Fehler: SJW länger als PHS2");
    }
    return "";
}

bool canSettingEncodable(const CanCandidate& row, int sjw, bool oversampling)
{
    return canRegisterFault(row, sjw, oversampling) == CanRegisterFault::None;
}

std::string canSettingComment(double fcpu, const CanCandidate& row, int sjw, bool oversampling,
                              const BusInputs& bus)
{
    const char* sampling = oversampling ? gettext("dreifach abgetastet")
                                        : gettext("einfach abgetastet");
    const std::string busLength =
        bus.lengthM ? formatMessage(", Bus %s m, bis %s m bei %s ns je Knoten",
                                    shortDecimalC(*bus.lengthM).c_str(),
                                    shortDecimalC(canMaxBusLength(row, fcpu, bus.nodeDelayNs)).c_str(),
                                    shortDecimalC(bus.nodeDelayNs).c_str())
                    : "";
    return formatMessage("/* %s Hz, %s kbit/s, Abtastpunkt %s %%, %d tq, SJW %d tq, %s%s */",
                         shortDecimalC(fcpu).c_str(), shortDecimalC(row.baud).c_str(),
                         fixedDecimalsC(row.samplePoint, 1).c_str(),
                         canBitQuanta(row.prs, row.phs1, row.phs2), sjw + 1, sampling,
                         busLength.c_str());
}

std::optional<std::string> canSettingAsC(double fcpu, const CanCandidate& row, int sjw,
                                         bool oversampling, const BusInputs& bus)
{
    if (!canSettingEncodable(row, sjw, oversampling))
        return std::nullopt;
    const CanRegisters registers = *encodeCanRegisters(row, sjw, oversampling);
    return canSettingComment(fcpu, row, sjw, oversampling, bus) + "\nCANBT1 = " + toHex(registers.canbt1)
           + ";\nCANBT2 = " + toHex(registers.canbt2) + ";\nCANBT3 = " + toHex(registers.canbt3)
           + ";\n";
}

std::optional<std::string> canSettingAsHeader(double fcpu, const CanCandidate& row, int sjw,
                                              bool oversampling, const std::string& prefix,
                                              const BusInputs& bus)
{
    if (!isCIdentifier(prefix) || !canSettingEncodable(row, sjw, oversampling))
        return std::nullopt;
    const CanRegisters registers = *encodeCanRegisters(row, sjw, oversampling);
    const std::string guard = prefix + "_H";
    std::string text = canSettingComment(fcpu, row, sjw, oversampling, bus) + "\n#ifndef " + guard
                       + "\n#define " + guard + "\n";
    const int bytes[] = {registers.canbt1, registers.canbt2, registers.canbt3};
    for (int i = 0; i < 3; ++i)
        text += "#define " + prefix + std::to_string(i + 1) + "_VALUE " + toHex(bytes[i]) + "\n";
    return text + "#endif\n";
}

bool isCIdentifier(const std::string& text)
{
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (text.empty() || !letter(text[0]))
        return false;
    for (char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

std::string toBin(int value)
{
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 2));
        value /= 2;
    }
    if (digits.size() < 8)
        digits.insert(0, 8 - digits.size(), '0');
    return digits;
}

std::string toHex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}
