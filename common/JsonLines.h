// The one JSON form of the command line (--list, --copies and --version-info): JSON Lines,
// one compact object per line, UTF-8, each line ended by a line feed. Numbers are JSON
// numbers, times ISO 8601 beside the shown text, and no string holds a control character.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The object as one line, with its line feed.
QString jsonLine(const QJsonObject& object);

// "hostPath": the host path as text, control characters as "?"; and, when that text does
// not give the file's name byte for byte (a name that is no UTF-8, a control character),
// "hostPathBase64": the path's bytes in base64 (RFC 4648, with padding). A script opens
// the file by those bytes where they are given, else by the text. hostBytes are the bytes
// the directory read gave (two names that decode to one text keep their own); without them
// the text is encoded as the system calls would.
void hostPathJson(QJsonObject& object, const QString& hostPath, const QByteArray& hostBytes = {});
// The same under another key (key and key + "Base64"), for a folder's path.
void pathJson(QJsonObject& object, const QString& key, const QString& hostPath, const QByteArray& hostBytes = {});

// ISO 8601 with the offset from UTC the shown local time has, e.g. 2024-05-01T10:00:00+02:00.
QString isoDateTime(const QDateTime& time);

// The header signature of a listed file (its ExeKind) as a word a script can test: NE, PE,
// LE, LX and MZ for program files; TrueType, Bitmap, Metafile, Group, Wave and Signature
// ("#!" files) for the files whose description the file kind detection gives; Other for
// anything else (also a file that could not be read).
QString kindWord(const QString& exeKind);
