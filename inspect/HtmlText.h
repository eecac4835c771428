// An HTML page as plain text for the text view: tags dropped, line-break and
// paragraph-end tags as line breaks, character entities as the characters of code page
// 1252. A forgiving single pass over the lines, not an HTML parser. QtCore only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

// A page is converted up to this many bytes; the text of a longer one ends with the
// marker lines of htmlCutMarker.
inline constexpr uint64_t htmlPageBytes = 16u << 20;
inline constexpr char htmlCutMarker[] = "\r\n_________\r\n |<16M>|  ";

// One entity name (the text between "&" and ";") as its character, or the name itself
// when it is not known: a plain decimal number ("#65"; "#065" is none) gives the code
// page 1252 character of a code up to 255 and the Unicode character of a higher one; a
// name containing "uml" gives the letter with a diaeresis; then the table of names.
QString htmlEntityText(QStringView name);

// Converts one line (no line ends in it, though any it holds become CR LF), carrying
// insideTag from line to line: a tag that does not close on its line goes on to the
// next. Trailing blanks are removed.
QString htmlLineToText(QStringView line, bool& insideTag);

// The page's bytes as text: each line converted, empty results dropped, every line that
// remains preceded by CR LF. Lines end at CR LF, a lone CR or a lone LF.
QString htmlBytesToText(const QByteArray& page, bool cutAtEnd = false);

struct PageText {
    bool readable = false; // false: gone, no regular file, or cannot be read
    bool cut = false;      // the page is longer than htmlPageBytes
    QString text;
};
// htmlToText of a host file: at most htmlPageBytes are read, in one bounded read.
PageText htmlToText(const QString& hostPath);
