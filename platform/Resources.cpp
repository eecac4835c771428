// Where the resources of NE, PE and LE modules lie:
// - NE: resource table at NE + ne_rsrctab: alignment shift word (above 16 refused), then
//   TYPEINFO records (rtTypeID, rtResourceCount, reserved dword) each followed by its
//   12-byte NAMEINFO records (rnOffset and rnLength in alignment units, flags, rnID, two
//   reserved words); type 0 ends the table, and a table that runs out before it is refused.
//   An id or type without its high bit is the offset of a counted name in the table.
// - PE: data directory IMAGE_DIRECTORY_ENTRY_RESOURCE (2, the resource table), RVAs mapped
//   through the section table; the tree type -> name -> language is walked three levels
//   deep, no directory twice.
// - LE (virtual device drivers): one resource, a version block, at e32_winresoff with
//   e32_winreslen bytes. The offset is taken from the start of the file; when no resource
//   header is found there, from the start of the LE header, as some linkers write it. The
//   resource opens with a 12-byte header in the 16-bit resource-file form: 0xFF, type word
//   (16 for RT_VERSION), 0xFF, name word, memory-flags word, data-size dword; the 16-bit
//   version block follows.
#include "platform/Resources.h"

#include "platform/LeHeader.h"
#include "platform/MzHeader.h"
#include "platform/NeHeader.h"
#include "platform/PeHeader.h"

#include <algorithm>
#include <set>

namespace {

// Every directory entry the PE walk looks at counts against this, so that directories
// that overlap one another cannot multiply the work.
constexpr size_t kMaxDirectoryEntriesRead = 4 * kMaxResourceEntries;

bool wanted(std::span<const uint16_t> types, uint16_t type) {
    return types.empty() || std::find(types.begin(), types.end(), type) != types.end();
}

// --- NE ---------------------------------------------------------------------------------

QString neName(const ByteReader& table, uint16_t offset) {
    const uint8_t length = table.u8(offset);
    return QString::fromLatin1(table.bytesAvailable(uint64_t(offset) + 1, length));
}

std::vector<ResourceEntry> listNe(const ByteReader& file, uint64_t ne, std::span<const uint16_t> types) {
    std::vector<ResourceEntry> out;
    // The walk needs the header up to ne_restab; what may be missing after it reads as 0.
    const std::optional<NeHeader> header = readNeHeaderAt(file, ne);
    if (!header) return {};
    const uint16_t rsrcTab = header->ne_rsrctab, resTab = header->ne_restab;
    // A linker that writes no resources points the resource table at the resident names.
    if (rsrcTab == resTab) return {};
    const ByteReader table = file.sub(ne + rsrcTab, file.size());
    uint16_t shift = 0;
    if (!table.readU16Le(0, shift) || shift > 16) return {};

    uint64_t pos = 2;
    for (size_t typeRecords = 0;; ++typeRecords) {
        uint16_t rtTypeID = 0, rtResourceCount = 0;
        if (typeRecords > kMaxResourceEntries) return {};
        if (!table.readU16Le(pos, rtTypeID)) return {}; // no end of table
        if (rtTypeID == 0) break;
        if (!table.readU16Le(pos + 2, rtResourceCount)) return {};
        pos += 8;
        if (!table.contains(pos, uint64_t(rtResourceCount) * 12)) return {};
        const bool numeric = (rtTypeID & 0x8000) != 0;
        const uint16_t type = numeric ? uint16_t(rtTypeID & 0x7FFF) : 0;
        if (numeric ? wanted(types, type) : types.empty()) {
            const QString typeName = numeric ? QString() : neName(table, rtTypeID);
            for (uint16_t i = 0; i < rtResourceCount && out.size() < kMaxResourceEntries; ++i) {
                const uint64_t rec = pos + uint64_t(i) * 12;
                const uint64_t offset = uint64_t(table.u16le(rec)) << shift;     // rnOffset
                const uint64_t length = uint64_t(table.u16le(rec + 2)) << shift; // rnLength
                const uint16_t rnID = table.u16le(rec + 6);
                ResourceEntry e;
                e.type = type;
                e.typeName = typeName;
                if (rnID & 0x8000)
                    e.id = uint16_t(rnID & 0x7FFF);
                else
                    e.name = neName(table, rnID);
                if (length != 0 && offset < file.size()) {
                    e.offset = offset;
                    e.size = std::min(length, file.size() - offset);
                }
                out.push_back(std::move(e));
            }
        }
        pos += uint64_t(rtResourceCount) * 12;
    }
    return out;
}

// --- PE ---------------------------------------------------------------------------------

// File offset and the bytes the file holds from there within its section.
std::optional<std::pair<uint64_t, uint64_t>> mapRva(const std::vector<PeSection>& sections, uint32_t rva,
                                                    uint64_t fileSize) {
    for (const PeSection& s : sections) {
        if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
        const uint64_t offset = uint64_t(s.rawPointer) + (rva - s.virtualAddress);
        if (offset >= fileSize) return std::nullopt;
        const uint64_t inSection = uint64_t(s.rawSize) - (rva - s.virtualAddress);
        return std::make_pair(offset, std::min(inSection, fileSize - offset));
    }
    return std::nullopt;
}

struct DirEntry {
    uint32_t name, target;
};

bool isDirectory(uint32_t target) {
    return (target & 0x80000000u) != 0;
}
uint32_t targetOffset(uint32_t target) {
    return target & 0x7FFFFFFFu;
}

struct PeWalk {
    const ByteReader& rsrc;
    size_t budget = kMaxDirectoryEntriesRead;
    std::set<uint32_t> visited{0};

    // The entries of a resource directory (IMAGE_RESOURCE_DIRECTORY: NumberOfNamedEntries
    // at +12, NumberOfIdEntries at +14, the entries from +16), capped by what the section
    // holds and by what is left of the walk's budget.
    std::vector<DirEntry> entries(uint32_t dirOffset) {
        std::vector<DirEntry> out;
        uint16_t named = 0, ids = 0;
        if (!rsrc.readU16Le(uint64_t(dirOffset) + 12, named) ||
            !rsrc.readU16Le(uint64_t(dirOffset) + 14, ids))
            return out;
        const uint64_t first = uint64_t(dirOffset) + 16;
        const uint64_t room = rsrc.size() > first ? (rsrc.size() - first) / 8 : 0;
        const uint64_t count = std::min<uint64_t>({uint64_t(named) + ids, room, budget});
        budget -= size_t(count);
        out.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i)
            out.push_back({rsrc.u32le(first + i * 8), rsrc.u32le(first + i * 8 + 4)});
        return out;
    }

    // A name entry's string (IMAGE_RESOURCE_DIR_STRING_U: a length word, then UTF-16).
    QString name(uint32_t field) const {
        const uint64_t at = field & 0x7FFFFFFFu;
        const uint16_t length = std::min<uint16_t>(rsrc.u16le(at), kMaxResourceNameChars);
        const QByteArray units = rsrc.bytesAvailable(at + 2, uint64_t(length) * 2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2);
    }
};

std::vector<ResourceEntry> listPe(const ByteReader& file, uint64_t pe, std::span<const uint16_t> types) {
    const std::optional<PeHeaders> headers = readPeHeaders(file, pe);
    if (!headers) return {};
    const auto [rsrcRva, rsrcSize] = headers->directory(file, IMAGE_DIRECTORY_ENTRY_RESOURCE);
    if (rsrcRva == 0 || rsrcSize == 0) return {};

    const std::vector<PeSection> sections = readPeSections(file, *headers);
    const auto where = mapRva(sections, rsrcRva, file.size());
    if (!where) return {};
    // Directory offsets are relative to the resource table; the table may be larger than
    // its directory entry says, so the reader spans the rest of its section.
    const ByteReader rsrc = file.sub(where->first, where->second);

    PeWalk walk{rsrc};
    std::vector<ResourceEntry> out;
    std::set<uint16_t> seenTypes;
    for (const DirEntry& type : walk.entries(0)) {
        const bool numeric = type.name <= 0xFFFF;
        if (numeric ? !wanted(types, uint16_t(type.name)) : !types.empty()) continue;
        if (numeric && seenTypes.count(uint16_t(type.name))) continue;
        if (!isDirectory(type.target) || !walk.visited.insert(targetOffset(type.target)).second) continue;
        if (numeric) seenTypes.insert(uint16_t(type.name));
        const QString typeName = numeric ? QString() : walk.name(type.name);
        for (const DirEntry& name : walk.entries(targetOffset(type.target))) {
            if (!isDirectory(name.target) || !walk.visited.insert(targetOffset(name.target)).second) continue;
            const bool namedResource = (name.name & 0x80000000u) != 0;
            const QString resourceName = namedResource ? walk.name(name.name) : QString();
            for (const DirEntry& lang : walk.entries(targetOffset(name.target))) {
                if (isDirectory(lang.target)) continue; // a fourth level is not followed
                if (out.size() >= kMaxResourceEntries) return out;
                ResourceEntry e;
                e.type = numeric ? uint16_t(type.name) : 0;
                e.typeName = typeName;
                e.id = namedResource ? 0 : uint16_t(name.name);
                e.name = resourceName;
                e.language = uint16_t(lang.name);
                // IMAGE_RESOURCE_DATA_ENTRY: OffsetToData (an RVA), Size.
                uint32_t OffsetToData = 0, Size = 0;
                if (rsrc.readU32Le(lang.target, OffsetToData) &&
                    rsrc.readU32Le(uint64_t(lang.target) + 4, Size) && Size != 0) {
                    if (const auto data = mapRva(sections, OffsetToData, file.size())) {
                        e.offset = data->first;
                        e.size = std::min<uint64_t>(Size, data->second);
                    }
                }
                out.push_back(std::move(e));
            }
        }
    }
    return out;
}

// --- LE ---------------------------------------------------------------------------------

constexpr uint64_t kLeResourceHeader = 12;

bool leResourceHeaderAt(const ByteReader& file, uint64_t at) {
    return file.u8(at) == 0xFF && file.u16le(at + 1) == RT_VERSION && file.u8(at + 3) == 0xFF &&
           file.contains(at, kLeResourceHeader);
}

std::vector<ResourceEntry> listLe(const ByteReader& file, uint64_t le, std::span<const uint16_t> types) {
    if (!types.empty() && std::find(types.begin(), types.end(), RT_VERSION) == types.end()) return {};
    const std::optional<LeHeader> header = readLeHeader(file.sub(le, kLeHeaderUpToWinResLen));
    if (!header) return {};
    const uint32_t offset = header->e32_winresoff, length = header->e32_winreslen;
    if (offset == 0 || length <= kLeResourceHeader) return {};
    uint64_t at = offset;
    if (!leResourceHeaderAt(file, at)) {
        at = le + offset;
        if (!leResourceHeaderAt(file, at)) return {};
    }
    const uint64_t data = at + kLeResourceHeader;
    const uint64_t size = std::min<uint64_t>(file.u32le(at + 8), length - kLeResourceHeader);
    if (size == 0 || data >= file.size()) return {};
    ResourceEntry e;
    e.type = RT_VERSION;
    e.id = file.u16le(at + 4);
    e.offset = data;
    e.size = std::min(size, file.size() - data);
    return {std::move(e)};
}

} // namespace

std::optional<uint64_t> newHeaderOffset(const MzHeader& mz) {
    // Bit 15 set in e_lfanew's low word would not fit a positive 16-bit offset.
    if ((mz.e_lfanew & 0x8000u) != 0) return std::nullopt;
    return uint64_t(mz.e_lfanew & 0xFFFFu);
}

std::optional<PeHeaders> readPeHeaders(const ByteReader& file, uint64_t pe) {
    namespace fh = pe_file_header;
    namespace oh = pe_optional_header;
    const uint64_t coff = pe + kPeFileHeaderOffset;
    PeHeaders h;
    uint16_t sizeOfOptionalHeader = 0;
    if (!file.readU16Le(coff + fh::NumberOfSections, h.numberOfSections) ||
        !file.readU16Le(coff + fh::SizeOfOptionalHeader, sizeOfOptionalHeader) ||
        !file.readU16Le(coff + fh::Characteristics, h.characteristics))
        return std::nullopt;
    const uint64_t opt = coff + fh::Size;
    h.optionalHeaderEnd = opt + sizeOfOptionalHeader;
    h.magic = file.u16le(opt + oh::Magic);
    // NumberOfRvaAndSizes, then the data directories.
    uint64_t countAt = 0;
    if (h.magic == oh::kMagicPe32) {
        countAt = opt + oh::NumberOfRvaAndSizesPe32;
        h.imageBase = file.u32le(opt + oh::ImageBasePe32);
    } else if (h.magic == oh::kMagicPe32Plus) {
        countAt = opt + oh::NumberOfRvaAndSizesPe32Plus;
        h.imageBase = uint64_t(file.u32le(opt + oh::ImageBasePe32Plus)) |
                      uint64_t(file.u32le(opt + oh::ImageBasePe32Plus + 4)) << 32;
    } else {
        return h;
    }
    h.sizeOfHeaders = file.u32le(opt + oh::SizeOfHeaders);
    h.numberOfRvaAndSizes = file.u32le(countAt);
    h.directoriesAt = countAt + oh::kDataDirectoriesAfterCount;
    return h;
}

std::pair<uint32_t, uint32_t> PeHeaders::directory(const ByteReader& file, uint32_t index) const {
    namespace dd = pe_data_directory;
    const uint64_t at = directoriesAt + uint64_t(index) * dd::kEntrySize;
    if (index >= numberOfRvaAndSizes || at + dd::kEntrySize > optionalHeaderEnd) return {0, 0};
    return {file.u32le(at + dd::VirtualAddress), file.u32le(at + dd::Size)};
}

std::vector<PeSection> readPeSections(const ByteReader& file, const PeHeaders& headers) {
    namespace sh = pe_section_header;
    const uint64_t table = headers.optionalHeaderEnd;
    const uint64_t room = file.size() > table ? (file.size() - table) / sh::kSize : 0;
    const uint64_t count = std::min<uint64_t>(headers.numberOfSections, room);
    std::vector<PeSection> sections;
    sections.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t s = table + i * sh::kSize;
        sections.push_back({file.u32le(s + sh::VirtualAddress), file.u32le(s + sh::VirtualSize),
                            file.u32le(s + sh::SizeOfRawData), file.u32le(s + sh::PointerToRawData)});
    }
    return sections;
}

NewHeader findNewHeader(const ByteReader& file) {
    const std::optional<MzHeader> mz = readMzHeader(file);
    if (!mz) return {};
    const std::optional<uint64_t> newHeader = newHeaderOffset(*mz);
    const uint64_t at = newHeader ? *newHeader : uint64_t(mz->e_lfanew);
    uint16_t signature = 0;
    if (!file.readU16Le(at, signature)) return {};
    switch (signature) {
    case kNeMagic:
        if (!newHeader) return {};
        return {NewHeaderKind::Ne, at};
    case kPeMagic: // "PE", followed by two zero bytes
        if (file.u16le(at + 2, 1) != 0) return {};
        return {NewHeaderKind::Pe, at};
    case kLeMagic:
        return {NewHeaderKind::Le, at};
    default:
        return {};
    }
}

std::vector<ResourceEntry> listResources(const ByteReader& file, std::span<const uint16_t> types) {
    const NewHeader header = findNewHeader(file);
    switch (header.kind) {
    case NewHeaderKind::Ne:
        return listNe(file, header.offset, types);
    case NewHeaderKind::Pe:
        return listPe(file, header.offset, types);
    case NewHeaderKind::Le:
        return listLe(file, header.offset, types);
    default:
        return {};
    }
}
