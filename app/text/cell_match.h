#pragma once

#include <string_view>

// Whether the cell's text starts with the typed text, letters compared
// without regard to case: the tables' type-ahead search. It allocates
// nothing and looks at no more of the cell than the typed text is long,
// so that a search over every row of a large table stays quick.
bool cellTextStartsWith(double value, bool integer, std::string_view typed);
