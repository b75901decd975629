#pragma once

#include <string>

// The SJW the spin button stands for. While the user types, the toolkit
// updates the spin button's value only when the entry is activated or left,
// so its text is read first: an integer there is what the value is about to
// become (clamped to 0..3 as the spin button clamps it). Text that is not an
// integer yet ("", "-") leaves the current value.
int sjwFromSpinText(const std::string& text, int currentValue);
