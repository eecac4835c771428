// The details window's commands that start programs: "&Run" and "S&ettings", and
// "Show &Group-Data..." with the group viewer from which items start.
#include "details/ProgramStart.h"
#include "details/window/DetailsWindow.h"
#include "viewers/window/GroupViewer.h"

#include <QPushButton>

void DetailsWindow::runThisProgram(int index) {
    const TaskWindow started = runProgram(path(), index, settings_->isVisible());
    if (!started.isNull()) startedWindow_ = started;
}

void DetailsWindow::showThisGroup() {
    showGroupData(this, path());
}
