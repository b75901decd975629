#pragma once

// Real input through the XTest extension of the X server the tests run on:
// the toolkit gets the events as it gets them from a user.

// Moves the pointer to root-window coordinates.
void movePointer(int x, int y);

// Presses (down) or releases a pointer button.
void pointerButton(unsigned button, bool down);

// Which modifiers to hold for a key stroke.
struct Held {
    bool control = false;
    bool alt = false;
    bool shift = false;
};

// Presses and releases the key that gives the keysym, with the modifiers
// held, and with Shift where the keymap needs it for that keysym; false
// when the keymap has no key for it.
bool strokeKey(unsigned long keysym, Held held = {});
