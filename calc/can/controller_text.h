#pragma once

#include "calc/can/controller.h"
#include "calc/core/text_format.h"

#include <cstdint>
#include <string>
#include <vector>

// What the window and varnolt-calc say of another family's registers.

// A register's value in hexadecimal with as many digits as the register
// is wide: "0x1C", "0x1600", "0x001C0005".
std::string familyValueHex(const CanFamily& family, int reg, std::uint32_t value);

// Register values of a family are those of its arbitration phase (a
// classic setting) or of every register of its FD setting; the texts take
// them by their place among familyFdRegisters.

// The values by their registers' names: "BTR0 0x00 · BTR1 0x1C" (apart by
// between, " · " unless told, name and value by " "), or for csv and json
// "BTR0=0x00 BTR1=0x1C".
std::string familyRegistersText(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                const char* between = " · ");
std::string familyRegistersKey(const CanFamily& family, const std::vector<std::uint32_t>& values);

// The registers and their widths: "BTR0 (8 Bit), BTR1 (8 Bit)"; with fd,
// every register of an FD setting.
std::string familyRegisterListText(const CanFamily& family, bool fd = false);

// "Werte erwartet für BTR0 (8 Bit), BTR1 (8 Bit)": what a node of the
// family takes as fixed values; for the own controller "Drei Bytes von 0
// bis 255 erwartet, z. B. 0x02 0x28 0x1E".
std::string familyValuesExpectedText(const CanFamily& family);

// Why the family's registers do not take the values or timing.
std::string familyRefusalText(const CanFamily& family, const CanRefusal& refusal);

// Whether the register's timing fields leave bits to the firmware: bits
// no field holds, where the family does not reserve them as 0.
bool familyLeavesBits(const CanFamily& family, int reg);

// The notes above generated values, one a register that keeps bits for the
// firmware: "CTRL1: nur die Bit-Timing-Felder (Maske 0xFFFF0087); die
// übrigen Bits gehören der Firmware".
std::vector<std::string> familyFieldsNotes(const CanFamily& family, TextFor use, bool fd = false);

// The values' timing fields as C statements: "BTR0 = 0x00;" a register; a
// register that leaves bits to the firmware merged into what it holds,
// whatever its width: "CNF3 = (CNF3 & ~0x07u) | 0x01u;",
// "CTRL1 = (CTRL1 & ~0xFFFF0087UL) | 0x02310005UL;".
std::string familyValuesAsC(const CanFamily& family, const std::vector<std::uint32_t>& values);

// The values' timing fields as #defines: "#define PREFIX_BTR0_VALUE 0x00"
// (without a prefix "BTR0_VALUE"), a 32-bit value with UL and, for a
// register that leaves bits to the firmware, its mask beside it:
// "#define PREFIX_CNF3_TIMING_MASK 0x07u", "... 0xFFFF0087UL".
std::string familyValuesAsDefines(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                  const std::string& prefix);

// "Vorteiler 1, Prop 11 tq, Phase 1 2 tq, Phase 2 2 tq, SJW 1 tq, einfach
// abgetastet": a timing in lengths.
std::string familyTimingText(const CanFamily& family, const CanTiming& timing);

// The family's clock as its manual names it, through the catalogue.
std::string familyClockText(const CanFamily& family);

// Which clock a node of the family is typed with, and what its quantum
// counts: "sja1000: der Oszillator am XTAL1, nicht CLKOUT; ein Zeitquantum
// sind 2 × Vorteiler Perioden".
std::string familyClockNote(const CanFamily& family);
