// Where quillmar finds a library it loads for one of its modes (the window, the
// picture): beside the program in the build folder, in the library folder once
// installed (the path from the program's folder to it is fixed when the program is
// built).
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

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
