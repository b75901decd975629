#include "column_extent.h"

#include "calc/core/cell_text.h"

#include <algorithm>
#include <cmath>

void ColumnExtent::add(double value)
{
    if (std::isnan(value)) {
        nan_ = true;
    } else if (std::isinf(value)) {
        (value > 0 ? positiveInfinity_ : negativeInfinity_) = true;
    } else if (!anyFinite_) {
        anyFinite_ = true;
        low_ = high_ = value;
    } else {
        low_ = std::min(low_, value);
        high_ = std::max(high_, value);
    }
}

std::vector<std::string> ColumnExtent::widestCandidates() const
{
    std::vector<std::string> texts;
    if (anyFinite_) {
        texts.push_back(cellText(low_, integers_, decimals_));
        texts.push_back(cellText(high_, integers_, decimals_));
    }
    if (positiveInfinity_)
        texts.push_back(cellText(HUGE_VAL, false, decimals_));
    if (negativeInfinity_)
        texts.push_back(cellText(-HUGE_VAL, false, decimals_));
    if (nan_) {
        texts.push_back(cellText(std::nan(""), false, decimals_));
        texts.push_back(cellText(-std::nan(""), false, decimals_));
    }
    return texts;
}
