// WinExec and FindExecutable on Linux: the command line becomes a program and its
// arguments, started through the seam without a shell.
#include "platform/Programs.h"

#include "platform/ByteReader.h"
#include "platform/Drives.h"
#include "platform/Kernel.h"
#include "platform/Seam.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

// By the Windows convention a result above 32 means success, so 33 is the smallest value that
// reads as started; the three below it are error results. None of them is a process id: that is
// kept in lastStarted.
constexpr unsigned startedOk = 33;
constexpr unsigned fileNotFound = 2;
constexpr unsigned startFailed = 8;
constexpr unsigned noAssociation = 31;

// The process behind GetActiveWindow. WinExec and startFileProgram empty it on entry, and only a
// tracked start fills it, so after a failed start, or one that went through xdg-open or an editor,
// it stays empty instead of naming an earlier program.
TaskWindow lastStarted;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The host path a DOS or host path names; nullopt when a drive does not resolve.
std::optional<QString> hostOf(const QString& path) {
    if (path.startsWith(u'/')) return QDir::cleanPath(path);
    if (isDosPath(path)) return hostPathOf(path);
    return std::nullopt;
}

bool isRegularFile(const QString& hostPath) {
    const QFileInfo info(hostPath);
    return info.exists() && info.isFile();
}

// Goes by the first two bytes, not the name, so a Windows program is recognised whatever its
// extension. When two bytes cannot be read the answer is false.
bool startsWithMz(const QString& hostPath) {
    const ByteReader reader = ByteReader::openFile(hostPath);
    uint8_t signature[2];
    return reader.read(0, signature, 2) && signature[0] == 'M' && signature[1] == 'Z';
}

// Matches the bare name only; a Notepad given with a folder is resolved like other programs.
bool isNotepad(const QString& program) {
    const QString name = program.toLower();
    return name == u"notepad" || name == u"notepad.exe";
}

// A dot counts only after the last separator: in "C:\A.B\PROG" the dot is at 4 and the separator
// at 6, so there is no extension. With neither present both are -1, which also gives false.
bool hasExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype separator = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return dot > separator;
}

// An existing regular file for the program word, or empty. hostPath: a bare name may also
// be a program on the host PATH.
QString resolveProgram(const QString& program, bool hostPath) {
    const bool dos = isDosPath(program);
    if (dos || program.startsWith(u'/')) {
        if (const auto host = hostOf(program); host && isRegularFile(*host)) return *host;
        // Only a DOS path gets the second try with ".EXE"; a host path must name its file exactly.
        if (dos && !hasExtension(program)) {
            if (const auto host = hostOf(program + QStringLiteral(".EXE")); host && isRegularFile(*host))
                return *host;
        }
        return {};
    }
    // A relative path with a folder is taken from the current directory alone, with no ".EXE"
    // added and no search elsewhere.
    if (program.contains(u'\\') || program.contains(u'/')) {
        const QString relative = QDir::current().absoluteFilePath(QString(program).replace(u'\\', u'/'));
        return isRegularFile(relative) ? QDir::cleanPath(relative) : QString();
    }
    QString windows, system;
    GetWindowsDirectory(windows);
    GetSystemDirectory(system);
    // The Windows directory goes before the system directory, and within each the name as typed
    // goes before the one with ".EXE". So "PROG" in the system directory loses to "PROG.EXE" in
    // the Windows directory.
    for (const QString& folder : {windows, system}) {
        if (folder.isEmpty()) continue;
        QStringList names{program};
        if (!hasExtension(program)) names << program + QStringLiteral(".EXE");
        for (const QString& name : names) {
            const auto host = hostOf(folder + u'\\' + name);
            if (host && isRegularFile(*host)) return *host;
        }
    }
    return hostPath ? QStandardPaths::findExecutable(program) : QString();
}

// A program of the host that a file can hold: an ELF file, a script ("#!"), or a desktop
// entry, which the desktop starts when it is opened.
bool isHostProgram(const QString& hostPath) {
    if (hostPath.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive)) return true;
    const ByteReader reader = ByteReader::openFile(hostPath);
    uint8_t head[4];
    // The script mark is read on its own because it needs two bytes; asking for four at once would
    // miss a file that holds just "#!".
    if (reader.read(0, head, 2) && head[0] == '#' && head[1] == '!') return true;
    return reader.read(0, head, 4) && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

// tracked: the started process is the program itself (not xdg-open handing a document
// on), so its window is the one to come back to.
unsigned start(const QString& program, const QStringList& arguments, bool tracked = false,
               const QStringList& environment = {}) {
    // findExecutable returns an empty string when it finds nothing, so a missing xdg-open passed
    // on by openDocument ends here as a failed start.
    if (program.isEmpty()) return startFailed;
    qint64 pid = 0;
    if (!seam().startTrackedProcess(ProcessStart{program, arguments, environment}, pid)) return startFailed;
    // The start time is kept with the pid because Linux reuses pids; IsWindow compares both. If
    // the process stat cannot be read, the start still counts as successful but nothing is
    // remembered.
    if (tracked && pid > 0) {
        if (const auto stat = readProcessStat(QStringLiteral("/proc"), pid))
            lastStarted = {pid, stat->startTime};
    }
    return startedOk;
}

// A Windows program runs under wine in Quillmar's own prefix, whatever the environment
// Quillmar was started with says.
unsigned startUnderWine(const QString& host, const QStringList& arguments) {
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    // When wine is not found the plain name is still passed, which gets past the empty check in
    // start and leaves the outcome to the seam. Arguments go over unconverted, since programs
    // under wine understand DOS paths.
    return start(wine.isEmpty() ? QStringLiteral("wine") : wine, QStringList{host} + arguments, true,
                 {QStringLiteral("WINEPREFIX=") + prefixDirectory()});
}

unsigned openDocument(const QString& host) {
    return start(QStandardPaths::findExecutable(QStringLiteral("xdg-open")), {host});
}

// Linux programs cannot read DOS paths: hand over the host path of those that resolve.
QStringList hostArguments(const QStringList& arguments) {
    QStringList converted;
    converted.reserve(arguments.size());
    for (const QString& argument : arguments) {
        if (isDosPath(argument)) {
            const auto host = hostPathOf(argument);
            // Only a path that exists on the host is converted. Anything else, such as the name of
            // a file still to be created, is handed over as typed.
            if (host && QFileInfo::exists(*host)) {
                converted << *host;
                continue;
            }
        }
        converted << argument;
    }
    return converted;
}

// The desktop's text editor without a file: $VISUAL, then the usual graphical editors.
std::optional<QStringList> findEditor() {
    // VISUAL may carry options: "gedit --wait" gives the program to look up and one argument,
    // which is kept in front of the file. If its program is not found, the fixed list is tried.
    const QStringList visual = splitCommandLine(qEnvironmentVariable("VISUAL"));
    if (!visual.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(visual.first());
        if (!found.isEmpty()) return QStringList{found} + visual.mid(1);
    }
    for (const char* name : {"gedit", "mousepad", "kate", "xed", "pluma", "leafpad"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return QStringList{found};
    }
    return std::nullopt;
}

// Never starts a real Notepad. With a file, xdg-open is preferred and an editor is the fallback;
// without one, only an editor will do. These starts are untracked.
unsigned startNotepad(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        const auto editor = findEditor();
        if (!editor) return fileNotFound;
        return start(editor->first(), editor->mid(1));
    }
    // Notepad takes the rest of its line as one file name.
    const QString file = arguments.join(u' ');
    std::optional<QString> host = hostOf(file);
    if (!host) host = QDir::current().absoluteFilePath(file);
    if (!isRegularFile(*host)) return fileNotFound;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) return start(opener, {*host});
    const auto editor = findEditor();
    if (!editor) return fileNotFound;
    return start(editor->first(), editor->mid(1) + QStringList{*host});
}

} // namespace

// Quotes group and are dropped, even inside a word: a"b c"d becomes "ab cd". There is no escape
// character, so backslashes in DOS paths stay. An unclosed quote runs to the end of the line.
QStringList splitCommandLine(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : commandLine) {
        if (c == u'"') {
            quoted = !quoted;
            // A quote alone opens a word, so "" yields an empty argument instead of vanishing.
            inWord = true;
        } else if (isBlank(c) && !quoted) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

// Notepad is picked out before any lookup, so a NOTEPAD.EXE in the Windows directory is not run.
// The show mode is ignored.
unsigned WinExec(const QString& commandLine, int) {
    lastStarted = {};
    const QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty()) return fileNotFound;
    const QString program = words.first();
    const QStringList arguments = words.mid(1);

    if (isNotepad(program)) return startNotepad(arguments);

    const QString host = resolveProgram(program, true);
    if (host.isEmpty()) return fileNotFound;
    // The MZ test comes before the execute bit, because a Windows program may have that bit set
    // and would then be started without wine and its prefix. What is neither is opened as a
    // document.
    if (startsWithMz(host)) return startUnderWine(host, arguments);
    if (QFileInfo(host).isExecutable()) return start(host, hostArguments(arguments), true);
    return openDocument(host);
}

// Stricter than WinExec: the program comes already separated from its arguments, the host PATH is
// not searched, and a host program is refused with notWindowsProgram, judged by its content or
// ".desktop" name and not by its execute bit.
unsigned startFileProgram(const QString& program, const QStringList& arguments) {
    lastStarted = {};
    if (program.isEmpty()) return fileNotFound;
    if (isNotepad(program)) return startNotepad(arguments);
    const QString host = resolveProgram(program, false);
    if (host.isEmpty()) return fileNotFound;
    if (startsWithMz(host)) return startUnderWine(host, arguments);
    if (isHostProgram(host)) return notWindowsProgram;
    return openDocument(host);
}

// The result is cleared first, so it is empty on each error return. A program yields its own path,
// a document the path of xdg-open.
unsigned FindExecutable(const QString& file, const QString& directory, QString& result) {
    result.clear();
    QString path = file.trimmed();
    if (path.isEmpty()) return fileNotFound;
    const bool absolute = path.startsWith(u'/') || isDosPath(path);
    if (!absolute && !directory.isEmpty()) {
        // The separator follows the directory's style and is not doubled: "SETUP.EXE" with
        // "C:\DOCS" or "C:\DOCS\" gives "C:\DOCS\SETUP.EXE".
        const QChar separator = isDosPath(directory) ? u'\\' : u'/';
        path = directory.endsWith(separator) ? directory + path : directory + separator + path;
    }
    std::optional<QString> host = hostOf(path);
    if (!host) host = QDir::current().absoluteFilePath(path);
    if (!isRegularFile(*host)) return fileNotFound;
    if (startsWithMz(*host) || QFileInfo(*host).isExecutable()) {
        // The caller gets the path in the form it was given, not the host path used for the
        // checks.
        result = path;
        return startedOk;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return noAssociation;
    result = opener;
    return startedOk;
}

TaskWindow GetActiveWindow() {
    return lastStarted;
}

// True only while the very process that was started still runs: a later process with the same pid
// has another start time.
bool IsWindow(const TaskWindow& window, const QString& procRoot) {
    if (window.isNull()) return false;
    const auto stat = readProcessStat(procRoot, window.pid);
    return stat && stat->startTime == window.startTime;
}

// Checks again before switching, so a program that has ended is ignored and a reused pid does not
// bring up a stranger's window.
void SwitchToThisWindow(const TaskWindow& window, bool) {
    if (IsWindow(window)) seam().switchToProcessWindow(window.pid);
}
