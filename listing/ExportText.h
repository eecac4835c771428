// The plain-text forms of the list: text file, clipboard, selection and data exchange.
#pragma once

#include "common/Language.h" // windowTitleText, which every export starts with

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
// The text after the first tab of a line.
QString withoutFirstColumn(const QString& line);
// Title, CR LF, empty line, the location line without leading blanks (or the loaded
// modules text when it is empty), CR LF, empty line, every line without its first column.
QString clipboardText(const QString& title, const QString& locationLine, const QStringList& lines);
// One folder's part of that text: the location line without leading blanks, CR LF, empty
// line, every line without its first column.
QString folderBlockText(const QString& locationLine, const QStringList& lines);
// The same text as the command line prints it: in UTF-8, every CR LF an LF. Byte for byte
// clipboardText(...).replace("\r\n", "\n").toUtf8(), made in one buffer without the
// copies of the whole text in between.
QByteArray clipboardTextUtf8(const QString& title, const QString& locationLine, const QStringList& lines);
// Header line, CR LF, every selected line after the header without its first column.
QString selectionText(const QString& headerLine, const QStringList& selectedLines);
// The text file of "Save as".
QString saveFileText(const QString& title, const QDateTime& now, const QString& locationLine,
                     const QStringList& lines);
// The data-exchange item: the location line and lines, or the "please click Update!"
// text when no client is linked.
QString exchangeText(bool linked, const QString& locationLine, const QStringList& lines);
