// Small kernel services: the kept error mode, memory copy, the Windows and system
// directories found in drive C: of the prefix in use, and the facts and ending of
// processes.
#include "platform/Kernel.h"

#include "platform/Drives.h"
#include "platform/HostNames.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Per thread, as on Windows, so that a walk on a worker thread that saves and restores
// the mode never puts back a mode the interface thread has changed meanwhile.
thread_local unsigned errorMode = 0;

int copyCut(const QString& text, QString& out, int size) {
    out = size > 0 ? text.left(size - 1) : QString();
    return int(out.size());
}

} // namespace

unsigned SetErrorMode(unsigned mode) {
    const unsigned previous = errorMode;
    errorMode = mode;
    return previous;
}

void hmemcpy(void* dst, const void* src, size_t n) {
    // Callers copy within one buffer at times; memmove keeps overlapping copies intact.
    if (n > 0) std::memmove(dst, src, n);
}

int GetWindowsDirectory(QString& out, int size) {
    QString dir = dosPathSpeltAsOnDisk(QStringLiteral("C:\\WINDOWS"));
    if (dir.isEmpty()) dir = QStringLiteral("C:\\WINDOWS");
    return copyCut(dir, out, size);
}

int GetSystemDirectory(QString& out, int size) {
    QString dir = dosPathSpeltAsOnDisk(QStringLiteral("C:\\WINDOWS\\SYSTEM"));
    if (dir.isEmpty()) dir = QStringLiteral("C:\\WINDOWS\\SYSTEM");
    return copyCut(dir, out, size);
}

namespace {

std::optional<quint64> unsignedField(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 20) return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const quint64 digit = quint64(c - '0');
        if (value > (ULLONG_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A stat line is a few hundred bytes; the name in it is at most 64 bytes long even
// for kernel threads.
constexpr qsizetype kMaxStat = 4096;
// More ancestors than this means a loop in a damaged or changing table.
constexpr int kMaxAncestors = 4096;

} // namespace

std::optional<ProcessStat> parseProcessStat(QByteArrayView stat) {
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    ProcessStat out;
    const QByteArrayView name = stat.sliced(open + 1, close - open - 1);
    out.name = decodeHostName(name.data(), name.size());
    // Fields 3, 4, ... follow the name, one blank apart.
    QList<QByteArrayView> fields;
    qsizetype pos = close + 1;
    while (pos < stat.size() && fields.size() < 20) {
        while (pos < stat.size() && (stat[pos] == ' ' || stat[pos] == '\n'))
            ++pos;
        const qsizetype start = pos;
        while (pos < stat.size() && stat[pos] != ' ' && stat[pos] != '\n')
            ++pos;
        if (pos > start) fields.append(stat.sliced(start, pos - start));
    }
    if (fields.size() < 20) return std::nullopt;
    const std::optional<quint64> ppid = unsignedField(fields[4 - 3]);
    const std::optional<quint64> start = unsignedField(fields[22 - 3]);
    if (!ppid || !start || *ppid > quint64(INT_MAX)) return std::nullopt;
    out.ppid = qint64(*ppid);
    out.startTime = *start;
    return out;
}

std::optional<QByteArray> readPseudoFileHead(const QString& hostPath, qsizetype maxBytes) {
    const int fd = ::open(encodeHostPath(hostPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray out(maxBytes, Qt::Uninitialized);
    qsizetype filled = 0;
    bool ok = true;
    while (filled < maxBytes) {
        const ssize_t n = ::read(fd, out.data() + filled, size_t(maxBytes - filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        filled += n;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    out.truncate(filled);
    return out;
}

std::optional<ProcessStat> readProcessStat(const QString& procRoot, qint64 pid) {
    const std::optional<QByteArray> stat =
        readPseudoFileHead(procRoot + '/' + QString::number(pid) + QStringLiteral("/stat"), kMaxStat);
    if (!stat) return std::nullopt;
    return parseProcessStat(*stat);
}

bool isProtectedProcess(qint64 pid) {
    if (pid <= 1 || pid > INT_MAX) return true;
    if (pid == ::getpid()) return true;
    qint64 ancestor = ::getppid();
    for (int step = 0; ancestor > 1 && step < kMaxAncestors; ++step) {
        if (ancestor == pid) return true;
        const std::optional<ProcessStat> stat = readProcessStat(QStringLiteral("/proc"), ancestor);
        if (!stat) break;
        ancestor = stat->ppid;
    }
    return false;
}

namespace {

bool isStillStartedAt(qint64 pid, quint64 startTime) {
    const std::optional<ProcessStat> stat = readProcessStat(QStringLiteral("/proc"), pid);
    return stat && stat->startTime == startTime;
}

ProcessEnd refusalOrGone(int error) {
    if (error == ESRCH) return {ProcessEnd::Gone, 0};
    return {ProcessEnd::Refused, error};
}

} // namespace

ProcessEnd terminateTask(qint64 pid, quint64 startTime) {
    if (isProtectedProcess(pid)) return {ProcessEnd::Protected, 0};
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        ProcessEnd end{ProcessEnd::Gone, 0};
        if (isStillStartedAt(pid, startTime)) {
            if (::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0)
                end = {ProcessEnd::Ended, 0};
            else
                end = refusalOrGone(errno);
        }
        ::close(fd);
        return end;
    }
    if (errno != ENOSYS) return refusalOrGone(errno);
#endif
    // A kernel without pidfds: the number could pass to another process between the
    // check and the signal, a window of microseconds that those kernels leave open.
    if (!isStillStartedAt(pid, startTime)) return {ProcessEnd::Gone, 0};
    if (::kill(pid_t(pid), SIGTERM) == 0) return {ProcessEnd::Ended, 0};
    return refusalOrGone(errno);
}
