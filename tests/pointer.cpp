#include "pointer.h"

#include <gdk/gdk.h>
// Xlib last: its macros clash with names in the toolkit's C++ headers.
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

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
