#pragma once

#include "calc/can/controller.h"
#include "calc/can/fd.h"
#include "calc/core/text_format.h"

#include <cstdint>
#include <string>
#include <vector>

// What the window and varnolt-calc say of a CAN FD setting.

// The condition of canFdTolerance that binds, named by what it protects:
// "Bedingung 2: Bit nach dem Fehlerflag".
std::string canFdConditionText(int condition, TextFor use = TextFor::Message);

// The tolerance of an FD pair as shown: the five conditions' least,
// exactly, rounded down to decimals.
double shownCanFdTolerance(const CanTiming& arbitration, const CanTiming& data, int decimals = kToleranceDecimals);

// "TDC an, TDCO 16 Taktperioden" or "TDC aus".
std::string canTdcText(const CanTdc& tdc, TextFor use = TextFor::Message);

// The line under an FD setting: every register value, both SJWs and the
// compensation: "NBTP 0x1E003E0F · DBTP 0x00800E33 · TDCR 0x00001000 ·
// SJW 16 tq / 4 tq · TDC an, TDCO 16 Taktperioden".
std::string canFdSettingLine(const CanFamily& family, const std::vector<std::uint32_t>& values,
                             const CanFdTiming& timing);

// The timing lines of an FD setting: "Arbitration: " with the classic
// lines of its arbitration row, "Daten: 2000 kbit/s, Abtastpunkt 80.0 %,
// 20 tq" and "CAN-FD-Toleranz ±0.78 % (Bedingung 2: ...)".
std::string canFdTimingText(const CanRow& arbitration, const CanRow& data, double fcpu, const BusInputs& bus);

// "ISO CAN FD: CCCR.NISO = 0 muss ISO wählen; ein Knoten im anderen
// Modus zerstört jeden FD-Rahmen": the firmware's bit the setting needs.
std::string canFdIsoText(const CanFamily& family, TextFor use = TextFor::Message);

// Why the node delay leaves a data timing unusable (DataDelayFault).
std::string dataDelayFaultText(DataDelayFault fault, TextFor use = TextFor::Message);

// Why the asymmetry leaves a data timing unusable (AsymmetryFault), with
// the figures taken.
std::string canAsymmetryFaultText(AsymmetryFault fault, const CanAsymmetry& asymmetry,
                                  TextFor use = TextFor::Message);

// Why an FD table gives no pair: no data row is listed; none the node
// delay leaves usable (with the first row's reason); none inside the data
// window; no arbitration row to take; no pair whose tolerance takes the
// errors and the accuracy.
std::string canFdNoPairText(const CanFamily& family, const CanFdTable& table, double fcpu, double can,
                            const BusInputs& bus, const CanFdInputs& fd);

// What a setting handed out says of itself: the pair's larger |rate
// error| plus the accuracy beyond its tolerance, an arbitration
// propagation segment that covers no bus.
std::vector<std::string> canFdSettingWarnings(const CanRow& arbitration, const CanRow& data, double fcpu, double can,
                                              const BusInputs& bus, const CanFdInputs& fd,
                                              TextFor use = TextFor::Message);
