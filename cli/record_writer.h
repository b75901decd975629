#pragma once

#include "invocation.h"

#include <string>
#include <vector>

// Records as varnolt-calc writes them to stdout: text (a line of titles,
// then a line a record, cells apart by tabs), csv (a line of keys, then a
// record a line, RFC 4180's CRLF) or json (an array of objects, one a line).

// One field of the records: its key for csv and json, and its title for
// text (untranslated; none for a field text leaves out).
struct RecordField {
    std::string key;
    const char* title = nullptr;
};

// A cell as each format writes it.
struct Cell {
    std::string text;
    std::string csv;
    std::string json;
};

// A number in C notation as read back to the same double, or an integer;
// json writes infinity and NaN as null.
Cell numberCell(double value, bool integer);
// "1" and "0"; true and false.
Cell flagCell(bool on);

class RecordWriter {
public:
    RecordWriter(Format format, std::vector<RecordField> fields);

    // One record, the fields' cells in order; the titles or keys go first.
    void record(const std::vector<Cell>& cells);

    // The end of the records: where json has nothing after the array,
    // a line break after it.
    void finish(bool lineBreakAfterJson = true);

    // The record as one json object, keys in the fields' order.
    static std::string jsonObject(const std::vector<RecordField>& fields,
                                  const std::vector<Cell>& cells);

private:
    void head();

    Format format_;
    std::vector<RecordField> fields_;
    bool first_ = true;
};
