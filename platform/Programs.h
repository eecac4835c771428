// Starting programs: the command line is split into a program and its arguments and
// started directly, never through a shell. A Windows program (a file starting with "MZ")
// runs under wine, a Linux program directly, a document through its desktop association;
// "Notepad" is the desktop's text editor.
//
// How a command line is started (WinExec):
// - Words are separated by blanks and tabs; double quotes group a word and are removed;
//   there is no other escape, and no word is ever interpreted (";", "$(...)", "|" and
//   quotes inside words reach the program unchanged).
// - The program word is a DOS path (resolved through the drives), a host path, or a bare
//   name looked up in the Windows directory, the system directory (each also with ".EXE"
//   added) and then on the host PATH. A DOS path without an extension that names no file
//   is also tried with ".EXE", as Windows does.
// - "Notepad" or "Notepad.exe" in any case, without a folder, is the desktop's text
//   editor: with a file argument (the rest of the line, a DOS or host path) `xdg-open` on
//   that file's host path, or when xdg-open is missing the first editor found below;
//   without one, the first found of $VISUAL (split into words), gedit, mousepad, kate,
//   xed, pluma, leafpad. A missing file or no editor at all gives 2.
// - A file starting with "MZ" is started as `wine <host path> <arguments>`; arguments are
//   passed as written, so DOS paths in them reach the Windows program as DOS paths. wine
//   runs with WINEPREFIX set to Quillmar's prefix (prefixDirectory), so a program runs in
//   the prefix its file lives in, never in ~/.wine or the one Quillmar's environment names.
// - Any other executable file is started directly; arguments that are DOS paths naming an
//   existing file or folder are handed over as host paths, since Linux programs cannot
//   read DOS paths.
// - Any other existing regular file opens through `xdg-open <host path>` (further words
//   are dropped: a document takes no arguments).
// - Folders and missing files give 2; a start that fails (or no xdg-open / wine) gives 8.
//   Success is 33. The show code is not used: the desktop decides how windows appear.
//
// Windows of started programs (GetActiveWindow, IsWindow, SwitchToThisWindow): a Linux
// program gets no handle of another program's window, and a started program maps its
// window some time after the start. So the window of a started program is named by its
// process: GetActiveWindow right after a WinExec gives the process that call started
// (its number and start time; wine runs the Windows program in that process). IsWindow
// holds while that very process runs. SwitchToThisWindow asks the seam to bring back a
// top-level window of that process or of one it started, which X11 desktops with an
// EWMH window manager allow (_NET_WM_PID, _NET_ACTIVE_WINDOW); Wayland lets no program
// raise another's window, so there nothing happens. A document opened through xdg-open
// belongs to whichever program the desktop chose, so it gives no window to come back to.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Windows results: 32 and above is success; 2 file not found, 8 out of memory, ...
unsigned WinExec(const QString& commandLine, int show);
// The program that opens a document; returns a result like WinExec and the program's path.
// A relative file is taken from directory. A program ("MZ" or executable) is its own
// program (result = the file as given); another existing file gets the host path of
// xdg-open. 2 when the file is missing, 31 when there is no association (no xdg-open),
// 33 on success.
unsigned FindExecutable(const QString& file, const QString& directory, QString& result);
// The split command line (program first), as WinExec starts it.
QStringList splitCommandLine(const QString& commandLine);

// The result of startFileProgram for a file that is a program of the host.
constexpr unsigned notWindowsProgram = 11;
// Starts what a file names rather than what Quillmar itself names: the details window's
// "Run" and "Settings" (the shown file) and a group's items (a command the group file
// holds). program is one word, never split again; arguments stay a list up to the process.
// program resolves as for WinExec, except that a bare name is looked up only in the
// Windows and system directories, never on the host PATH. A Windows program ("MZ") runs
// under wine as WinExec runs it; "Notepad" is the desktop's text editor as for WinExec;
// a program of the host (an ELF file, a script starting with "#!", a ".desktop" entry)
// is never started and gives notWindowsProgram; any other regular file is a document and
// opens through `xdg-open <host path>` (arguments dropped). Missing files give 2, a start
// that fails 8, success 33. GetActiveWindow tells the started program as after WinExec.
unsigned startFileProgram(const QString& program, const QStringList& arguments);

// The window of a started program, named by its process (see above).
struct TaskWindow {
    qint64 pid = 0;
    quint64 startTime = 0; // field 22 of /proc/<pid>/stat
    bool isNull() const { return pid <= 0; }
};
// The program that the last WinExec started; null when it started none, when the seam
// does not know the process, or when the start went through xdg-open.
TaskWindow GetActiveWindow();
// True while the process of the window still runs (the same process: a number the kernel
// gave to a newer process meanwhile does not count). procRoot is a /proc-like folder.
bool IsWindow(const TaskWindow& window, const QString& procRoot = QStringLiteral("/proc"));
// Brings the window back where the desktop allows it; altTab as on Windows (unused: the
// desktop's own switch is asked for).
void SwitchToThisWindow(const TaskWindow& window, bool altTab);
