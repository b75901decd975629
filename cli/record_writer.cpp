#include "record_writer.h"

#include "calc/core/text_format.h"

#include <cmath>
#include <cstdio>

RecordWriter::RecordWriter(Format format, std::vector<RecordField> fields)
    : format_(format), fields_(std::move(fields))
{
}

std::string RecordWriter::number(double value, bool integer, int decimals) const
{
    if (format_ == Format::Text)
        return cellText(value, integer, decimals);
    if (integer)
        return std::to_string(static_cast<int>(value));
    return format_ == Format::Json && !std::isfinite(value) ? "null" : exactNumberC(value);
}

std::string RecordWriter::figure(double value, double shown, int decimals) const
{
    return number(format_ == Format::Text ? shown : value, false, decimals);
}

std::string RecordWriter::flag(bool on) const
{
    if (format_ == Format::Json)
        return on ? "true" : "false";
    return on ? "1" : "0";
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
            line += format_ == Format::Csv ? field.key : translated(field.title);
        }
        line += format_ == Format::Csv ? "\r\n" : "\n";
    }
    std::fputs(line.c_str(), stdout);
}

void RecordWriter::record(const std::vector<std::string>& cells)
{
    if (first_)
        head();
    line_.clear();
    if (format_ == Format::Json) {
        line_ = (first_ ? "\n  " : ",\n  ") + jsonObject(fields_, cells);
    } else {
        const bool csv = format_ == Format::Csv;
        bool any = false;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!csv && !fields_[i].title)
                continue;
            if (any)
                line_ += csv ? ',' : '\t';
            line_ += cells[i];
            any = true;
        }
        line_ += csv ? "\r\n" : "\n";
    }
    std::fputs(line_.c_str(), stdout);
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
                                     const std::vector<std::string>& cells)
{
    std::string object = "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        object += std::string(i ? ", \"" : "\"") + fields[i].key + "\": " + cells[i];
    return object + "}";
}
