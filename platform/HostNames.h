// Host file names are bytes; the program's texts are Unicode. This is the one pair of
// conversions between them, used by every system call the engine makes on a host path.
//
// Decoding, one path component at a time: a component that is valid UTF-8 is read as
// UTF-8 (a byte-order mark included); any other component (a Latin-1 or code page 437
// name from an old archive) is read one byte per character as code page 1252, through
// ansiToUnicode, which keeps every byte, so that the name is shown readably and can be
// turned back into its bytes. Names that are pure ASCII cost a copy and nothing more.
//
// Encoding, one component at a time: ASCII components are taken as they are. Any other
// component is written as UTF-8, unless that entry does not exist while the code page
// 1252 bytes of the same text do; then those bytes are taken. So a decoded name reaches
// its file again, and a name typed as "Ü.DLL" also opens a file whose name holds the
// byte 0xDC. A new file gets a UTF-8 name, unless a command-line word gave it in other
// bytes (decodeHostArgument). When a folder holds both spellings of one
// text, the UTF-8 entry is the one reached.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// A name or path in ASCII is its own bytes: its text in Latin-1. So where the program keeps
// the bytes of a file's name or path beside its text, it keeps them only when they are not
// ASCII, and the common name costs nothing (a directory read gives no bytes for an ASCII
// name). Inline: the listing asks this of every file it probes.
inline bool isAsciiText(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}
inline bool isAsciiText(QByteArrayView bytes) {
    for (const char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}
// The bytes of a name or path whose kept bytes are given: those, or, where none are kept
// (it is ASCII), those of its text.
inline QByteArray keptBytesOr(const QByteArray& bytes, const QString& text) {
    return bytes.isEmpty() ? text.toLatin1() : bytes;
}

// A folder as the host paths of its entries begin: its text and its bytes, each with a
// trailing "/".
struct HostFolder {
    QString text;
    QByteArray bytes;
    bool ascii = true; // its bytes are ASCII: an entry with an ASCII name keeps no bytes

    // The folder of a host path, whose bytes are those it encodes to.
    static HostFolder ofPath(const QString& hostPath);
    // The folder whose host path's bytes are given (as a directory walk read them).
    static HostFolder ofBytes(const QByteArray& hostBytes);

    // The bytes of the host path of its entry `name`, whose kept bytes (as a directory
    // read gives them: none for an ASCII name) are nameBytes.
    QByteArray pathBytes(const QByteArray& nameBytes, const QString& name) const {
        return bytes + keptBytesOr(nameBytes, name);
    }
    // The same as kept: none where the whole path is ASCII.
    QByteArray keptPathBytes(const QByteArray& nameBytes, const QString& name) const {
        return ascii && nameBytes.isEmpty() ? QByteArray() : pathBytes(nameBytes, name);
    }
};

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
bool isValidUtf8(const char* bytes, qsizetype n);

// One component (no "/") or a whole path, decoded component by component.
QString decodeHostName(const char* bytes, qsizetype n);
QString decodeHostName(const QByteArray& bytes);
QString decodeHostPath(const QByteArray& bytes);

// The bytes of a host path (absolute or relative to the current folder), as the
// system calls take them.
QByteArray encodeHostPath(const QString& path);
// The bytes of one name inside the folder whose bytes are given.
QByteArray encodeHostNameIn(const QByteArray& directoryBytes, QStringView name);
// The host path of the entry `name` (bytes) of the folder whose bytes are given.
QByteArray joinHostBytes(const QByteArray& folderBytes, const QByteArray& name);

// A word of the command line, decoded as a path. Each of its components whose bytes were
// no UTF-8 is noted, so that a file or folder the word names that does not exist yet is
// made under the bytes given (an output folder `out\xff` as `out\xff`, not as the UTF-8
// of "outÿ"). Called before any other thread runs.
QString decodeHostArgument(const QByteArray& bytes);
// The names so noted, for a library that has its own copy of these functions, and their
// taking over there.
QStringList givenByteNames();
void noteGivenByteNames(const QStringList& names);

// The current folder, decoded; empty when it cannot be read.
QString currentHostDirectory();
// An absolute, cleaned host path ("." and ".." applied as text, no trailing "/"); a
// relative path is taken from the current folder.
QString absoluteHostPath(const QString& path);
// The path with every link resolved; empty when it does not exist.
QString canonicalHostPath(const QString& path);
// The target of a symbolic link, decoded; nullopt when it is no link or cannot be read.
std::optional<QString> readHostLink(const QString& path);
