#pragma once

#include <string>

// A cell's text as the result tables show it: "%d" for integers, "%f"
// for doubles, in the current locale.
std::string cellText(double value, bool integer);
