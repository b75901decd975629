#include "x_input.h"

#include <gdk/gdk.h>
// Xlib last: its macros clash with names in the toolkit's C++ headers.
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace {

Display* display()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

} // namespace

void movePointer(int x, int y)
{
    XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
    XSync(display(), False);
}

void pointerButton(unsigned button, bool down)
{
    XTestFakeButtonEvent(display(), button, down ? True : False, CurrentTime);
    XSync(display(), False);
}

namespace {

void fakeKey(KeyCode code, bool down)
{
    XTestFakeKeyEvent(display(), code, down ? True : False, CurrentTime);
}

} // namespace

bool strokeKey(unsigned long keysym, Held modifiers)
{
    const KeyCode code = XKeysymToKeycode(display(), keysym);
    if (code == 0)
        return false;
    int perCode = 0;
    KeySym* symbols = XGetKeyboardMapping(display(), code, 1, &perCode);
    const bool shift = modifiers.shift
                       || (perCode > 1 && symbols[0] != keysym && symbols[1] == keysym);
    XFree(symbols);
    std::vector<KeyCode> held;
    if (modifiers.control)
        held.push_back(XKeysymToKeycode(display(), XK_Control_L));
    if (modifiers.alt)
        held.push_back(XKeysymToKeycode(display(), XK_Alt_L));
    if (shift)
        held.push_back(XKeysymToKeycode(display(), XK_Shift_L));
    for (KeyCode modifier : held)
        fakeKey(modifier, true);
    fakeKey(code, true);
    fakeKey(code, false);
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
        fakeKey(*modifier, false);
    XSync(display(), False);
    return true;
}
