#pragma once

// How every figure is rounded where it is shown, stated once for the
// table, the lines, the refusals and the tool's text and comments (csv and
// json write the exact doubles). A figure a user types back as a bound (a
// tolerance, a reach, every "höchstens") is rounded toward the side that
// keeps it true, a maximum down; any other figure half away from zero
// (81.25 % is "81.3 %"). Both are decided on the exact value: the double's
// own, or the exact fraction a rule gives (can_bus, uart_tolerance).

enum class Rounding { HalfAwayFromZero, Down };

// The decimals of a double in a table cell without decimals of its own,
// as the toolkit shows it ("%f").
constexpr int kCellDecimals = 6;

// The decimals of the figures shown with a fixed number of them.
constexpr int kToleranceDecimals = 2;    // every ± tolerance in percent
constexpr int kReachDecimals = 1;        // a bus length in metres
constexpr int kSamplePointDecimals = 1;  // a sample point in percent
constexpr int kRateErrorDecimals = 2;    // a rate error in percent, in a message
constexpr int kTimeDecimals = 1;         // a time in ns, in a message
constexpr int kQuantaDecimals = 2;       // a time in quanta, in a message

// The double's exact value rounded to that many decimals (0 to 30), as the
// double nearest the decimal it rounds to, which prints as that decimal
// with those decimals. Infinities and NaN stay as they are.
double roundedFigure(double value, int decimals, Rounding rounding);
