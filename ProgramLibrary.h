// Where quillmar finds a library it loads for one of its modes (the window, the
// picture): beside the program in the build folder, in the library folder once
// installed (the path from the program's folder to it is fixed when the program is
// built).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <dlfcn.h>

#ifndef QUILLMAR_WINDOW_LIBRARY_DIR
#define QUILLMAR_WINDOW_LIBRARY_DIR "../lib/quillmar"
#endif

inline QString programLibraryPath(const char* libraryName) {
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString beside = folder + '/' + QLatin1String(libraryName);
    if (QFileInfo::exists(beside)) return beside;
    return QFileInfo(folder + QStringLiteral("/" QUILLMAR_WINDOW_LIBRARY_DIR "/") +
                     QLatin1String(libraryName))
        .absoluteFilePath();
}

// The entry of a library that quillmar loads for one of its modes, or why it cannot be
// had. The library is opened with RTLD_LOCAL: it keeps its own copy of the engine, and
// nothing of it is shared with this program's. It stays loaded for the rest of the run.
struct ProgramLibraryEntry {
    QString path;          // where the library was looked for
    void* entry = nullptr; // nullptr when the library cannot be opened or lacks the entry
    QByteArray reason;     // without an entry: the loader's text, or that the entry is missing
};

inline ProgramLibraryEntry openProgramLibrary(const char* libraryName, const char* entryName) {
    ProgramLibraryEntry found;
    found.path = programLibraryPath(libraryName);
    void* library = dlopen(QFile::encodeName(found.path).constData(), RTLD_NOW | RTLD_LOCAL);
    found.entry = library != nullptr ? dlsym(library, entryName) : nullptr;
    if (found.entry == nullptr) {
        const char* reason = dlerror();
        found.reason = reason != nullptr ? QByteArray(reason) : QByteArray(entryName) + " is missing";
    }
    return found;
}
