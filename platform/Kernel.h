// Small kernel services: error mode, memory copy, Windows and system directories, and
// the facts of a process and its ending.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>

enum : unsigned { SEM_FAILCRITICALERRORS = 0x0001, SEM_NOOPENFILEERRORBOX = 0x8000 };
// Returns the previous mode. Linux shows no system boxes for files or drives, so the
// mode is only kept for the callers that save and restore it.
unsigned SetErrorMode(unsigned mode);
// Sets the mode for the thread while it lives, and puts the one before back.
class ErrorModeScope {
  public:
    explicit ErrorModeScope(unsigned mode) : saved_(SetErrorMode(mode)) {}
    ~ErrorModeScope() { SetErrorMode(saved_); }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

  private:
    unsigned saved_;
};
void hmemcpy(void* dst, const void* src, size_t n);

// DOS paths without a trailing backslash: "C:\WINDOWS" and "C:\WINDOWS\SYSTEM", spelt as
// the prefix spells them (Wine's c:\windows\system qualifies). Return the length.
int GetWindowsDirectory(QString& out, int size = 128);
int GetSystemDirectory(QString& out, int size = 128);

// Processes. A task is a process; it is named by its number and by its start time
// (field 22 of /proc/<pid>/stat, in clock ticks since boot), so that a number the kernel
// has given to a newer process meanwhile is never taken for the one that was found.

// The fields of /proc/<pid>/stat that the task services use. The name (field 2) stands
// in parentheses and may itself hold blanks and ")", so the fields after it are counted
// from its last ")".
struct ProcessStat {
    QString name;          // comm: at most 15 bytes of the program's name
    qint64 ppid = 0;       // field 4
    quint64 startTime = 0; // field 22
};
std::optional<ProcessStat> parseProcessStat(QByteArrayView stat);
// /proc/<pid>/stat under procRoot (a /proc-like folder); nullopt when the process is
// gone or the file is damaged.
std::optional<ProcessStat> readProcessStat(const QString& procRoot, qint64 pid);
// At most maxBytes from the start of a kernel pseudo-file, which reports a size of 0
// and may be longer than anything the caller needs (a command line runs to megabytes).
// nullopt when it cannot be opened or read.
std::optional<QByteArray> readPseudoFileHead(const QString& hostPath, qsizetype maxBytes);

// True for process numbers that an unload must never signal: 0 and below (which kill()
// would take for process groups), 1, Quillmar itself and every process it descends
// from, read from the real /proc.
bool isProtectedProcess(qint64 pid);

struct ProcessEnd {
    enum Result {
        Ended,     // SIGTERM was delivered
        Gone,      // the process has ended, or its number now belongs to another process
        Refused,   // the kernel refused the signal (error holds errno, EPERM for another user's process)
        Protected, // isProtectedProcess: not signalled
    };
    Result result = Refused;
    int error = 0;
};
// Ends a task the way TerminateApp does on Windows: SIGTERM to the process with that
// number, provided it is still the process that started at startTime. The process is
// held through a pidfd while its start time is compared, so that no other process can
// take over its number between the check and the signal.
ProcessEnd terminateTask(qint64 pid, quint64 startTime);
