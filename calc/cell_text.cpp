#include "cell_text.h"

#include <cmath>
#include <cstdio>

namespace {

std::string shown(double value, bool integer)
{
    char text[400];  // "%f" of the largest double has 309 integer digits
    if (integer)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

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
        texts.push_back(shown(low_, integers_));
        texts.push_back(shown(high_, integers_));
    }
    if (positiveInfinity_)
        texts.push_back(shown(HUGE_VAL, false));
    if (negativeInfinity_)
        texts.push_back(shown(-HUGE_VAL, false));
    if (nan_) {
        texts.push_back(shown(std::nan(""), false));
        texts.push_back(shown(-std::nan(""), false));
    }
    return texts;
}

std::vector<ColumnExtent> columnExtents(const std::vector<UartCandidate>& rows)
{
    std::vector<ColumnExtent> extents{ColumnExtent(true), ColumnExtent(true), ColumnExtent(false),
                                      ColumnExtent(false)};
    for (const UartCandidate& row : rows) {
        extents[0].add(row.btr);
        extents[1].add(row.brr);
        extents[2].add(row.baud);
        extents[3].add(row.error);
    }
    return extents;
}

std::vector<ColumnExtent> columnExtents(const std::vector<CanCandidate>& rows)
{
    std::vector<ColumnExtent> extents{ColumnExtent(true),  ColumnExtent(true),
                                      ColumnExtent(true),  ColumnExtent(true),
                                      ColumnExtent(false), ColumnExtent(false),
                                      ColumnExtent(false)};
    for (const CanCandidate& row : rows) {
        extents[0].add(row.brp);
        extents[1].add(row.prs);
        extents[2].add(row.phs1);
        extents[3].add(row.phs2);
        extents[4].add(row.baud);
        extents[5].add(row.error);
        extents[6].add(row.samplePoint);
    }
    return extents;
}
