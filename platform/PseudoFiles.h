// Kernel pseudo-files (/proc/<pid>/maps, /proc/self/mountinfo) report a size of 0 and
// may be very long, so they are read line by line through one small buffer instead of
// in one piece.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Calls onLine for every line (without its "\n"; the last line also when it has none).
// A line longer than maxLine bytes is passed over whole: a cut line would name another
// file. False when the file cannot be opened or a read fails; the lines before the
// failure have been passed on by then.
bool forEachLine(const QString& hostPath, qsizetype maxLine,
                 const std::function<void(QByteArrayView)>& onLine);

// A field of /proc/self/mountinfo or /proc/mounts as the bytes it stands for: blanks,
// tabs, newlines and backslashes are written there as "\\ooo".
QByteArray unescapeMountField(QByteArrayView in);
