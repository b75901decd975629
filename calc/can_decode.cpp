#include "can_decode.h"

#include "can_bus.h"
#include "can_registers.h"
#include "can_timing.h"
#include "text_format.h"

#include <algorithm>
#include <libintl.h>

std::optional<int> parseRegisterByte(const std::string& text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
    }
    return value;
}

std::optional<std::array<int, 3>> parseRegisterBytes(const std::string& text)
{
    std::array<int, 3> bytes{};
    std::size_t count = 0, at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" ,", at);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(text.find_first_of(" ,", start), text.size());
        const std::optional<int> byte = parseRegisterByte(text.substr(start, end - start));
        if (!byte || count == 3)
            return std::nullopt;
        bytes[count++] = *byte;
        at = end;
    }
    if (count != 3)
        return std::nullopt;
    return bytes;
}

Decoded decodeCanRegisters(int canbt1, int canbt2, int canbt3, double fcpu, double nodeDelayNs)
{
    Decoded decoded;
    for (int byte : {canbt1, canbt2, canbt3})
        if (byte < 0 || byte > 255) {
            decoded.refusal = formatMessage("%d ist kein Byte", byte);
            return decoded;
        }
    const struct {
        const char* name;
        int value, reserved;
    } registers[] = {{"CANBT1", canbt1, 0x81}, {"CANBT2", canbt2, 0x91}, {"CANBT3", canbt3, 0x80}};
    for (const auto& r : registers)
        if (r.value & r.reserved) {
            decoded.refusal =
                formatMessage("%s: reservierte Bits gesetzt (%s)", r.name, toHex(r.value & r.reserved).c_str());
            return decoded;
        }
    DecodedSetting setting{};
    CanCandidate& row = setting.row;
    row.brp = canbt1 >> 1 & 0x3F;
    setting.sjw = canbt2 >> 5 & 3;
    row.prs = canbt2 >> 1 & 7;
    row.phs2 = canbt3 >> 4 & 7;
    row.phs1 = canbt3 >> 1 & 7;
    setting.oversampling = canbt3 & 1;
    if (setting.sjw > row.phs2) {
        decoded.refusal = gettext("Fehler: SJW länger als PHS2");
        return decoded;
    }
    if (setting.oversampling && row.brp == 0) {
        decoded.refusal = gettext("Fehler: Oversampling nur bei BRP>0");
        return decoded;
    }
    const int quanta = canBitQuanta(row.prs, row.phs1, row.phs2);
    row.baud = fcpu / ((row.brp + 1) * quanta * 1000);
    row.error = 0;
    row.samplePoint = canSamplePoint(row.prs, row.phs1, row.phs2);
    row.maxBusLength = canMaxBusLength(row, fcpu, nodeDelayNs);
    if (row.prs == 0 || row.phs1 == 0 || row.phs2 == 0)
        setting.warnings.push_back(
            gettext("PRS, PHS1 oder PHS2 ist 0: die Suche listet das nicht (PHS2 0 lässt "
                    "nur ein Zeitquantum nach dem Abtastpunkt)"));
    if (row.phs2 > row.phs1)
        setting.warnings.push_back(gettext("PHS2 größer als PHS1: CAN rät davon ab"));
    if (setting.sjw > row.phs1)
        setting.warnings.push_back(gettext("SJW länger als PHS1: CAN rät davon ab"));
    decoded.setting = setting;
    return decoded;
}
