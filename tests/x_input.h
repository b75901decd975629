#pragma once

// Real input through the XTest extension of the X server the tests run on:
// the toolkit gets the events as it gets them from a user.

// Moves the pointer to root-window coordinates.
void movePointer(int x, int y);

// Presses (down) or releases a pointer button.
void pointerButton(unsigned button, bool down);

// Presses and releases the key that gives the keysym, with Shift where the
// keymap needs it for that keysym and with Control or Alt held if asked;
// false when the keymap has no key for it.
bool strokeKey(unsigned long keysym, bool control = false, bool alt = false);
