// Profiles (INI files) with the Windows rules: sections and keys compare without regard
// to case, the first match wins, values lose surrounding blanks, ";" starts a comment
// line, a read is cut to the buffer size less one, and a missing file, section or key
// reads as the default. A write changes only its own line (or adds the key at the end
// of its section, or the section at the end of the file), keeps every other byte and
// the file's line ends (CR LF for a new file), and replaces the file atomically.
// File contents are ANSI (code page 1252). Paths are DOS or host paths.
#pragma once

#include <QString>

#include <QStringList>

#include <optional>
#include <vector>

// Returns the length of what was put into `out`.
int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                            QString& out, int size, const QString& file);
// False when the file cannot be written.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);
// The system profile, WIN.INI in the Windows directory.
int GetProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& out,
                     int size);

// How paths are taken: a DOS path ("C:\WINDOWS\WIN.INI") goes through the drive
// mapping, a path starting with "/" is a host path, a name without a drive or folder
// ("NORLIGHT.INI") lives in the Windows directory, and "\X.INI" is taken on drive C:.
// Files over 64 MiB are no profiles: they read as missing and are never rewritten.
// Values given to a write may not hold line breaks; such a write fails (it would add
// lines the caller never meant). Keys are added after the last non-blank line of their
// section; a new section goes at the end of the file, without a blank line before it.

// The value exactly as the file holds it (trimmed, not cut), or nullopt when the file,
// section or key is missing. For callers that must tell "absent" from "empty".
std::optional<QString> readProfileValue(const QString& section, const QString& key, const QString& file);
// Several keys of one section with one look at the file (regional settings read five).
std::vector<std::optional<QString>> readProfileValues(const QString& section, const QStringList& keys,
                                                      const QString& file);
// The host path a profile name resolves to (empty when it cannot be resolved).
QString profileHostPath(const QString& file);
// Forget every kept parsed file (tests that rewrite files within one clock tick).
void clearProfileCache();
