// The services every window shares: texts by number with their fallbacks, the alert
// beep, the drive message, the steps each dialog runs when it opens and paints, the
// 3-D look, the edit context menu of input fields and the single-instance check.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class QListView;
class QLineEdit;
class QPlainTextEdit;
class QPainter;

// Texts of the system's user module by number (84 OK, 85 Cancel, 86 Abort, 88 Ignore:
// Qt's own translated button texts; 282, 286; 514 the user's full name from the password
// database; 515 the host name; 516 the system's name from /etc/os-release), each with the
// fallback of the language of the moment.
QString userText(int number);
// Font-style names 1284..1287 with their fallbacks.
QString commonDialogText(int number);

// Sounds the message beep of that type unless the settings key "Beep" is "OFF".
void alertBeep(unsigned type);
// The exclamation beep (always) and the drive-not-ready message for the drive of the text.
void reportDriveNotReady(const QString& driveText);

void detectWindowsVersion();
// The classic raised-and-sunken look, unless the arguments hold "/NO3D" in any case.
void register3dLook(const QStringList& arguments);
void unregister3dLook();

void prepareWindowFonts(QWidget* window);
// Removes the size command (sizeOnly) or the task-list command and the separators from
// the window's system menu: on Linux, the window manager's menu follows the window flags.
void trimSystemMenu(QWidget* window, bool sizeOnly);
void applyDialogLook(QWidget* window);
// Sunken frames around the visible children whose "tag" property is "3".
void paint3dFrames(QWidget* window, QPainter& painter);
void keepOnScreen(QWidget* window);
bool listNeedsScrolling(QWidget* window, QListView* list, int height);

// The edit context menu of input fields (right button only).
void showEditContextMenu(QLineEdit* box, int button);
void showEditContextMenu(QPlainTextEdit* box, int button);

// False when another instance runs: its window has been brought back and this one must end.
// The first instance listens for later starts and calls onActivate for each.
class QObject;
bool checkSingleInstance(QObject* owner, void (*onActivate)(QObject* owner));
