#pragma once

// The real pointer of the X server the tests run on, moved and clicked
// through the XTest extension: the toolkit gets the events as it gets
// them from a user.

// Moves the pointer to root-window coordinates.
void movePointer(int x, int y);

// Presses (down) or releases a pointer button.
void pointerButton(unsigned button, bool down);
