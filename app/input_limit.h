#pragma once

// The longest text an input of the window takes: more than any number,
// node name or byte list needs. The toolkit lays out an entry's whole text
// on every key, so a longer paste is cut, as at the toolkit's own maximum.
constexpr int kInputTextMax = 64;

// The proof's frame: the longest FD frame, "0x7FF##3" and 64 bytes.
constexpr int kFrameTextMax = 8 + 2 * 64;

// The characters an input shows at the least, however long its label.
constexpr int kInputCharsShown = 8;

// The characters an accuracy's input beside a combo shows at the least:
// "0,01".
constexpr int kAccuracyCharsShown = 4;
