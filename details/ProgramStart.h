// The details window's "&Run" and "S&ettings": a program or screen saver started through
// startFileProgram (a Windows program under wine, a document through the desktop, never a
// program of the host), and the started program's window that the details window brings
// back when it closes. Standard library and QtCore only.
#pragma once

#include "platform/Programs.h"

#include <QString>

// index 0 "&Run": a screen saver (screenSaver: the settings button shows) starts with the
// argument "-s", any other program without arguments and is remembered; index 1
// "S&ettings": the screen saver's configuration dialog ("-c"), remembered when it started.
// path is the program itself, never split into words. Returns the window
// to remember (null when none); a failed start is not reported.
TaskWindow runProgram(const QString& path, int index, bool screenSaver);
// When the details window closes: a remembered program whose window still exists comes
// back to the front; the window is forgotten either way.
void bringBackStartedProgram(TaskWindow& window);
