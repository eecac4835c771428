// The text of a file as the text view shows it: the bytes decoded, the first 10,240 bytes
// with the marker lines of a longer file, and the search for a text in what is shown.
// Standard library and QtCore only.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// What "View As Text..." shows of a file: at most this many bytes.
inline constexpr uint64_t textViewBytes = 10240;
// The lines appended when the file is longer than what is shown.
inline constexpr char textCutMarker[] = "\r\n_________\r\n |<10k>|  ";

// The bytes as characters: UTF-8 when they are well-formed UTF-8 (a byte-order mark
// dropped), else one character per byte in code page 1252, which keeps every byte.
// cutAtEnd says that the bytes were cut from a longer file, so that a UTF-8 character
// broken by the cut does not make the rest count as code page 1252; its bytes show as
// code page 1252 characters.
QString decodeFileText(const QByteArray& bytes, bool cutAtEnd);

struct FileText {
    bool readable = false; // false: the file is gone, no regular file, or cannot be read
    bool cut = false;      // the file holds more than was read
    QString text;
};
// The text view's text of a host file: the whole file when it holds at most
// textViewBytes bytes, else those bytes and textCutMarker.
FileText textViewText(const QString& hostPath);

// The message naming a file that cannot be read, in the language of the moment.
QString unreadableFileMessage(const QString& path);

// Where wanted occurs in text (without regard to case) at or after from, else from the
// start up to from (once round); -1 when it is nowhere or wanted is empty.
qsizetype findInText(const QString& text, const QString& wanted, qsizetype from);

// Line ends made uniform for a text box: CR LF and a lone CR become LF.
QString withLineFeeds(const QString& text);
