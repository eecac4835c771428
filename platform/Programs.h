// Starting programs: the command line is split into a program and its arguments and
// started directly, never through a shell. A Windows program (a file starting with "MZ")
// runs under wine, a Linux program directly, a document through its desktop association;
// "Notepad" is the desktop's text editor.
#pragma once

#include <QString>
#include <QStringList>

// Windows results: 32 and above is success; 2 file not found, 8 out of memory, ...
unsigned WinExec(const QString& commandLine, int show);
// The program that opens a document; returns a result like WinExec and the program's path.
unsigned FindExecutable(const QString& file, const QString& directory, QString& result);
// The split command line (program first), as WinExec starts it.
QStringList splitCommandLine(const QString& commandLine);
