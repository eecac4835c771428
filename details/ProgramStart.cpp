// Run and Settings of the details window, and the started program's window on closing.
#include "details/ProgramStart.h"

TaskWindow runProgram(const QString& path, int index, bool screenSaver) {
    // The caption path is the program word as it stands, whatever blanks or quotes it
    // holds; the switches are arguments of their own.
    if (index == 0) {
        if (screenSaver) {
            startFileProgram(path, {QStringLiteral("-s")});
            return {};
        }
        startFileProgram(path, {});
        return GetActiveWindow();
    }
    // The classic command also moved the dialog over the details window. Here the dialog
    // maps its window some time after the start, and where it appears is the window
    // manager's choice, so it is left where the desktop puts it.
    if (startFileProgram(path, {QStringLiteral("-c")}) > 32) return GetActiveWindow();
    return {};
}

void bringBackStartedProgram(TaskWindow& window) {
    if (IsWindow(window)) SwitchToThisWindow(window, true);
    window = {};
}
