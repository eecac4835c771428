// The directory chooser: walks drives and directories and hands the choice back to the
// window that opened it.
#pragma once

#include <QString>

class QWidget;

// What the chooser hands back.
struct DirectoryHandOver {
    // The chosen directory (upper case, no trailing backslash except at a root) when the
    // user confirmed; otherwise the directory it started in.
    QString ChosenDirectory;
    // "f" when the user confirmed with OK or a click on the path label, else empty.
    QString DirectoryChosenMark;
    bool confirmed() const { return DirectoryChosenMark == QLatin1String("f"); }
};

// Shows the dialog modally, starting at startDirectory (the system directory when that
// is empty or missing). The opener acts on the result: the chooser itself changes no
// other window, so that the start dialog can use it for its field without moving the
// main window.
DirectoryHandOver runDirectoryChooser(QWidget* owner, const QString& startDirectory);
