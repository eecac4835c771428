// The small path and file tests that many windows call. Paths are DOS paths.
#pragma once

#include <QString>

QString withTrailingBackslash(const QString& path);
bool fileExists(const QString& path);
bool directoryExists(const QString& path);
QString systemDirectory();  // with trailing backslash
QString windowsDirectory(); // with trailing backslash
void splitPath(const QString& path, QString& directoryPart, QString& filePart);
QString fileNamePart(const QString& path);
QString directoryPart(const QString& path);
