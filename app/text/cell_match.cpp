#include "cell_match.h"

#include "calc/core/cell_text.h"
#include "calc/core/figure_rounding.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool cellTextStartsWith(double value, bool integer, std::string_view typed)
{
    if (typed.empty())
        return true;
    // The value as the cell rounds it (0 without a sign).
    if (!integer)
        value = roundedFigure(value, kCellDecimals, Rounding::HalfAwayFromZero);
    // A shown number starts with "-" exactly when its sign bit is set, else
    // with a digit, "inf" or "nan": most rows fail here, unformatted.
    const char first = lowerAscii(typed[0]);
    const bool negative = integer ? static_cast<int>(value) < 0 : std::signbit(value);
    if (first == '-' ? !negative : negative || !((first >= '0' && first <= '9') || first == 'i'
                                                 || first == 'n'))
        return false;

    // "%d" and "%f" as the toolkit shows them, in C notation: std::to_chars
    // writes the same digits as printf without its cost for large values.
    char text[400];
    const std::to_chars_result end =
        integer ? std::to_chars(text, text + sizeof text, static_cast<int>(value))
                : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kCellDecimals);
    const std::size_t length = end.ptr - text;
    std::size_t at = 0;
    for (std::size_t i = 0; i < typed.size();) {
        if (at == length)
            return false;
        if (text[at] == '.') {
            // The locale's decimal separator, looked up only when the typed
            // text gets this far.
            const char* point = std::localeconv()->decimal_point;
            const std::size_t size = std::strlen(point);
            if (typed.compare(i, size, point) != 0)
                return false;
            i += size;
            ++at;
            continue;
        }
        if (lowerAscii(text[at++]) != lowerAscii(typed[i++]))
            return false;
    }
    return true;
}
