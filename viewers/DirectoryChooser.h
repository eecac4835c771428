// The directory chooser: walks drives and directories, hands the choice back through
// ChosenDirectory and DirectoryChosenMark.
#pragma once

class QWidget;

// Shows the dialog modally; reads and sets ChosenDirectory and DirectoryChosenMark.
void runDirectoryChooser(QWidget* owner);
