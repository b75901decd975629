#include "text_format.h"

#include <charconv>
#include <clocale>

std::string fixedDecimalsC(double value, int decimals)
{
    char text[400];  // the largest double has 309 integer digits
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

std::string shortDecimalC(double value)
{
    std::string text = fixedDecimalsC(value, 3);
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    std::size_t end = text.size();
    while (text[end - 1] == '0')
        --end;
    if (end == point + 1)
        end = point;
    text.erase(end);
    return text;
}

std::string shortDecimal(double value)
{
    std::string text = shortDecimalC(value);
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, std::localeconv()->decimal_point);
    return text;
}
