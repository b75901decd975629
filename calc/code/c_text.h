#pragma once

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/can/search.h"
#include "calc/core/text_format.h"
#include "calc/network/fd_plan.h"
#include "calc/network/plan.h"
#include "calc/uart/search.h"
#include "calc/uart/tolerance.h"

#include <optional>
#include <string>

// What goes into firmware: a setting's register values as C statements or
// as a header a build includes, each behind a comment line that says what
// the values are for. The numbers are in C notation whatever the locale;
// the words are German for a build (TextFor::Build), so that a build step
// writes the same bytes on every machine, and the catalogue's for what the
// window copies (TextFor::Copy). No text, translated or not, ends a
// comment early. Nothing is written for a setting that is not for use.

// The comment line of a CAN setting: "/* 16000000 Hz, 500 kbit/s,
// Abtastpunkt 87.5 %, 16 tq, SJW 2 tq, einfach abgetastet */" (on one
// line); where the bus has a length, also ", Bus 40 m, bis 70.0 m bei 150
// ns je Knoten", and where the clocks have an accuracy ", Taktgenauigkeit
// ±0.3 %". A label ("gateway") goes first: "/* gateway: 16000000 Hz, ...".
std::string canSettingComment(double fcpu, const CanRow& row, const BusInputs& bus = {},
                              const std::string& label = "", TextFor use = TextFor::Build);

// A family's register values as C: a comment line for each warning ("/*
// Warnung: ... */", canSettingWarnings or decodeWarningTexts in the same
// use), the setting's comment line (labelled with the family where its
// texts name it: "/* sja1000: 16000000 Hz, ... */"), a comment line for
// each register that leaves bits to the firmware (familyFieldsNotes),
// then familyValuesAsC: "CANBT1 = 0x02;\nCANBT2 = 0x2E;\nCANBT3 = 0x18;\n".
std::string canSettingAsC(const CanFamily& family, const std::vector<std::uint32_t>& values, double fcpu,
                          const CanRow& row, const BusInputs& bus = {}, const std::vector<std::string>& warnings = {},
                          TextFor use = TextFor::Build);

// The same as a header: the comment lines, an include guard
// VARNOLT_PREFIX_H (without a prefix the family's name: VARNOLT_SJA1000_H,
// VARNOLT_CANBT_H), and the values as #defines: where the registers are
// one stem and their number (CANBT1..CANBT3), the prefix in the stem's
// place, "#define PREFIX1_VALUE 0x02" (a prefix ending in a digit joined
// by '_': "CAN2_1_VALUE"); else familyValuesAsDefines. Nothing for a
// prefix that is no C identifier (isCIdentifier).
std::optional<std::string> canSettingAsHeader(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                              double fcpu, const CanRow& row, const std::string& prefix,
                                              const BusInputs& bus = {}, const std::vector<std::string>& warnings = {},
                                              TextFor use = TextFor::Build);

// An FD setting's register values as C: the warning lines, the comment
// line of both phases ("/* m_can: 40000000 Hz, Arbitration 500 kbit/s,
// Abtastpunkt 80.0 %, 80 tq, SJW 16 tq; Daten 2000 kbit/s, Abtastpunkt
// 80.0 %, 20 tq, SJW 4 tq; TDC an, TDCO 16 Taktperioden; Toleranz ±0.78 %,
// Bedingung 2: ... */"), the bit that must select ISO CAN FD
// (canFdIsoText), a note with the mask of every register, then every
// register merged into what it holds: "NBTP = (NBTP & ~0xFFFF7F7FUL) |
// 0x1E003E0FUL;".
std::string canFdSettingAsC(const CanFamily& family, const std::vector<std::uint32_t>& values, double fcpu,
                            const CanRow& arbitration, const CanRow& data, const BusInputs& bus = {},
                            const std::vector<std::string>& warnings = {}, TextFor use = TextFor::Build);

// The same as a header: the comment lines, the guard, and each register's
// value and mask as familyValuesAsDefines. Nothing for a prefix that is no
// C identifier.
std::optional<std::string> canFdSettingAsHeader(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                                double fcpu, const CanRow& arbitration, const CanRow& data,
                                                const std::string& prefix, const BusInputs& bus = {},
                                                const std::vector<std::string>& warnings = {},
                                                TextFor use = TextFor::Build);

// The comment line of a UART setting: "/* 16000000 Hz, 9603.841 bit/s,
// Fehler -0.04 %, 8N1, 49 Abtastungen je Bit, Toleranz ±2.35 % */" (on one
// line), with ", Taktgenauigkeit ±0.5 %" where one is given.
std::string uartSettingComment(double fcpu, const UartCandidate& row, const UartInputs& inputs,
                               TextFor use = TextFor::Build);

// The UART setting as C: the comment line, then "BTR = 49;" and
// "BRR = 33;", each on a line. Nothing for a row that does not suit.
std::optional<std::string> uartSettingAsC(double fcpu, const UartCandidate& row,
                                          const UartInputs& inputs, TextFor use = TextFor::Build);

// The same as a header: the comment line, an include guard
// VARNOLT_PREFIX_H, "#define PREFIX_BTR_VALUE 49" and "#define
// PREFIX_BRR_VALUE 33". Nothing
// for a row that does not suit or a prefix that is no C identifier.
std::optional<std::string> uartSettingAsHeader(double fcpu, const UartCandidate& row,
                                               const UartInputs& inputs, const std::string& prefix,
                                               TextFor use = TextFor::Build);

// A planned node's register values as C, behind a comment line labelled
// with its name (and where the family's texts name it, the family), and
// the notes of canSettingAsC.
std::string plannedNodeAsC(const PlannedNode& node, const NetworkPlan& plan,
                           TextFor use = TextFor::Build);

// Every node of a plan as C, a blank line between two nodes, under a
// comment line for each of the plan's warnings: "/* Warnung: Knoten gw:
// ... */".
std::string networkPlanAsC(const NetworkPlan& plan, TextFor use = TextFor::Build);

// Every node of a CAN FD plan as C and as one header: the plan's warnings,
// then each node's comment lines of both phases (canFdSettingAsC's,
// labelled with its name) and every register with its mask.
std::string fdNetworkPlanAsC(const FdNetworkPlan& plan, TextFor use = TextFor::Build);
std::optional<std::string> fdNetworkPlanAsHeader(const FdNetworkPlan& plan, TextFor use = TextFor::Build);

// A node's name as the prefix of its #defines: upper case, '-' and '.' as
// '_' ("gw-2.a" gives "GW_2_A").
std::string nodeDefinePrefix(const std::string& name);

// Every node of a plan as one header, guard VARNOLT_CAN_NETWORK_H: the plan's
// warnings as comment lines, then each node's comment line and its
// values as familyValuesAsDefines ("#define PREFIX_CANBT1_VALUE 0x02"),
// the prefix nodeDefinePrefix of its name. Nothing where two nodes' prefixes are the same or one is no C
// identifier (networkPrefixClash).
std::optional<std::string> networkPlanAsHeader(const NetworkPlan& plan, TextFor use = TextFor::Build);

// The first node of the names whose prefix is no C identifier or is that
// of a node before it; empty where there is none.
std::optional<std::string> networkPrefixClash(const std::vector<std::string>& names);

// The prefix of the UART header's names where none is given:
// UART_BTR_VALUE. A CAN header's is its registers' stem (CANBT1_VALUE) or
// their names (BTR0_VALUE).
constexpr const char* kUartHeaderPrefix = "UART";

// Whether the text is a C identifier: a letter or '_', then letters,
// digits and '_'.
bool isCIdentifier(const std::string& text);
