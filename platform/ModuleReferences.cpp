// Where the module names lie:
// - NE: ne_cmod entries of the module-reference table (ne_modtab, words), each an offset
//   into the imported-name table (ne_imptab) of a counted name; both tables from the NE
//   header's start. The module's own name is the resident-name table's first entry.
// - PE: data directories 0 (export), 1 (import) and 13 (delay import), RVAs mapped through
//   the section table (or the headers, below the first section). Import descriptors are 20
//   bytes, Name at +12, and end at one of all zeros; delay descriptors are 32 bytes,
//   Attributes at +0 (bit 0: the fields are RVAs, else virtual addresses from ImageBase
//   where they lie above it),
//   DllNameRVA at +4, and end at a zero name. An export address entry whose RVA lies inside
//   the export directory is a forwarder "MODULE.Function" or "MODULE.#12".
#include "platform/ModuleReferences.h"

#include "platform/Codepages.h"
#include "platform/NeHeader.h"
#include "platform/PeHeader.h"
#include "platform/Resources.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr uint64_t kImportDescriptorSize = 20;
constexpr uint64_t kDelayDescriptorSize = 32;
constexpr uint64_t kExportDirectorySize = 40;

void addOnce(QStringList& list, const QString& name) {
    if (!name.isEmpty() && !list.contains(name)) list.append(name);
}

// The bytes from offset up to a NUL, the end of the reader or the cap; capped tells
// whether the cap cut the name.
QByteArray nulEnded(const ByteReader& r, uint64_t offset, bool& capped) {
    const QByteArray bytes = r.bytesAvailable(offset, kMaxModuleNameBytes + 1);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) return bytes.left(nul);
    if (bytes.size() > qsizetype(kMaxModuleNameBytes)) {
        capped = true;
        return bytes.left(qsizetype(kMaxModuleNameBytes));
    }
    return bytes;
}

QString countedName(const ByteReader& r, uint64_t offset) {
    return ansiToUnicode(neCountedName(r, offset));
}

void readNe(const ByteReader& file, uint64_t ne, ModuleReferences& out) {
    const std::optional<NeHeader> h = readNeHeaderAt(file, ne);
    if (!h) return;
    out.kind = ModuleReferences::Kind::Ne;
    out.library = (h->ne_flags & 0x8000) != 0;
    out.moduleName = countedName(file, ne + h->ne_restab);
    const uint64_t modtab = ne + h->ne_modtab, imptab = ne + h->ne_imptab;
    const size_t count = std::min<size_t>(h->ne_cmod, kMaxModuleReferences);
    if (h->ne_cmod > kMaxModuleReferences) out.capped = true;
    for (size_t i = 0; i < count; ++i) {
        uint16_t offset = 0;
        if (!file.readU16Le(modtab + 2 * uint64_t(i), offset)) break;
        addOnce(out.neModules, countedName(file, imptab + offset));
    }
}

struct Section {
    uint32_t virtualAddress, size, rawPointer;
};

struct PeImage {
    const ByteReader& file;
    std::vector<Section> sections;
    uint32_t headersSize = 0;

    // A reader from the RVA to the end of what maps there (its section, or the headers).
    ByteReader at(uint32_t rva) const {
        for (const Section& s : sections) {
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.size) continue;
            const uint64_t into = rva - s.virtualAddress;
            return file.sub(uint64_t(s.rawPointer) + into, uint64_t(s.size) - into);
        }
        const uint32_t firstSection =
            sections.empty() ? headersSize
                             : std::min_element(sections.begin(), sections.end(), [](auto& a, auto& b) {
                                   return a.virtualAddress < b.virtualAddress;
                               })->virtualAddress;
        if (rva < headersSize && rva < firstSection) return file.sub(rva, uint64_t(headersSize) - rva);
        return ByteReader();
    }

    QString nameAt(uint32_t rva, bool& capped) const {
        const ByteReader r = at(rva);
        if (r.size() == 0) return QString();
        return ansiToUnicode(nulEnded(r, 0, capped));
    }
};

void readPe(const ByteReader& file, uint64_t pe, ModuleReferences& out) {
    namespace oh = pe_optional_header;
    const std::optional<PeHeaders> headers = readPeHeaders(file, pe);
    if (!headers) return;
    out.kind = ModuleReferences::Kind::Pe;
    out.library = (headers->characteristics & 0x2000) != 0; // IMAGE_FILE_DLL
    if (headers->magic != oh::kMagicPe32 && headers->magic != oh::kMagicPe32Plus) return;
    out.pe32plus = headers->magic == oh::kMagicPe32Plus;
    if (headers->numberOfRvaAndSizes == 0) return; // no data directories, so no tables
    const uint64_t imageBase = headers->imageBase;
    auto directory = [&](uint32_t index) { return headers->directory(file, index); };

    PeImage image{file, {}, headers->sizeOfHeaders};
    for (const PeSection& s : readPeSections(file, *headers)) {
        // Only what the file holds maps: the smaller of the two sizes (a VirtualSize of 0
        // leaves the raw size).
        const uint32_t size = s.virtualSize != 0 ? std::min(s.virtualSize, s.rawSize) : s.rawSize;
        image.sections.push_back({s.virtualAddress, size, s.rawPointer});
    }

    // Import descriptors.
    if (const auto [rva, size] = directory(IMAGE_DIRECTORY_ENTRY_IMPORT); rva != 0) {
        (void)size; // the table ends at its zero descriptor, whatever the size says
        const ByteReader imports = image.at(rva);
        for (uint64_t i = 0;; ++i) {
            if (i >= kMaxModuleReferences) {
                out.capped = true;
                break;
            }
            const uint64_t d = i * kImportDescriptorSize;
            if (!imports.contains(d, kImportDescriptorSize)) break;
            const uint32_t name = imports.u32le(d + 12);
            bool zero = true;
            for (uint64_t k = 0; k < kImportDescriptorSize; k += 4)
                zero = zero && imports.u32le(d + k) == 0;
            if (zero) break;
            if (name != 0) addOnce(out.imports, image.nameAt(name, out.capped));
        }
    }

    // Delay-import descriptors, in the RVA form (Attributes bit 0) or the older form of
    // virtual addresses.
    if (const auto [rva, size] = directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT); rva != 0) {
        (void)size;
        const ByteReader delays = image.at(rva);
        for (uint64_t i = 0;; ++i) {
            if (i >= kMaxModuleReferences) {
                out.capped = true;
                break;
            }
            const uint64_t d = i * kDelayDescriptorSize;
            uint32_t attributes = 0, name = 0;
            if (!delays.readU32Le(d, attributes) || !delays.readU32Le(d + 4, name) || name == 0) break;
            // Without the RVA bit the name is a virtual address where it lies above the
            // image base and maps there; otherwise (a PE32+ image base lies beyond any
            // 32-bit field) it is taken as an RVA.
            uint32_t nameRva = name;
            if ((attributes & 1) == 0 && name >= imageBase &&
                image.at(uint32_t(name - imageBase)).size() != 0)
                nameRva = uint32_t(name - imageBase);
            addOnce(out.delayImports, image.nameAt(nameRva, out.capped));
        }
    }

    // The export directory: its name, and the forwarders among its address entries.
    if (const auto [rva, size] = directory(IMAGE_DIRECTORY_ENTRY_EXPORT); rva != 0 && size != 0) {
        const ByteReader exports = image.at(rva);
        if (!exports.contains(0, kExportDirectorySize)) return;
        if (const uint32_t name = exports.u32le(12); name != 0)
            out.moduleName = image.nameAt(name, out.capped);
        const uint32_t functions = exports.u32le(20), addresses = exports.u32le(28);
        const ByteReader entries = image.at(addresses);
        const uint64_t inTable = std::min<uint64_t>(functions, entries.size() / 4);
        if (functions > kMaxExportEntriesRead) out.capped = true;
        const uint64_t n = std::min<uint64_t>(inTable, kMaxExportEntriesRead);
        for (uint64_t i = 0; i < n && out.forwarders.size() < qsizetype(kMaxModuleReferences); ++i) {
            const uint32_t entry = entries.u32le(i * 4);
            if (entry < rva || entry - rva >= size) continue;
            const QString text = image.nameAt(entry, out.capped);
            const qsizetype dot = text.lastIndexOf('.');
            if (dot <= 0) continue;
            addOnce(out.forwarders, text.left(dot));
        }
    }
}

} // namespace

QStringList ModuleReferences::all() const {
    QStringList names = neModules;
    for (const QStringList* list : {&imports, &delayImports, &forwarders})
        for (const QString& name : *list)
            addOnce(names, name);
    return names;
}

ModuleReferences readModuleReferences(const ByteReader& file) {
    ModuleReferences out;
    const NewHeader header = findNewHeader(file);
    if (header.kind == NewHeaderKind::Ne)
        readNe(file, header.offset, out);
    else if (header.kind == NewHeaderKind::Pe)
        readPe(file, header.offset, out);
    return out;
}

QString moduleKey(const QString& name) {
    QString key = name.trimmed();
    const qsizetype dot = key.lastIndexOf('.');
    if (dot > 0) key.truncate(dot);
    return key.toUpper();
}
