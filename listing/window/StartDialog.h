// The start dialog (pattern and directory, or the loaded modules) and the pattern pop-up
// menus of the main list and of the dialog's free pattern field.
#pragma once

#include <QPoint>
#include <QString>

class MainWindow;
class QLineEdit;

// What the user chose in the dialog last; the next opening starts from it. The main
// window keeps it for the whole run.
struct StartChoices {
    QString readyPattern = QStringLiteral("*.DLL");
    bool freeSource = false;
    QString freePattern;
    int directoryOption = 0; // 0 the system folder, 1 the Windows folder, 2 the typed one
    QString directoryText = QStringLiteral("C:\\");
};

// Shows the dialog modally, starting from choices and leaving the user's in them. Returns "x" (list files:
// the main window's directory and pattern are set), "m" (list loaded modules) or "" (cancel). "Exit!" closes
// the main window and returns "".
QString runStartDialog(MainWindow* main, StartChoices& choices);
// The pattern pop-up of the main list at a global position. A pattern item becomes the
// main window's pattern and asks for a listing; "--->  F5" / "--->  F7" run those commands.
void showListPatternMenu(MainWindow* main, const QPoint& globalPos);
// The pattern pop-up of the start dialog's free field; the choice goes into the field.
void showFieldPatternMenu(QLineEdit* field, const QPoint& globalPos);
