#pragma once

#include <string>

// The decimals of a double as the toolkit shows it ("%f").
constexpr int kCellDecimals = 6;

// A cell's text as the result tables show it: "%d" for integers, "%f" (or
// the given number of decimals) for doubles, in the current locale.
std::string cellText(double value, bool integer, int decimals = kCellDecimals);
