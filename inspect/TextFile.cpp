// Reading and decoding the text view's text, and the search in it.
#include "inspect/TextFile.h"

#include "common/Language.h"
#include "platform/ByteReader.h"
#include "platform/Codepages.h"
#include "platform/HostNames.h"

#include <algorithm>

namespace {

// How many bytes at the end belong to a UTF-8 character that the cut broke: a lead
// byte followed by fewer continuation bytes than it announces.
qsizetype brokenTail(const QByteArray& bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = uint8_t(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue; // a continuation byte: look further back
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

QString decodeFileText(const QByteArray& bytes, bool cutAtEnd) {
    const qsizetype tail = cutAtEnd ? brokenTail(bytes) : 0;
    const qsizetype whole = bytes.size() - tail;
    bool ascii = true;
    for (qsizetype i = 0; i < whole && ascii; ++i)
        ascii = uint8_t(bytes[i]) < 0x80;
    if (ascii || !isValidUtf8(bytes.constData(), whole)) {
        if (ascii && tail == 0) return QString::fromLatin1(bytes);
        return ansiToUnicode(bytes);
    }
    QString text = QString::fromUtf8(bytes.constData(), whole);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    if (tail > 0) text += ansiToUnicode(bytes.constData() + whole, tail);
    return text;
}

FileText textViewText(const QString& hostPath) {
    FileText out;
    const ByteReader reader = ByteReader::openFile(hostPath);
    if (!reader.valid()) return out;
    const uint64_t wanted = std::min(reader.size(), textViewBytes);
    const QByteArray bytes = reader.bytesAvailable(0, wanted);
    if (uint64_t(bytes.size()) != wanted) return out;
    out.readable = true;
    out.cut = reader.size() > textViewBytes;
    out.text = decodeFileText(bytes, out.cut);
    if (out.cut) out.text += QString::fromLatin1(textCutMarker);
    return out;
}

QString unreadableFileMessage(const QString& path) {
    return pick("Die Datei '", "The file '") + path + pick("' kann nicht gelesen werden.", "' cannot be read.");
}

qsizetype findInText(const QString& text, const QString& wanted, qsizetype from) {
    if (wanted.isEmpty() || text.isEmpty()) return -1;
    from = std::clamp<qsizetype>(from, 0, text.size());
    const qsizetype after = text.indexOf(wanted, from, Qt::CaseInsensitive);
    if (after >= 0) return after;
    // Once round: a hit that starts before from may reach past it.
    const qsizetype before = text.indexOf(wanted, 0, Qt::CaseInsensitive);
    return before >= 0 && before < from ? before : -1;
}

QString withLineFeeds(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}
