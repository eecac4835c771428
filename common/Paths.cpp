// The small path and file tests that many windows share; every test goes through the
// DOS namespace, so hidden and system files count and a dangling link does not.
#include "common/Paths.h"

#include "platform/Files.h"
#include "platform/Kernel.h"

QString withTrailingBackslash(const QString& path) {
    return path.endsWith('\\') ? path : path + '\\';
}

bool fileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const FileStat st = statPath(path);
    return st.exists && !st.isDirectory;
}

bool directoryExists(const QString& path) {
    QString p = path;
    if (p.size() > 3 && p.endsWith('\\')) p.chop(1);
    if (p.isEmpty()) return false;
    const FileStat st = statPath(p);
    return st.exists && st.isDirectory;
}

QString systemDirectory() {
    QString dir;
    GetSystemDirectory(dir, 128);
    return withTrailingBackslash(dir);
}

QString windowsDirectory() {
    QString dir;
    GetWindowsDirectory(dir, 128);
    return withTrailingBackslash(dir);
}

void splitPath(const QString& path, QString& directoryPart, QString& filePart) {
    const qsizetype cut = path.lastIndexOf('\\');
    directoryPart = path.left(cut + 1);
    filePart = path.mid(cut + 1);
}

QString fileNamePart(const QString& path) {
    QString dir, file;
    splitPath(path, dir, file);
    return file;
}

QString directoryPart(const QString& path) {
    if (directoryExists(path)) return path;
    QString dir, file;
    splitPath(path, dir, file);
    return dir;
}
