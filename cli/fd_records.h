#pragma once

// The records of a CAN FD setting, one key list for can and decode: a row
// of either phase (beside the other phase's chosen row), or the pair as
// one record, the arbitration phase in the generic keys and the data phase
// in data_ keys.

#include "cli/options.h"
#include "cli/record_writer.h"

#include "calc/can/controller.h"
#include "calc/can/search.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A row's keys with their text titles (none: text leaves it out).
extern const std::vector<std::pair<const char*, const char*>> kFdRowFields;

// The pair record's keys.
extern const std::vector<const char*> kFdPairKeys;

struct FdRecords {
    const CanFamily& family;
    double fcpu;
    std::optional<double> can, dataRate;  // none for values read back: no error to give
    const BusInputs& bus;
    Format format;
    const CanRow* chosen[2];  // each phase's chosen row, none where there is none

    // The cell of the key for a row of the phase, with the other phase's
    // row (none: no pair, no pair figures).
    std::string cell(const RecordWriter& writer, const std::string& key, CanPhase phase, const CanRow& row,
                     const CanRow* other) const;
    // The pair as one record on stdout.
    void writePair(const CanRow& arbitration, const CanRow& data) const;
};
