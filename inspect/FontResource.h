// The font resource file (.FOT) that ties a TrueType file to its face name, in the
// classic layout: the TrueType file's path at offset 1024 and the face name at offset
// 1270, each a NUL-terminated ANSI text. Also the check of a .FOT file against its
// TrueType file and the [fonts] section of WIN.INI.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

constexpr uint64_t fotTrueTypePathOffset = 1024;
constexpr uint64_t fotFaceNameOffset = 1270;
// Both fields are read as 255 bytes and cut at their first NUL.
constexpr uint64_t fotFieldBytes = 255;
// The file written: the path field ends where the face name begins, so that a path
// holds at most 245 bytes; the face name at most 254. Both keep a closing NUL.
constexpr uint64_t fotFileSize = fotFaceNameOffset + fotFieldBytes + 1;
constexpr int fotPathLimit = int(fotFaceNameOffset - fotTrueTypePathOffset - 1);
constexpr int fotFaceLimit = int(fotFieldBytes - 1);

// The two fields of a font resource file.
struct FontResourceFields {
    QString trueTypePath; // as stored: a DOS path, a host path, or a name in the system directory
    QString faceName;
};

// The bytes of a font resource file for that TrueType path (written through its DOS
// path where a drive holds it) and face name; nullopt when a field does not fit or holds
// a character that code page 1252 lacks, so that nothing half-written is registered.
std::optional<QByteArray> fontResourceBytes(const QString& trueTypePath, const QString& faceName);
// Reads both fields through the bounded reader; fields a short file lacks read as "".
// nullopt when the file cannot be opened.
std::optional<FontResourceFields> readFontResource(const QString& fotPath);
// fotTargetPath: the 255 bytes at offset 1024, cut at the first NUL ("" when unreadable).
QString fotTargetPath(const QString& fotPath);
// A path as the font registry and .FOT files take it: with a drive ("C:...") or a host
// path ("/...") as it is, anything else in the system directory.
QString fontFileInSystemDirectory(const QString& path);

// fontRegistered: the [fonts] entry face + " (TrueType)" names an existing file that is
// the caption path (DOS paths compare without regard to case).
bool fontRegistered(const QString& face, const QString& captionPath);

// The message of "&Check Font Validity" for a .FOT file, whose details description holds
// an eight-character prefix before the face name.
struct FontCheck {
    QString trueTypePath; // the linked TrueType file, with the system directory where needed
    bool trueTypeExists = false;
    bool registered = false;
    QString text;  // in the language of the moment
    QString title; // face + " (TrueType)"
};
FontCheck checkFontResource(const QString& fotPath, const QString& description);
