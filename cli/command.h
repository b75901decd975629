#pragma once

// The commands of varnolt-calc and what they share: the exit statuses,
// the message lines on stderr, the readings of operands every command
// makes alike.

#include "cli/options.h"

#include <optional>
#include <string>
#include <vector>

// The exit statuses.
constexpr int kPrinted = 0, kNoRow = 1, kUsage = 2, kOutputError = 3;

struct Operand {
    const char* name;  // untranslated
    bool number;       // read in C notation into Call::numbers
};

// A command as the table in main.cpp declares it: its operands, the
// options it takes and the formats it writes. The usage text, each
// command's help and the refusal of an option a command does not take
// follow from it.
struct Command {
    const char* name;
    std::vector<Operand> operands;
    const char* summary;  // untranslated
    std::vector<const OptionDecl*> options;
    std::vector<Format> formats;
    int (*run)(const Call& call);
    std::vector<const OptionDecl*> required = {};  // of the options, those that must be given
    const char* headerPrefix = nullptr;  // --name's default; none where it takes no --name
    // After the first operand, one value a register of --controller's
    // family (the own controller's: the operands listed).
    bool registerOperands = false;
};

// The commands, in the order the usage text lists them.
const std::vector<Command>& commands();

// The commands, each in its own file in commands/, each reading its
// options into a struct of its own.
int runUart(const Call& call);
int runCan(const Call& call);
int runDecode(const Call& call);
int runNetwork(const Call& call);
int runControllers(const Call& call);
int runProve(const Call& call);

// A line "varnolt-calc: TEXT" on stderr.
void printMessage(const std::string& text);

// That line, and the status of a wrong call.
int usageError(const std::string& message);

// An argument as a message shows it: at most 40 characters, control
// characters and bytes that are no UTF-8 as \xNN.
std::string shownArgument(const std::string& text);

// Why an argument is no number in C notation, naming it as what, with its
// C form where it is a number in the locale's notation.
std::string notACNumber(const std::string& what, const std::string& argument);

// Why an argument is no number the tool reads, naming it as what: a number
// in C notation, white space around it aside, but not digits after a
// leading 0, which C reads in octal (leadingZeroText; byte names the hex
// reading too). None where it is one.
std::optional<std::string> cNumberFault(const std::string& what, const std::string& argument, bool byte = false);

// Why a clock operand is none a setting is handed out for (handableClock):
// "TAKT "0.5" ist kein Takt ab 1 Hz".
std::string clockFault(const std::string& argument);

// Why a rate operand is no positive number: "KBIT "-500" ist keine Zahl
// über 0".
std::string rateFault(const char* operand, const std::string& argument);


// The nodes of network and prove as given (nodesOf), for the rate operand
// (its text rateText, its value can) and the format: the status of a
// wrong call where one is wrong (its message written), else kPrinted.
struct NetworkNode;
int readNetworkNodes(const std::vector<std::string>& given, const std::string& rateText, double can, Format format,
                     std::vector<NetworkNode>& nodes);

// The families' names, "canbt, sja1000, ...": of those which takes where
// it is given.
std::string familyNames(bool (*which)(const CanFamily& family) = nullptr);
