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

QString clipboardText(const QString& title, const QString& locationLine, const QStringList& lines) {
    const QString where = locationLine.isEmpty() ? pick("Geladene Module / Laufende Applikationen",
                                                        "Loaded Module / Running Applications")
                                                 : withoutLeadingBlanks(locationLine);
    return title + crlf + crlf + where + crlf + crlf + linesWithoutFirstColumn(lines);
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
