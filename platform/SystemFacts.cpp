// The information box's system facts, read from /proc.
#include "platform/SystemFacts.h"

#include "platform/Kernel.h"
#include "platform/PseudoFiles.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

namespace {

// Empty stands for /proc.
QString root;

QString procPath(const char* relative) {
    return (root.isEmpty() ? QStringLiteral("/proc") : root) + QLatin1Char('/') + QLatin1String(relative);
}

// The first number after the key's colon (meminfo: "MemAvailable:  123456 kB").
std::optional<uint64_t> numberAfter(QByteArrayView line, QByteArrayView key) {
    // "MemFree:   2048 kB" with the key "MemFree:" gives 2048; the unit is not looked at. No digit
    // first, or a number too large for 64 bits, gives nullopt.
    if (!line.startsWith(key)) return std::nullopt;
    const QByteArray rest = line.sliced(key.size()).toByteArray().trimmed();
    qsizetype end = 0;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
        ++end;
    if (end == 0) return std::nullopt;
    bool ok = false;
    const uint64_t value = rest.left(end).toULongLong(&ok);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

bool hasWord(QByteArrayView list, QByteArrayView word) {
    // Compares whole words, so "fpu_exception" does not count as "fpu"; simplified() first turns
    // tabs and line ends into single blanks.
    for (const QByteArray& w : list.toByteArray().simplified().split(' '))
        if (w == word) return true;
    return false;
}

} // namespace

void setSystemFactsRoot(const QString& procRoot) {
    root = procRoot;
}

uint64_t GetFreeSpace(unsigned) {
    std::optional<uint64_t> available, free;
    forEachLine(procPath("meminfo"), 4096, [&](QByteArrayView line) {
        if (!available) available = numberAfter(line, "MemAvailable:");
        if (!free) free = numberAfter(line, "MemFree:");
    });
    // MemFree counts only when no MemAvailable line could be read; with neither, the answer is 0.
    const uint64_t kb = available ? *available : free ? *free : 0;
    // Stops at the largest value instead of wrapping round.
    return kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
}

unsigned GetFreeSystemResources(unsigned) {
    uint64_t limit = 0;
    forEachLine(procPath("self/limits"), 4096, [&](QByteArrayView line) {
        if (!line.startsWith("Max open files")) return;
        // 14 is the length of "Max open files", so words[0] is the soft limit, the first column
        // after the name.
        const QList<QByteArray> words = line.sliced(14).toByteArray().simplified().split(' ');
        bool ok = false;
        if (!words.isEmpty()) limit = words[0].toULongLong(&ok);
        if (!ok) limit = 0; // "unlimited"
    });
    if (limit == 0) return 0;
    uint64_t open = 0;
    // QDir::System is needed because descriptors of sockets and pipes are links to no existing
    // path, which would otherwise be left out.
    QDirIterator it(procPath("self/fd"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (it.hasNext() && open < limit) {
        it.next();
        ++open;
    }
    // The percentage still free: 256 open of 1024 gives 768 * 100 / 1024 = 75.
    return unsigned((limit - std::min(open, limit)) * 100 / limit);
}

uint32_t GetWinFlags() {
    bool fpu = false;
    forEachLine(procPath("cpuinfo"), 65536, [&](QByteArrayView line) {
        if (fpu) return;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) return;
        const QByteArray key = line.first(colon).toByteArray().trimmed();
        const QByteArrayView value = line.sliced(colon + 1);
        // The key depends on the processor: x86 lists "fpu" among its flags, ARM lists "fp" or
        // "vfp" under Features.
        if (key == "flags") fpu = hasWord(value, "fpu");
        else if (key == "fpu") fpu = value.toByteArray().trimmed() == "yes";
        else if (key == "Features") fpu = hasWord(value, "fp") || hasWord(value, "vfp");
    });
    return fpu ? uint32_t(WF_80x87) : 0u;
}

uint32_t GetTickCount() {
    const std::optional<QByteArray> uptime = readPseudoFileHead(procPath("uptime"), 256);
    if (!uptime) return 0;
    const QByteArray first = uptime->simplified().split(' ').value(0);
    bool ok = false;
    const double seconds = first.toDouble(&ok);
    // The negated comparison also turns away NaN, and the upper bound keeps the conversion to
    // uint64_t in range.
    if (!ok || !(seconds >= 0) || seconds > 1e12) return 0;
    // Wraps to 0 after 2^32 ms, about 49.7 days: an uptime of 4294968 s gives 704.
    return uint32_t(uint64_t(seconds * 1000.0) & 0xFFFFFFFFu);
}

uint32_t GetTimerResolution() {
    return 1000;
}

uint32_t GetVersion() {
    uint32_t kernel = 0;
    if (const std::optional<QByteArray> release = readPseudoFileHead(procPath("sys/kernel/osrelease"), 256)) {
        const QList<QByteArray> parts = release->trimmed().split('.');
        bool okMajor = false, okMinor = false;
        const unsigned major = parts.value(0).toUInt(&okMajor);
        QByteArray minorText = parts.value(1);
        qsizetype digits = 0;
        // Only the leading digits count, so "8-rc1" gives 8.
        while (digits < minorText.size() && minorText[digits] >= '0' && minorText[digits] <= '9')
            ++digits;
        const unsigned minor = minorText.left(digits).toUInt(&okMinor);
        // One byte each, capped at 255 so neither spills over: 6.8 becomes 0x0608. An unreadable
        // release leaves 0.
        if (okMajor && okMinor) kernel = (std::min(major, 255u) << 8) | std::min(minor, 255u);
    }
    // The low word reads as Windows 3.10, major number in the low byte; with kernel 6.8 the result
    // is 0x06080A03.
    return (kernel << 16) | (10u << 8) | 3u;
}

bool systemDebugMode() {
    const std::optional<QByteArray> line = readPseudoFileHead(procPath("cmdline"), 65536);
    // Only "debug" as a word of its own counts, not "debug=1".
    return line && hasWord(*line, "debug");
}
