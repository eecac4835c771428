// The desktop's text editor as a program to start with a file, so that a file of any
// type opens as text (the document association would open an HTML page in a browser).
//
// The editor is the first that can be started of:
// - the applications the desktop names for text/plain: the [Default Applications] and
//   then the [Added Associations] of each mimeapps.list ("$XDG_CURRENT_DESKTOP-
//   mimeapps.list" before "mimeapps.list", in the config folders, then in applications/
//   of the data folders, the user's own first), then the [MIME Cache] of each
//   applications/mimeinfo.cache;
// - $VISUAL (split into words);
// - gnome-text-editor, gedit, mousepad, kate, xed, pluma, featherpad, leafpad on PATH.
// A desktop entry counts when it is found in applications/ of a data folder, is no
// terminal program, is not hidden, its TryExec (if any) and the program of its Exec line
// are found. The file takes the place of %f, %F, %u or %U in the Exec line, else it is
// added at the end; the other field codes are dropped. Files are read through the
// bounded reader, each at most 256 KiB.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program (a full path) first, then its arguments with hostFile among them; nullopt
// when no editor is found.
std::optional<QStringList> textEditorCommand(const QString& hostFile);
// The words of a desktop entry's Exec value with the file put in: its quoting and
// escapes undone, field codes replaced or dropped. Empty when the value is malformed
// (an unclosed quote) or holds no program.
QStringList desktopExecWords(const QString& exec, const QString& hostFile);
