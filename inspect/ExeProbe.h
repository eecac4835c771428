// The executable header probe: header signature, module name, description and loaded
// marker of one file, with the version description suffix appended.
#pragma once

#include <QString>

// Writes marker ("×", "o" or two blanks), module name, description and kind.
void probeExecutable(const QString& path, QString& marker, QString& moduleName, QString& description,
                     QString& kind);
// "" or " [(VerInfo) --> " + FileDescription + "]".
QString versionDescriptionSuffix(const QString& path);
// Cuts the text before its first NUL.
void stripAtNulInPlace(QString& text);
