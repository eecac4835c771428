// The directory chooser: walks drives and directories, hands the choice back through
// ChosenDirectory and DirectoryChosenMark.
#pragma once

class QWidget;

// Shows the dialog modally, starting at ChosenDirectory (the system directory when that is
// empty or missing). Afterwards DirectoryChosenMark is "f" and ChosenDirectory the chosen
// directory (upper case, no trailing backslash except at a root) when the user confirmed;
// otherwise the mark is empty and ChosenDirectory the directory it started in. The opener acts on the result:
// the chooser itself changes no other window, so that the start dialog can use it for its
// field without moving the main window.
void runDirectoryChooser(QWidget* owner);
