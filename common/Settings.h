// The program's settings file NORLIGHT.INI in the Windows directory, section [Quillmar].
#pragma once

#include <QDateTime>
#include <QString>

extern const char* const programName; // "Quillmar", the settings section

// The settings file's DOS path; empty until buildSettingsPath (or a first read or write)
// has set it.
const QString& settingsFilePath();
// Sets the path to Windows directory + "NORLIGHT.INI"; done once at start-up.
void buildSettingsPath();
// "" when the file or key is missing; values longer than 127 characters are cut.
QString readSetting(const QString& key);
// Fails quietly where the file cannot be written; a read-only settings file stays as it is.
void writeSetting(const QString& key, const QString& value);
// Where the trash box sends the files it deletes: DeleteTo=Trash (any letter case) moves
// them into the desktop's trash; any other value or none deletes them. Read anew at each
// call, so that a change of the file counts from the next deletion on.
enum class DeleteTo { Removal, DesktopTrash };
DeleteTo deleteToSetting();
// 1 + the number after the first "[" of the previous LastUsed value, 1 without one.
int nextUseCount(const QString& lastUsed);
// The shut-down writes in their order: Version, AppPath, then LastUsed with the use count.
void writeShutdownSettings(const QString& appPath, const QDateTime& now);
