// Shared by the fuzz targets: the input is written to a file in memory-backed storage,
// so that the services are driven through their real path-based entry points.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline QString fuzzInputPath() {
    static const QString path = [] {
        const QString dir = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return dir + "/quillmar-fuzz-" + QString::number(getpid()) + ".bin";
    }();
    // Registered once the path exists, so that it runs before the path is destroyed.
    static const bool cleanup = [] {
        std::atexit([] {
            QFile::remove(path);
            QDir(path + ".proc").removeRecursively();
        });
        return true;
    }();
    (void)cleanup;
    return path;
}

// Writes the input and returns its host path.
inline QString writeFuzzInput(const uint8_t* data, size_t size) {
    const QString path = fuzzInputPath();
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}
