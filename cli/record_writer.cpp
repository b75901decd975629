#include "record_writer.h"

#include "calc/cell_text.h"
#include "calc/text_format.h"

#include <cmath>
#include <cstdio>
#include <libintl.h>

Cell numberCell(double value, bool integer)
{
    const std::string exact = integer ? std::to_string(static_cast<int>(value)) : exactNumberC(value);
    return {exact, exact, std::isfinite(value) ? exact : "null"};
}

Cell flagCell(bool on)
{
    return {on ? "1" : "0", on ? "1" : "0", on ? "true" : "false"};
}

RecordWriter::RecordWriter(Format format, std::vector<RecordField> fields)
    : format_(format), fields_(std::move(fields))
{
}

void RecordWriter::head()
{
    std::string line;
    if (format_ == Format::Json) {
        line = "[";
    } else {
        for (const RecordField& field : fields_) {
            if (format_ == Format::Text && !field.title)
                continue;
            if (!line.empty())
                line += format_ == Format::Csv ? "," : "\t";
            line += format_ == Format::Csv ? field.key : gettext(field.title);
        }
        line += format_ == Format::Csv ? "\r\n" : "\n";
    }
    std::fputs(line.c_str(), stdout);
}

void RecordWriter::record(const std::vector<Cell>& cells)
{
    if (first_)
        head();
    std::string line;
    if (format_ == Format::Json) {
        line = (first_ ? "\n  " : ",\n  ") + jsonObject(fields_, cells);
    } else {
        const bool csv = format_ == Format::Csv;
        bool any = false;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!csv && !fields_[i].title)
                continue;
            if (any)
                line += csv ? "," : "\t";
            line += csv ? cells[i].csv : cells[i].text;
            any = true;
        }
        line += csv ? "\r\n" : "\n";
    }
    std::fputs(line.c_str(), stdout);
    first_ = false;
}

void RecordWriter::finish(bool lineBreakAfterJson)
{
    if (first_)
        head();
    if (format_ == Format::Json)
        std::fputs(first_ ? (lineBreakAfterJson ? "]\n" : "]") : (lineBreakAfterJson ? "\n]\n" : "\n]"),
                   stdout);
}

std::string RecordWriter::jsonObject(const std::vector<RecordField>& fields,
                                     const std::vector<Cell>& cells)
{
    std::string object = "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        object += std::string(i ? ", \"" : "\"") + fields[i].key + "\": " + cells[i].json;
    return object + "}";
}
