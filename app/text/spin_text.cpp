#include "spin_text.h"

#include "calc/can/controller.h"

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
    const LengthRange values = familySjwValues(ownCanFamily());
    return static_cast<int>(value < values.min ? values.min : value > values.max ? values.max : value);
}
