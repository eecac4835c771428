// Profiles (INI files) with the Windows rules: sections and keys compare without regard
// to case, the first match wins, values lose surrounding blanks, ";" starts a comment
// line, a read is cut to the buffer size less one, and a missing file, section or key
// reads as the default. A write changes only its own line (or adds the key at the end
// of its section, or the section at the end of the file), keeps every other byte and
// the file's line ends (CR LF for a new file), and replaces the file atomically.
// File contents are ANSI (code page 1252); a UTF-8 byte-order mark at the start is no
// part of the first line and stays in the file. Paths are DOS or host paths.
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
// Reads look at the file's lines in place, so memory stays at the file's bytes however
// many lines it has, and only what the buffer takes becomes text. Files up to 1 MiB are
// kept parsed while unchanged; larger ones are read anew.
// Values given to a write may not hold line breaks; such a write fails (it would add
// lines the caller never meant). Keys are added after the last non-blank line of their
// section; a new section goes at the end of the file, without a blank line before it.
//
// Writes and what they keep:
// - A read-only file is not written: the owner has no write bit, user.DOSATTRIB has the
//   read-only bit (0x01), or this user may not write the file. The write fails.
// - Writers lock the file (flock) from their read to the replacement, and a writer that
//   finds another file at the path after waiting locks that one, so that two processes
//   writing keys of one profile keep each other's keys. A missing file is created empty
//   for the lock and removed again when the write fails.
// - The replacement is written beside the file and renamed over it, with the old file's
//   mode, owner, group and extended attributes (user.DOSATTRIB among them). Where the
//   folder takes no new file (not writable, or sticky and the file another user's), or
//   the new file cannot carry the old one's owner, group or an attribute (another user's
//   file this user may write), the file is rewritten in place: first what lies past its
//   old end, then the changed middle, so that a full disk or the file-size limit fails
//   the write before an old byte changes. Only a crash in the middle of such a rewrite
//   can leave it half written, and readers, which take no lock, may see it half done.
// - SIGXFSZ is held back during the writes, so that passing the file-size limit fails
//   the write (EFBIG) and removes its temporary file instead of ending the program.

// The value as the file holds it (trimmed), cut to the buffer size less one, or nullopt
// when the file, section or key is missing. For callers that must tell "absent" from
// "empty".
std::optional<QString> readProfileValue(const QString& section, const QString& key, const QString& file,
                                        int size);
// Several keys of one section with one look at the file (regional settings read five),
// each cut like a read with a buffer of that size.
std::vector<std::optional<QString>> readProfileValues(const QString& section, const QStringList& keys,
                                                      const QString& file, int size);
// The host path a profile name resolves to (empty when it cannot be resolved).
QString profileHostPath(const QString& file);
// Forget every kept parsed file (tests that rewrite files within one clock tick).
void clearProfileCache();
