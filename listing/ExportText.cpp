// The plain-text forms of the list that leave the program.
#include "listing/ExportText.h"

#include "common/Language.h"

namespace {

const QString crlf = QStringLiteral("\r\n");

QString withoutLeadingBlanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return text.mid(i);
}

QString linesWithoutFirstColumn(const QStringList& lines) {
    QString out;
    for (const QString& line : lines)
        out += withoutFirstColumn(line) + crlf;
    return out;
}

} // namespace

QString withoutFirstColumn(const QString& line) {
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? QString() : line.mid(tab + 1);
}

namespace {

QString clipboardWhere(const QString& locationLine) {
    return locationLine.isEmpty()
               ? pick("Geladene Module / Laufende Applikationen", "Loaded Module / Running Applications")
               : withoutLeadingBlanks(locationLine);
}

// Appends a piece of the text in UTF-8 with its CR LFs as LFs. A piece ends where the
// text has a line end of its own, so no CR LF and no surrogate pair spans two pieces.
void appendUtf8Lf(QByteArray& out, QStringView piece) {
    bool plain = true; // ASCII without a CR: each character is its byte
    for (const QChar c : piece) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            plain = false;
            break;
        }
    }
    if (plain) {
        const qsizetype at = out.size();
        out.resize(at + piece.size());
        char* dst = out.data() + at;
        for (const QChar c : piece)
            *dst++ = char(c.unicode());
        return;
    }
    QString text = piece.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out += text.toUtf8();
}

} // namespace

QString clipboardText(const QString& title, const QString& locationLine, const QStringList& lines) {
    return title + crlf + crlf + clipboardWhere(locationLine) + crlf + crlf + linesWithoutFirstColumn(lines);
}

QByteArray clipboardTextUtf8(const QString& title, const QString& locationLine, const QStringList& lines) {
    qsizetype estimate = title.size() + locationLine.size() + 64;
    for (const QString& line : lines)
        estimate += line.size() + 1;
    QByteArray out;
    out.reserve(estimate + estimate / 8); // room for a few characters of more than one byte
    appendUtf8Lf(out, title);
    out += "\n\n";
    appendUtf8Lf(out, clipboardWhere(locationLine));
    out += "\n\n";
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0) appendUtf8Lf(out, QStringView(line).sliced(tab + 1));
        out += '\n';
    }
    return out;
}

QString folderBlockText(const QString& locationLine, const QStringList& lines) {
    return withoutLeadingBlanks(locationLine) + crlf + crlf + linesWithoutFirstColumn(lines);
}

QString selectionText(const QString& headerLine, const QStringList& selectedLines) {
    QString out = headerLine + crlf;
    for (const QString& line : selectedLines)
        out += withoutFirstColumn(line) + crlf;
    return out;
}

QString saveFileText(const QString& title, const QDateTime& now, const QString& locationLine,
                     const QStringList& lines) {
    QString out = title + crlf + crlf;
    out += '{' + now.toString(QStringLiteral("MM-dd-yyyy")) + ',' + now.toString(QStringLiteral("HH:mm:ss")) +
           '}' + crlf;
    out += withoutLeadingBlanks(locationLine) + crlf + crlf;
    for (const QString& line : lines) {
        // Number without its blanks, marker, then the line from its fourth column on.
        const QStringList columns = line.split('\t');
        if (columns.size() < 4) {
            out += line.trimmed() + crlf;
            continue;
        }
        out += withoutLeadingBlanks(columns[0]) + '\t' + columns[1] + '\t' + columns.mid(3).join('\t') + crlf;
    }
    return out;
}

QString exchangeText(bool linked, const QString& locationLine, const QStringList& lines) {
    if (!linked) return pick("Bitte klicken Sie 'Auffrischen!'", "Please click 'Update!'");
    return withoutLeadingBlanks(locationLine) + crlf + crlf + linesWithoutFirstColumn(lines);
}
