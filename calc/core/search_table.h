#pragma once

#include <cstddef>
#include <vector>

// A search's rows as every front end lists them: in error order, ties in
// search order; and the row a table opens on, -1 for none.
template <class Row>
struct SearchTable {
    std::vector<Row> rows;
    std::ptrdiff_t opening;
};
