// Run and Settings of the details window, and the started program's window on closing.
#include "details/ProgramStart.h"

namespace {

// The caption path as one word of a command line, also when a host folder holds blanks.
QString programWord(const QString& path) {
    return path.contains(u' ') && !path.contains(u'"') ? u'"' + path + u'"' : path;
}

} // namespace

TaskWindow runProgram(const QString& path, int index, bool screenSaver) {
    if (index == 0) {
        if (screenSaver) {
            WinExec(programWord(path) + QStringLiteral(" -s"), 1);
            return {};
        }
        WinExec(programWord(path), 1);
        return GetActiveWindow();
    }
    // The classic command also moved the dialog over the details window. Here the dialog
    // maps its window some time after the start, and where it appears is the window
    // manager's choice, so it is left where the desktop puts it.
    if (WinExec(programWord(path) + QStringLiteral(" -c"), 1) > 32) return GetActiveWindow();
    return {};
}

void bringBackStartedProgram(TaskWindow& window) {
    if (IsWindow(window)) SwitchToThisWindow(window, true);
    window = {};
}
