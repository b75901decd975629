#pragma once

#include <algorithm>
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
