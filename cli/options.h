#pragma once

// The long options of varnolt-calc, each declared once: its name, its
// value's name, its help and how its value is read. Every command lists
// the options it takes and reads their values into a struct of its own
// through the readers below; the usage text lists them all in this order.

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/uart/tolerance.h"

#include <optional>
#include <string>
#include <vector>

enum class Format { Text, Csv, Json, C, Header };

struct Command;

struct OptionDecl {
    const char* name;
    const char* value;  // the value's name in the usage text; none for a flag
    const char* help;   // untranslated
    bool repeatable;    // given once for each of several values
    // Why a value is none the option takes; none where it is one (or the
    // option takes any).
    std::optional<std::string> (*check)(const std::string& value);
    // The help with its figures, for the command (none: all of them); none:
    // help as it is.
    std::string (*helpText)(const OptionDecl& option, const Command* command);
};

extern const OptionDecl kBestOption, kFormatOption, kNameOption, kFrameOption, kPartnerOption,
    kPartnerAccuracyOption, kSjwOption, kOversamplingOption, kNoOversamplingOption, kBusLengthOption,
    kNodeDelayOption, kClockAccuracyOption, kSamplePointOption, kDataRateOption, kDataSamplePointOption, kAsymmetryOption,
    kControllerOption, kNodeOption, kCanFrameOption,
    kHelpOption, kVersionOption;

// Every option, in the order the usage text lists them.
const std::vector<const OptionDecl*>& allOptions();

// An option as given, with its value ("" for a flag).
struct GivenOption {
    const OptionDecl* option;
    std::string value;
};

// What a command is handed: its operands (after its name), those that are
// numbers read, and the options as given, each value checked.
struct Call {
    std::vector<std::string> operands;
    std::vector<double> numbers;
    std::vector<GivenOption> options;

    // The value given last of any of the options; none where none is given.
    const GivenOption* last(std::initializer_list<const OptionDecl*> of) const;
    // Every value given of the option, in order.
    std::vector<std::string> all(const OptionDecl& option) const;
};

// The readers of the options' values, each the option's default where it
// is not given.
bool bestOf(const Call& call);
Format formatOf(const Call& call);
std::string nameOf(const Call& call);  // the header's prefix; empty for the command's own
BusInputs busOf(const Call& call);     // --bus-length, --node-delay, --clock-accuracy, --sample-point
UartFrame frameOf(const Call& call);
UartPartner partnerOf(const Call& call);
std::optional<double> partnerAccuracyOf(const Call& call);
// The SJW register value and sampling mode prescribed for every row; none
// where the rows keep their own.
std::optional<int> sjwOf(const Call& call);
std::optional<bool> oversamplingOf(const Call& call);
// The data phase's rate (kbit/s) and sample point of a CAN FD setting;
// none where not given.
std::optional<double> dataRateOf(const Call& call);
std::optional<SamplePointRule> dataSamplePointOf(const Call& call);
std::optional<double> asymmetryOf(const Call& call);  // the receivers' bit asymmetry, ns
const CanFamily* familyOf(const Call& call);  // --controller; none: the own controller
std::vector<std::string> nodesOf(const Call& call);  // NAME=TAKT[@CONTROLLER][=V1,V2,...]
std::optional<std::string> canFrameOf(const Call& call);

// "text", "csv", ...: the name --format takes for the format.
const char* formatName(Format format);
