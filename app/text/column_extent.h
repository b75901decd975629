#pragma once

#include <string>
#include <vector>

// The result tables show numbers as the toolkit turns them into text:
// integers with "%d", doubles with "%f", in the current locale. A column
// only needs to be as wide as its widest text, and for a given sign the
// longest text belongs to the largest magnitude; so a column's extremes
// name the few texts among which the widest one lies.
class ColumnExtent {
public:
    explicit ColumnExtent(bool integers, int decimals = 6) : integers_(integers), decimals_(decimals)
    {
    }

    void add(double value);

    // The texts of the column's extremes (and of any infinity or NaN it
    // holds), as the table shows them; empty for an empty column.
    std::vector<std::string> widestCandidates() const;

private:
    bool integers_;
    int decimals_;
    bool anyFinite_ = false;
    double low_ = 0;
    double high_ = 0;
    bool positiveInfinity_ = false;
    bool negativeInfinity_ = false;
    bool nan_ = false;
};

