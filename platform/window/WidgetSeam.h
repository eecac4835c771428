// The seam of the windows: Qt message boxes with the Windows buttons, icons and default
// button, the desktop's bell, Qt's file dialogs and detached program starts.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

#include <vector>

// Installs the widget seam for the rest of the run (needs a QApplication).
void installWidgetSeam();

// The width a message box needs to show its whole title: the title in bold, as window
// managers draw it, with room for the title bar's icon and buttons.
int messageBoxWidthForTitle(const QWidget& box, const QString& title);

// One filter of a "|"-separated Windows filter ("Text (*.TXT)|*.txt|All (*.*)|*.*"): the
// description as written (the patterns added in parentheses when it has none of its
// own) and the patterns that match, without regard to case, with "*.*" as "*".
struct WindowsFileFilter {
    QString shown;
    QStringList patterns;
};
std::vector<WindowsFileFilter> windowsFileFilters(const QString& windowsFilter);
// The shown texts of windowsFileFilters, as Qt's name filters.
QStringList qtNameFilters(const QString& windowsFilter);
