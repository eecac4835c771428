// Small kernel services: the kept error mode, memory copy, and the Windows and system
// directories found in drive C: of the prefix in use.
#include "platform/Kernel.h"

#include "platform/Drives.h"

#include <cstring>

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
