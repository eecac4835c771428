// Bringing another program's window to the front on the desktop, for SwitchToThisWindow:
// on X11 through the window manager's list of client windows and their _NET_WM_PID, on
// other desktops (Wayland) not at all, since they let no program raise another's window.
#pragma once

#include <QtGlobal>

// Asks the window manager to activate the newest top-level window that belongs to the
// process or to one of its descendants. False when the desktop is no X11 desktop, the
// window manager keeps no client list, or no such window is there.
bool activateProcessWindow(qint64 pid);
