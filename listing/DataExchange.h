// The main window's text item offered to other programs on the D-Bus session bus: they
// fetch it, are told when it changes, and link to it (the link sets the linked flag of the
// main window; when the last client leaves the bus or unlinks, the flag is cleared).
#pragma once

#include <QObject>
#include <QString>

class MainWindow;

// Registers the service when a session bus is there; quietly does nothing otherwise.
// Returns false when no bus could be used.
bool startDataExchange(MainWindow* main);
void stopDataExchange();
