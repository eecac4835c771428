// The seam of the windows: Qt message boxes with the Windows buttons, icons and default
// button, the desktop's bell, Qt's file dialogs and detached program starts.
#pragma once

#include <QString>
#include <QStringList>

// Installs the widget seam for the rest of the run (needs a QApplication).
void installWidgetSeam();

// A "|"-separated Windows filter ("Text (*.TXT)|*.txt|All (*.*)|*.*") as Qt's name
// filters ("Text (*.txt)", "All (*)"); patterns lower-cased, "*.*" as "*", ";" as blanks.
QStringList qtNameFilters(const QString& windowsFilter);
