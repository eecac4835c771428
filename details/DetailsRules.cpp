// The rules of the details window: value fields, kind tests, button visibility and texts.
#include "details/DetailsRules.h"

#include "common/Language.h"
#include "common/NumberFormat.h"
#include "common/Paths.h"
#include "inspect/PlaceableHeader.h"
#include "platform/ByteReader.h"
#include "platform/DibHeader.h"
#include "platform/DllOverrides.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/Regional.h"

#include <QRegularExpression>

#include <sys/stat.h>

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
    FileStat st;
    const QByteArray hostBytes = facts.hostPath.isEmpty() ? QByteArray() : facts.hostFileBytes();
    if (!hostBytes.isEmpty()) {
        // By the bytes the listing read, so that a name that decodes like another shows its own file.
        struct stat now {};
        if (::stat(hostBytes.constData(), &now) == 0) {
            st.exists = true;
            st.isDirectory = S_ISDIR(now.st_mode);
            st.size = now.st_size > 0 ? uint64_t(now.st_size) : 0;
            st.modifiedSecs = int64_t(now.st_mtim.tv_sec);
        }
    } else {
        st = statPath(facts.hostPath.isEmpty() ? facts.path : facts.hostPath);
    }
    if (!st.exists || st.isDirectory) return std::nullopt;
    DetailsRequest rq;
    rq.path = facts.path;
    rq.hostBytes = hostBytes;
    rq.identity = facts.identity;
    rq.deleteMode = deleteMode;
    rq.origin = facts.origin;
    rq.dllOverride = libraryOverride(facts.origin, fileNamePart(facts.path), *prefixDllOverrides());
    rq.fields = detailsFieldsFor(facts, modulesMode, QDateTime::fromSecsSinceEpoch(st.modifiedSecs), st.size);
    // A 32-bit file, as its fields tell it: the module name cannot be told, and the
    // description carries the 32-bit marker.
    rq.loadedByProcess = facts.moduleName == QLatin1String("<?>") &&
                         facts.description.startsWith(QLatin1String("<32")) &&
                         fileUsage(facts.hostPath.isEmpty() ? facts.path : facts.hostPath) > 0;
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

bool unloadButtonShown(const DetailsFields& fields, bool loadedByProcess) {
    if (loadedByProcess) return true;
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

void applyRunRule(const QString& path, const DetailsFields& fields, DetailsButtons& buttons,
                  bool loadedByProcess) {
    buttons.run = buttons.settings = false;
    if (loadedByProcess) return;
    if (!fields.description.startsWith(QLatin1String("<32")) && !fields.module.contains(QLatin1String("<n")))
        return;
    if (endsWithNoCase(path, "exe")) {
        buttons.run = true;
    } else if (endsWithNoCase(path, "scr")) {
        buttons.run = true;
        buttons.settings = true;
    }
}

DetailsButtons detailsButtons(const QString& path, const DetailsFields& fields, unsigned waveDevices,
                              bool loadedByProcess) {
    // The bitmap, metafile and text tests read the same file: it is opened once for all.
    const FileReuseScope reuse;
    DetailsButtons b;
    b.version = hasVersion(fields.version);
    b.unload = unloadButtonShown(fields, loadedByProcess);
    b.group = endsWithNoCase(path, ".GRP");
    b.play = b.stop = isWaveFile(fields, waveDevices);
    b.bitmap = isBitmapFile(path, fields);
    b.metafile = isPlaceableMetafile(path, fields);
    b.trueType = endsWithNoCase(path, ".TTF");
    b.fontCheck = endsWithNoCase(path, ".FOT");
    const bool text = isTextFile(path, fields);
    b.html = text && endsWithNoCase(path, ".HTM");
    b.text = text && !b.html;
    applyRunRule(path, fields, b, loadedByProcess);
    return b;
}
