#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>

// Whether the key event is Ctrl plus the given letter (lower case), with
// no other modifier; Caps Lock does not matter.
inline bool isControlShortcut(const GdkEventKey* event, guint letter)
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    return modifiers == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == letter;
}
