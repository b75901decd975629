#pragma once

#include "cli/options.h"

#include "calc/core/cell_text.h"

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

class RecordWriter {
public:
    RecordWriter(Format format, std::vector<RecordField> fields);

    Format format() const { return format_; }

    // A number as the format writes it: as the window shows it in text; in
    // C notation as read back to the same double in csv and json, json
    // writing infinity and NaN as null. Integers as integers.
    std::string number(double value, bool integer, int decimals = kCellDecimals) const;
    // A figure that text shows as the window does, rounded to its side
    // (shown), and csv and json write exactly (value).
    std::string figure(double value, double shown, int decimals) const;
    // "1" and "0", or true and false.
    std::string flag(bool on) const;

    // One record, a cell a field, each as the format writes it; the titles
    // or keys go first.
    void record(const std::vector<std::string>& cells);

    // The end of the records: where json has nothing after the array,
    // a line break after it.
    void finish(bool lineBreakAfterJson = true);

    // The record as one json object, keys in the fields' order.
    static std::string jsonObject(const std::vector<RecordField>& fields,
                                  const std::vector<std::string>& cells);

private:
    void head();

    Format format_;
    std::vector<RecordField> fields_;
    bool first_ = true;
    std::string line_;  // kept between records, so that it keeps its buffer
};
