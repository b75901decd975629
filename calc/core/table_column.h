#pragma once

#include "calc/core/cell_text.h"
#include "calc/core/translated_later.h"

// The columns of a result table as every front end shows them, in
// order: the window's column titles, the keys of the command-line tool's
// csv and json, and how a row gives each value.
template <class Row>
struct TableColumn {
    const char* title;  // untranslated; shown through the message catalogue
    const char* key;
    bool integer;  // shown with "%d", else with decimals ("%f" for 6)
    double (*value)(const Row& row);
    int decimals = kCellDecimals;
    const char* tooltip = nullptr;  // the header's, untranslated; none for nullptr
    // The value as shown where it is a bound rounded to its side
    // (figure_rounding); none: value. csv and json write value.
    double (*shown)(const Row& row) = nullptr;
};

// The column's value as the window and the tool's text show it.
template <class Row>
double shownValue(const TableColumn<Row>& column, const Row& row)
{
    return column.shown ? column.shown(row) : column.value(row);
}

// The error column's title; the window's type-ahead search reads it.
constexpr const char* kErrorTitle = N_("Fehler[%]");
