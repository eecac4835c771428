// The main window's text item offered to other programs on the D-Bus session bus: they
// fetch it, are told when it changes, and link to it (the link sets the linked flag of the
// main window; when the last client leaves the bus or unlinks, the flag is cleared).
//
// Bus name "org.quillmar.Quillmar", object "/org/quillmar/Quillmar/List", interface
// "org.quillmar.Quillmar.DataExchange":
//   GetItem() -> s    the current export text (the error LimitsExceeded while it is
//                     longer than one D-Bus message may be; ItemChanged is not sent then)
//   Link()            the caller subscribes; the link ends when it unlinks or leaves
//   Unlink()
//   signal ItemChanged(s), sent after every listing
// A link error (the bus refuses the name or the object) shows "DDE Problem:" and an error
// number: the bus's answer to the name request (3: another program owns the name), or
// the Qt D-Bus error type when the bus reported an error.
//
// The service runs on a connection of its own. A message to it of more than 1 MiB is
// refused unread, which ends that connection; whenever the bus drops the connection, the
// service comes back on a new one with its name, its object and its links, quietly.
#pragma once

#include <QObject>
#include <QString>

class MainWindow;

// Registers the service when a session bus is there; quietly does nothing otherwise.
// Returns false when no bus could be used or the service could not be offered. A
// non-empty busAddress connects to that bus instead of the session bus. A second call
// for the same window and bus keeps the running service. The service belongs to the
// window and ends with it, or with stopDataExchange.
bool startDataExchange(MainWindow* main, const QString& busAddress = QString());
void stopDataExchange(MainWindow* main);
