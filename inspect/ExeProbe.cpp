// Classifies one file by its executable header signatures, reads the module name and
// description of 16-bit Windows modules, and appends the version resource's description.
#include "inspect/ExeProbe.h"

#include "common/Language.h"
#include "inspect/FileKind.h"
#include "platform/ByteReader.h"
#include "platform/Codepages.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/MzHeader.h"
#include "platform/NeHeader.h"
#include "platform/Resources.h"
#include "platform/Version.h"
#include "platform/VersionResource.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t versionBlockCap = 50000;

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

QByteArray cutAtNul(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// n text bytes at offset in a buffer first filled with n blanks (n is at most 255 here).
QByteArray textField(const ByteReader& r, uint64_t offset, qsizetype n) {
    QByteArray bytes = r.bytesFilled(offset, uint64_t(n));
    if (bytes.size() < n) bytes.append(n - bytes.size(), ' ');
    return bytes;
}

// A name stored as a length byte followed by that many bytes, cut at a NUL.
QByteArray countedName(const ByteReader& r, uint64_t offset) {
    const uint8_t length = r.u8(offset);
    return cutAtNul(textField(r, offset + 1, length));
}

// The first entry of the non-resident-name table (ne_nrestab, from the start of the file;
// ne_cbnrestab, its size): a counted name cut at a NUL, of which only the bytes inside
// the table count (blanks stand for the others, as for those past the end of the file).
// A table of no bytes or at offset 0 is missing and holds none.
QByteArray nonResidentDescription(const ByteReader& r, const NeHeader& ne) {
    const uint64_t table = ne.ne_nrestab;
    const uint64_t tableSize = ne.ne_cbnrestab;
    if (table == 0 || tableSize == 0) return QByteArray();
    const uint8_t length = r.u8(table);
    QByteArray bytes = textField(r, table + 1, length);
    const qsizetype inside = qsizetype(std::min<uint64_t>(tableSize - 1, length));
    bytes.replace(inside, bytes.size() - inside, QByteArray(bytes.size() - inside, ' '));
    return cutAtNul(bytes);
}

void noKnownKind(ExeProbe& p, bool german) {
    p.moduleName = pick(german, "<Kein Modul>", "<no module>");
    p.description = pick(german, "<Keine Beschreibung>", "<no description>");
}

// A file that could not be inspected at all.
ExeProbe unreadFile(bool german) {
    ExeProbe p;
    p.kind = QStringLiteral("  ");
    noKnownKind(p, german);
    p.marker = QStringLiteral("  ");
    return p;
}

ExeProbe probe(const QString& path, bool german, bool markLoaded) {
    ExeProbe p;
    QByteArray kindBytes, nameBytes, rawDescription;
    bool windowsModule = false;
    {
        const ByteReader r = openFileReader(path);
        if (!r.valid()) {
            // Missing, no regular file (a FIFO would block) or unreadable: listed as a
            // file of no known kind, without asking anything else of the file.
            return unreadFile(german);
        }
        kindBytes = textField(r, 0, 2);
        p.origin = readModuleOrigin(r);
        // Without "@" as the low byte of the relocation-table offset the probe calls the
        // file a DOS program, whatever e_lfanew points at (the version services still
        // follow it). Otherwise the header lies where the version services find it, so
        // that the version and its description suffix belong to the module whose names
        // are shown.
        const std::optional<MzHeader> mz = readMzHeader(r);
        const std::optional<uint64_t> newHeaderAt =
            mz && (mz->e_lfarlc & 0xFFu) == '@' ? newHeaderOffset(*mz) : std::nullopt;
        if (newHeaderAt) {
            const uint64_t newHeader = *newHeaderAt;
            kindBytes = textField(r, newHeader, 2);
            if (kindBytes == "NE") {
                windowsModule = true;
                // What a short file lacks of the header reads as 0.
                const ZeroFilled headerBytes(r, newHeader, kNeHeaderSize);
                const NeHeader ne = readNeHeader(headerBytes.reader()).value_or(NeHeader{});
                nameBytes = countedName(r, newHeader + ne.ne_restab);
                rawDescription = nonResidentDescription(r, ne);
            }
        }
    }
    p.kind = ansiToUnicode(kindBytes);

    if (windowsModule) {
        p.moduleName = ansiToUnicode(nameBytes);
        if (trimBlanks(ansiToUnicode(rawDescription)).isEmpty()) {
            p.description = pick(german, "<Beschreibungstext fehlt>", "<description text is missing>");
        } else {
            OemToAnsi(rawDescription);
            p.description = ansiToUnicode(rawDescription);
        }
        p.marker = markLoaded ? loadedMarker(p.moduleName) : QString();
        p.description += versionDescriptionSuffix(path);
        return p;
    }

    if (p.kind == QLatin1String("MZ")) {
        p.moduleName = QStringLiteral("--");
        p.description = pick(german, "<DOS-Applikation>", "<DOS application>");
    } else if (p.kind == QLatin1String("PE")) {
        p.moduleName = QStringLiteral("<?>");
        p.description = pick(german, "<32-Bit-Applikation>", "<32-bit application>");
    } else if (p.kind == QLatin1String("LX")) {
        p.moduleName = QStringLiteral("<?>");
        p.description = pick(german, "<OS/2-Applikation>", "<OS/2 application>");
    } else {
        noKnownKind(p, german);
        describeFileKind(path, p.description, german);
    }
    p.description += versionDescriptionSuffix(path);
    p.marker = QStringLiteral("  ");
    return p;
}

ExeProbe probeWith(const QString& path, bool german, bool markLoaded) {
    try {
        return probe(path, german, markLoaded);
    } catch (...) {
        // Nothing about one file may stop a listing: what could not be inspected is a
        // file of no known kind.
        return unreadFile(german);
    }
}

} // namespace

ExeProbe probeExecutable(const QString& path) {
    return probeExecutable(path, germanLanguage());
}

ExeProbe probeExecutable(const QString& path, bool german) {
    return probeWith(path, german, true);
}

ExeProbe probeExecutableUnmarked(const QString& path, bool german) {
    return probeWith(path, german, false);
}

QString loadedMarker(const QString& moduleName) {
    // The module list is read here, on the calling thread: a list that cannot be had
    // leaves the line "not loaded" rather than ending the listing.
    try {
        return GetModuleHandle(moduleName) != 0 ? QString::fromUtf8("×") : QStringLiteral("o");
    } catch (const std::bad_alloc&) {
        return QStringLiteral("o");
    }
}

QString versionDescriptionSuffix(const QString& path) {
    uint32_t handle = 0;
    const uint32_t size = std::min(GetFileVersionInfoSize(path, &handle), versionBlockCap);
    if (size == 0) return QString();
    std::vector<uint8_t> block(size, 0);
    GetFileVersionInfo(path, handle, size, block.data());

    const uint8_t* const begin = block.data();
    const uint8_t* const end = begin + block.size();
    // A value is used only as far as it lies inside the block.
    auto valueBytes = [&](const void* value, uint32_t len) -> ByteReader {
        const auto* p = static_cast<const uint8_t*>(value);
        if (p == nullptr || p < begin || p > end) return ByteReader();
        return ByteReader(p, std::min<size_t>(len, size_t(end - p)));
    };

    const void* value = nullptr;
    uint32_t len = 0;
    if (!VerQueryValue(begin, size, QStringLiteral("\\VarFileInfo\\Translation"), &value, &len) || len == 0)
        return QString();
    const ByteReader translation = valueBytes(value, len);
    // An entry is a language word and a code page word; a shorter value names no table.
    uint16_t language = 0, codePage = 0;
    if (!translation.readU16Le(0, language) || !translation.readU16Le(2, codePage)) return QString();
    const QString key = QStringLiteral("%1%2")
                            .arg(language, 4, 16, QLatin1Char('0'))
                            .arg(codePage, 4, 16, QLatin1Char('0'))
                            .toUpper();

    value = nullptr;
    len = 0;
    if (!VerQueryValue(begin, size, "\\StringFileInfo\\" + key + "\\FileDescription", &value, &len))
        return QString();
    const ByteReader text = valueBytes(value, len);
    const QString description = trimBlanks(ansiToUnicode(cutAtNul(text.bytesAvailable(0, text.size()))));
    return " [(VerInfo) --> " + description + "]";
}

void stripAtNulInPlace(QString& text) {
    text = stripAtNul(text);
}
