// Code page conversions at the boundary between the bytes of Windows files and the
// program's Unicode texts: ANSI is code page 1252, OEM is code page 437.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>

// One character per byte; bytes that 1252 leaves undefined map to the C1 control of
// the same value, so that every byte survives a round trip.
QString ansiToUnicode(const QByteArray& bytes);
QString ansiToUnicode(const char* bytes, qsizetype n);
// Characters outside 1252 become "?".
QByteArray unicodeToAnsi(const QString& text);
// The same appended to out, for UTF-16 as a file may hold it: a pair of surrogates is one
// character, so one "?"; a lone surrogate is one "?" too.
void appendUnicodeAsAnsi(QStringView text, std::string& out);
// In place, byte for byte, OEM (437) to ANSI (1252); characters that ANSI lacks become
// the closest ANSI character, or "_" when there is none.
void OemToAnsi(QByteArray& bytes);
QString oemToUnicode(const QByteArray& bytes);
// Upper case one character at a time, never changing the length, as Windows upper-cases
// ANSI names: "ß", "µ" and the other characters without a capital of their own in code
// page 1252 stay as they are ("straße.dll" -> "STRAßE.DLL", not "STRASSE.DLL"), and "ÿ"
// becomes "Ÿ". Characters outside code page 1252 take their simple Unicode capital
// when it is one character of the same length.
QString AnsiUpper(const QString& text);
