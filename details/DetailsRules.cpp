// The rules of the details window: value fields, kind tests, button visibility and texts.
#include "details/DetailsRules.h"

#include "common/Language.h"
#include "common/NumberFormat.h"
#include "common/Paths.h"
#include "inspect/PlaceableHeader.h"
#include "platform/ByteReader.h"
#include "platform/DibHeader.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Regional.h"

#include <QRegularExpression>

namespace {

constexpr uint64_t textTestBytes = 10240;
// The metafile test reads the placeable header up to its units per inch.
constexpr uint64_t placeableTestBytes = 16;
// The bitmap test reads the file header and the information header up to biCompression.
constexpr uint64_t bitmapTestBytes = 34;

ByteReader openForKindTest(const QString& path) {
    // Host paths come from tests and the command line; DOS paths from the window.
    return openFileReader(path);
}

bool endsWithNoCase(const QString& path, const char* ending) {
    return path.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

} // namespace

DetailsFields detailsFieldsFor(const FileFacts& facts, bool modulesMode, const QDateTime& modified,
                               uint64_t size) {
    DetailsFields f;
    f.version = facts.version;
    f.module = facts.moduleName;
    if (modulesMode || facts.marker == QString::fromUtf8("×"))
        f.module += pick(" <geladen>", " <loaded>");
    else if (facts.marker == QLatin1String("o"))
        f.module += pick(" <nicht geladen>", " <not loaded>");
    f.description = facts.description;
    const qsizetype cut = f.description.indexOf(QLatin1String("[(VerInfo) --> "));
    if (cut >= 0) f.description.truncate(cut);
    f.dateTime = shortDateText(modified.date()) + QStringLiteral(", ") + longTimeText(modified.time());
    f.size = formatGrouped(size, false) + QStringLiteral(" Bytes");
    return f;
}

std::optional<DetailsRequest> detailsRequestFor(const FileFacts& facts, bool modulesMode, bool deleteMode) {
    const FileStat st = statPath(facts.hostPath.isEmpty() ? facts.path : facts.hostPath);
    if (!st.exists || st.isDirectory) return std::nullopt;
    DetailsRequest rq;
    rq.path = facts.path;
    rq.deleteMode = deleteMode;
    rq.fields = detailsFieldsFor(facts, modulesMode, QDateTime::fromSecsSinceEpoch(st.modifiedSecs), st.size);
    return rq;
}

QString deleteModeNotice() {
    return pick("...wird jetzt gelöscht.", "...will be deleted now.");
}

QString copiesHeadingText(const QString& path) {
    return pick("Weitere Verzeichnisse mit der Datei", "Further directories holding the file") + ' ' +
           fileNamePart(path) + ':';
}

double leadingNumber(const QString& text) {
    // Val skips blanks, reads digits with at most one decimal point and stops at anything else.
    QString digits;
    bool point = false;
    for (const QChar c : text) {
        if (c == ' ' || c == '\t') continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == '.' && !point) {
            point = true;
            digits += c;
        } else {
            break;
        }
    }
    if (digits.isEmpty() || digits == QLatin1String(".")) return 0;
    return digits.toDouble();
}

bool hasVersion(const QString& versionField) {
    if (leadingNumber(versionField) > 0) return true;
    static const QRegularExpression dotted(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    return dotted.match(versionField).hasMatch();
}

bool unloadButtonShown(const DetailsFields& fields) {
    if (fields.version == QLatin1String("--")) return false;
    for (const char* marker : {"<n", "<K", "<?"})
        if (fields.module.contains(QLatin1String(marker))) return false;
    return true;
}

bool isWaveFile(const DetailsFields& fields, unsigned waveDevices) {
    if (hasVersion(fields.version)) return false;
    return fields.description.startsWith(QLatin1String("WAVE")) && waveDevices != 0;
}

bool isBitmapFile(const QString& path, const DetailsFields& fields) {
    if (hasVersion(fields.version)) return false;
    // The rest of the information header need not be there.
    const ByteReader r = openForKindTest(path);
    if (!r.contains(0, bitmapTestBytes)) return false;
    const std::optional<BitmapFileHeader> file = readBitmapFileHeader(r);
    const ZeroFilled infoBytes(r, kBitmapFileHeaderSize, kBitmapInfoHeaderSize);
    const std::optional<BitmapInfoHeader> info = readBitmapInfoHeader(infoBytes.reader());
    return file && info && file->bfType == kBitmapFileType && info->biWidth > 0 && info->biHeight > 0 &&
           info->biSize == kBitmapInfoHeaderSize && info->biPlanes == 1;
}

bool isPlaceableMetafile(const QString& path, const DetailsFields& fields) {
    if (hasVersion(fields.version)) return false;
    // The reserved and checksum words need not be there.
    const ByteReader r = openForKindTest(path);
    if (!r.contains(0, placeableTestBytes)) return false;
    const ZeroFilled header(r, 0, kPlaceableHeaderSize);
    return readPlaceableHeader(header.reader()).has_value();
}

bool isTextFile(const QString& path, const DetailsFields& fields) {
    if (hasVersion(fields.version)) return false;
    const ByteReader r = openForKindTest(path);
    if (!r.valid()) return false;
    const QByteArray head = r.bytesAvailable(0, std::min<uint64_t>(r.size(), textTestBytes));
    return !head.contains('\0');
}

void applyRunRule(const QString& path, const DetailsFields& fields, DetailsButtons& buttons) {
    buttons.run = buttons.settings = false;
    if (!fields.description.startsWith(QLatin1String("<32")) && !fields.module.contains(QLatin1String("<n")))
        return;
    if (endsWithNoCase(path, "exe")) {
        buttons.run = true;
    } else if (endsWithNoCase(path, "scr")) {
        buttons.run = true;
        buttons.settings = true;
    }
}

DetailsButtons detailsButtons(const QString& path, const DetailsFields& fields, unsigned waveDevices) {
    // The bitmap, metafile and text tests read the same file: it is opened once for all.
    const FileReuseScope reuse;
    DetailsButtons b;
    b.version = hasVersion(fields.version);
    b.unload = unloadButtonShown(fields);
    b.group = endsWithNoCase(path, ".GRP");
    b.play = b.stop = isWaveFile(fields, waveDevices);
    b.bitmap = isBitmapFile(path, fields);
    b.metafile = isPlaceableMetafile(path, fields);
    b.trueType = endsWithNoCase(path, ".TTF");
    b.fontCheck = endsWithNoCase(path, ".FOT");
    const bool text = isTextFile(path, fields);
    b.html = text && endsWithNoCase(path, ".HTM");
    b.text = text && !b.html;
    applyRunRule(path, fields, b);
    return b;
}
