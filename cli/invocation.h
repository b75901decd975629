#pragma once

// What a command of varnolt-calc is handed: the options as read, in the
// command's terms, and its operands; and what every command shares: the
// exit statuses, the formats, the message lines on stderr.

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/uart/tolerance.h"

#include <optional>
#include <string>
#include <vector>

// The exit statuses.
constexpr int kPrinted = 0, kNoRow = 1, kUsage = 2, kOutputError = 3;

enum class Format { Text, Csv, Json, C, Header };

struct Invocation {
    std::vector<std::string> operands;  // after the command's name
    std::vector<double> numbers;        // the operands that are numbers, in order
    bool best = false;
    Format format = Format::Text;
    // Overrides of every row's own choice.
    std::optional<int> sjw;
    std::optional<bool> oversampling;
    std::string name;  // the header's prefix; empty for the command's own
    BusInputs bus;
    UartFrame frame = defaultUartFrame();
    UartPartner partner = UartPartner::Samples16;
    std::optional<double> partnerAccuracyPercent;  // --partner-accuracy
    std::vector<std::string> nodes;  // network: NAME=TAKT[@CONTROLLER][=V1,V2,...]
    const CanFamily* family = nullptr;  // --controller; none: the own controller, as before families
    std::optional<std::string> canFrame;  // prove: --can-frame ID#DATA
};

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

// The commands, each in its own file.
int runUart(const Invocation& call);
int runCan(const Invocation& call);
int runDecode(const Invocation& call);
int runNetwork(const Invocation& call);
int runControllers(const Invocation& call);
int runProve(const Invocation& call);

// The rate operand and the nodes of network and prove, read; the status of
// a wrong call where one is wrong (its message written), else kPrinted.
struct NetworkNode;
int readNetworkNodes(const Invocation& call, std::vector<NetworkNode>& nodes);

// The families' names, "canbt, sja1000, ...".
std::string familyNames();
