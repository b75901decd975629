#include "can_registers.h"

#include "can_timing.h"
#include "text_format.h"

#include <cstdio>
#include <libintl.h>

bool canFieldsFit(int prs, int phs1, int phs2)
{
    return prs <= kCanFieldMax && phs1 <= kCanFieldMax && phs2 <= kCanFieldMax;
}

std::optional<CanRegisters> encodeCanRegisters(int brp, int prs, int phs1, int phs2,
                                               int sjw, bool oversampling)
{
    if (!canFieldsFit(prs, phs1, phs2))
        return std::nullopt;
    const int smp = oversampling ? 1 : 0;
    return CanRegisters{brp << 1, (sjw << 5) | (prs << 1), (phs2 << 4) | (phs1 << 1) | smp};
}

std::optional<CanRegisters> encodeCanRegisters(const CanCandidate& row, int sjw,
                                               bool oversampling)
{
    return encodeCanRegisters(row.brp, row.prs, row.phs1, row.phs2, sjw, oversampling);
}

std::string canRegisterMessage(const std::optional<CanRegisters>& registers,
                               bool oversampling)
{
    if (!registers)
        return gettext("Fehler: PRS, PHS1 und PHS2 höchstens 7");
    if (registers->canbt1 == 0 && oversampling)
        return gettext("Fehler: Oversampling nur bei BRP>0");
    return "";
}

std::optional<std::string> canSettingAsC(double fcpu, const CanCandidate& row, int sjw,
                                         bool oversampling)
{
    const std::optional<CanRegisters> registers =
        encodeCanRegisters(row, sjw, oversampling);
    if (!canRegisterMessage(registers, oversampling).empty())
        return std::nullopt;
    const char* sampling = oversampling ? gettext("dreifach abgetastet")
                                        : gettext("einfach abgetastet");
    return formatText(gettext("/* %s Hz, %s kbit/s, Abtastpunkt %s %%, %d tq, SJW %d tq, %s */"),
                      shortDecimalC(fcpu).c_str(), shortDecimalC(row.baud).c_str(),
                      fixedDecimalsC(row.samplePoint, 1).c_str(),
                      canBitQuanta(row.prs, row.phs1, row.phs2), sjw + 1, sampling)
           + "\nCANBT1 = " + toHex(registers->canbt1) + ";\nCANBT2 = " + toHex(registers->canbt2)
           + ";\nCANBT3 = " + toHex(registers->canbt3) + ";\n";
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

int sjwFromSpinText(const std::string& text, int currentValue)
{
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos == text.size())
        return currentValue;
    long value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return currentValue;
        if (value < 1000)
            value = value * 10 + (text[pos] - '0');
    }
    if (negative)
        value = -value;
    return static_cast<int>(value < kSjwMin ? kSjwMin : value > kSjwMax ? kSjwMax : value);
}
