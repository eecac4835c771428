// Profiles (INI files) with the Windows rules: sections and keys compare without regard
// to case, the first match wins, values lose surrounding blanks, ";" starts a comment
// line, a read is cut to the buffer size less one, and a missing file, section or key
// reads as the default. A write changes only its own line (or adds the key at the end
// of its section, or the section at the end of the file), keeps every other byte and
// the file's line ends (CR LF for a new file), and replaces the file atomically.
// File contents are ANSI (code page 1252). Paths are DOS or host paths.
#pragma once

#include <QString>

// Returns the length of what was put into `out`.
int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                            QString& out, int size, const QString& file);
// False when the file cannot be written.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);
// The system profile, WIN.INI in the Windows directory.
int GetProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& out,
                     int size);
