// Wine's mark after the DOS header, the library flag of the module header, and the texts
// made of them.
#include "inspect/ModuleOrigin.h"

#include "common/Language.h"
#include "platform/Files.h"
#include "platform/MzHeader.h"
#include "platform/NeHeader.h"
#include "platform/PeHeader.h"
#include "platform/Resources.h"
#include "platform/ShownText.h"

namespace {

// Classifies a file from a few bytes read through the bounded reader, then words the result for a
// tooltip, the command line and JSON. readModuleOrigin gathers the facts once, and the text and
// JSON functions work from those without going back to the file. The override is looked up
// separately by libraryOverride and handed in as an optional: no value means no entry, while an
// empty string is an entry that the tooltip shows as disabled.
constexpr uint64_t kMarkOffset = 0x40;
constexpr QByteArrayView kBuiltinMark("Wine builtin DLL");
constexpr QByteArrayView kPlaceholderMark("Wine placeholder DLL");
constexpr uint16_t kNeLibraryFlag = 0x8000;
constexpr uint16_t kPeDllFlag = 0x2000; // IMAGE_FILE_DLL
constexpr uint64_t kNeFlagsOffset = 0x0C;

bool markedWith(const ByteReader& file, QByteArrayView mark) {
    // Asks for one byte more than the mark to take in its NUL: 17 bytes for the 16 of "Wine
    // builtin DLL". The size test comes first because first() and back() need those bytes to be
    // there.
    const QByteArray bytes = file.bytesAvailable(kMarkOffset, uint64_t(mark.size()) + 1);
    return bytes.size() == mark.size() + 1 && QByteArrayView(bytes).first(mark.size()) == mark &&
           bytes.back() == '\0';
}

bool isLibrary(const ByteReader& file) {
    const NewHeader header = findNewHeader(file);
    switch (header.kind) {
    case NewHeaderKind::Ne:
        return (file.u16le(header.offset + kNeFlagsOffset) & kNeLibraryFlag) != 0;
    case NewHeaderKind::Pe:
        // Characteristics counts from the PE file header and that from the new header, so the
        // offsets add up. A value of 0x2102 has the bit 0x2000 set and is a library.
        return (file.u16le(header.offset + kPeFileHeaderOffset + pe_file_header::Characteristics) &
                kPeDllFlag) != 0;
    default:
        return false;
    }
}

} // namespace

ModuleOriginFacts readModuleOrigin(const ByteReader& file) {
    ModuleOriginFacts facts;
    uint16_t magic = 0;
    // A file too short for the two magic bytes leaves here with the defaults, None and no library.
    if (!file.readU16Le(0, magic) || magic != kMzMagic) return facts;
    if (markedWith(file, kBuiltinMark))
        facts.origin = ModuleOrigin::WineBuiltin;
    else if (markedWith(file, kPlaceholderMark))
        facts.origin = ModuleOrigin::WinePlaceholder;
    else
        facts.origin = ModuleOrigin::Native;
    // Independent of the mark, so a native DLL can have an override too.
    facts.library = isLibrary(file);
    return facts;
}

ModuleOriginFacts moduleOriginOf(const QString& path) {
    try {
        // The catch covers a failure while reading as well as one while opening.
        return readModuleOrigin(openFileReader(path));
    } catch (...) {
        // A file that cannot be looked at has no origin to tell.
        return {};
    }
}

std::optional<QString> libraryOverride(const ModuleOriginFacts& facts, QStringView fileName,
                                       const DllOverrides& overrides) {
    if (!facts.library) return std::nullopt;
    return overrides.overrideFor(fileName);
}

QString originWord(ModuleOrigin origin) {
    switch (origin) {
    case ModuleOrigin::Native:
        return QStringLiteral("native");
    case ModuleOrigin::WineBuiltin:
        return QStringLiteral("wine-builtin");
    case ModuleOrigin::WinePlaceholder:
        return QStringLiteral("wine-placeholder");
    case ModuleOrigin::None:
        break;
    }
    return QString();
}

QString originText(ModuleOrigin origin, bool german) {
    switch (origin) {
    case ModuleOrigin::Native:
        return pick(german, "nativ", "native");
    case ModuleOrigin::WineBuiltin:
        return pick(german, "Wine-eigen", "Wine builtin");
    case ModuleOrigin::WinePlaceholder:
        return pick(german, "Wine-Platzhalter", "Wine placeholder");
    case ModuleOrigin::None:
        break;
    }
    return QString();
}

QString originToolTip(ModuleOrigin origin, const std::optional<QString>& dllOverride, bool german) {
    if (origin == ModuleOrigin::None) return QString();
    QString text = pick(german, "Herkunft: ", "Origin: ") + originText(origin, german);
    // Tests for an entry, not for text: "n,b" gives a second line "DLL override: n,b".
    if (dllOverride)
        text += QLatin1Char('\n') + pick(german, "DLL-Override: ", "DLL override: ") +
                (dllOverride->isEmpty() ? pick(german, "deaktiviert", "disabled")
                                        : withoutControls(*dllOverride));
    return text;
}

void addOriginJson(QJsonObject& object, const ModuleOriginFacts& facts,
                   const std::optional<QString>& dllOverride) {
    if (facts.origin == ModuleOrigin::None) return;
    object.insert(QStringLiteral("origin"), originWord(facts.origin));
    // An empty override is still inserted, as an empty string and not as the tooltip's word.
    if (facts.library && dllOverride)
        object.insert(QStringLiteral("override"), withoutControls(*dllOverride));
}
