// Texts the system gives by number (button captions, the user's and the system's names)
// with the fallback of the language of the moment, and Qt's own translation kept in step
// with the language. QtCore only, so that the platform's message boxes and the engine
// take them without the window services.
#pragma once

#include <QString>

// Texts of the system's user module by number (84 OK, 85 Cancel, 86 Abort, 88 Ignore:
// Qt's own translated button texts; 282, 286; 514 the user's full name from the password
// database; 515 the host name; 516 the system's name from /etc/os-release; 518 the login
// name, the third licence line of the information box), each with the
// fallback of the language of the moment.
QString userText(int number);
// Font-style names 1284..1287 with their fallbacks.
QString commonDialogText(int number);

// Test hooks: without system texts every number gives its fallback; the system's name
// (516) is read from another file.
void setSystemTextsAvailable(bool available);
void setOsReleasePath(const QString& path); // empty: /etc/os-release, else /usr/lib/os-release

// Installs Qt's own German translation while the language is German (and removes it in
// English), so that Qt's dialogs speak the language of the moment.
void syncQtTranslation();

// The reason a failed system call gave (an errno value), in the language of the moment:
// the reasons a file write or a folder's making meets have a text of their own, any
// other its number with the C library's words.
QString systemErrorText(int error);
