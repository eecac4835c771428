// The executable header probe: header signature, module name, description and loaded
// marker of one file, with the version description suffix appended.
#pragma once

#include <QString>

// Writes marker ("×", "o" or two blanks), module name, description and kind. Never fails
// and never blocks: a file that cannot be opened (unreadable, a FIFO, gone) is listed as a
// file of no known kind with kind and marker two blanks and no version suffix.
// The texts are in the language of the moment (interface thread only); the form with
// german takes the language as an argument and may run on any thread.
void probeExecutable(const QString& path, QString& marker, QString& moduleName, QString& description,
                     QString& kind);
void probeExecutable(const QString& path, bool german, QString& marker, QString& moduleName,
                     QString& description, QString& kind);
// "" or " [(VerInfo) --> " + FileDescription + "]"; the block is read up to 50000 bytes.
QString versionDescriptionSuffix(const QString& path);
// Cuts the text before its first NUL.
void stripAtNulInPlace(QString& text);
