// JSON Lines of the command line: one compact object per line, and the fields that every
// mode writes alike.
#include "common/JsonLines.h"

#include "platform/HostNames.h"
#include "platform/ShownText.h"

#include <QJsonDocument>

// Compact output has no line breaks of its own, and a line feed inside a string is written as an
// escape, so the one appended here is the only one and a reader can split at it.
QString jsonLine(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

void hostPathJson(QJsonObject& object, const QString& hostPath, const QByteArray& hostBytes) {
    pathJson(object, QStringLiteral("hostPath"), hostPath, hostBytes);
}

void pathJson(QJsonObject& object, const QString& key, const QString& hostPath, const QByteArray& hostBytes) {
    const QByteArray bytes = hostBytes.isEmpty() ? encodeHostPath(hostPath) : hostBytes;
    const QString shown = withoutControls(hostPath);
    object.insert(key, shown);
    // The comparison uses the text after its control characters are replaced, so it catches those
    // as well as undecodable bytes. A tab in "a", tab, "b" shows as "a?b": 61 3F 62 against 61 09
    // 62, so the bytes are added.
    if (shown.toUtf8() != bytes)
        object.insert(key + QStringLiteral("Base64"), QString::fromLatin1(bytes.toBase64()));
}

QString isoDateTime(const QDateTime& time) {
    if (!time.isValid()) return QString();
    // Qt writes no offset for a plain local time; converting to a fixed offset keeps the moment
    // and makes it appear.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QString kindWord(const QString& exeKind) {
    static const struct {
        const char16_t* kind;
        const char* word;
    } words[] = {
        {u"NE", "NE"},    {u"PE", "PE"},         {u"LE", "LE"},        {u"LX", "LX"},
        {u"MZ", "MZ"},    {u"\0\1", "TrueType"}, {u"BM", "Bitmap"},    {u"\u00D7\u00CD", "Metafile"},
        {u"PM", "Group"}, {u"RI", "Wave"},       {u"#!", "Signature"},
    };
    for (const auto& w : words)
        if (exeKind == QStringView(w.kind, 2)) return QString::fromLatin1(w.word);
    return QStringLiteral("Other");
}
