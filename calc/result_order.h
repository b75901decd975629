#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Orders result rows by error, ascending, as the toolkit's sort on a
// double column does: numerically and stable, so rows of equal error keep
// the search's loop order. The error is never NaN for rows a search keeps.
template <class Row>
void orderByError(std::vector<Row>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.error < b.error; });
}

// The first row whose error is closest to zero: the row a fresh table
// opens scrolled to. Rows are in any order; none for an empty table.
template <class Row>
std::ptrdiff_t bestRowIndex(const std::vector<Row>& rows)
{
    const auto best = std::min_element(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::fabs(a.error) < std::fabs(b.error);
    });
    return best == rows.end() ? -1 : best - rows.begin();
}
