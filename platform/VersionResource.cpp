// Locates the version resource of NE, PE32, PE32+ and LE files, converts a 32-bit block to
// the 16-bit layout and looks up value paths in it.
//
// Where the resource is:
// - NE: resource table at NE + word at NE+0x24: alignment shift word (above 16 refused),
//   then TYPEINFO records (rtTypeID, rtResourceCount, reserved dword) each followed by its
//   12-byte NAMEINFO records (rnOffset and rnLength in alignment units, flags, id, two
//   reserved words); type 0 ends the table, and a table that runs out before it is refused.
// - PE: data directory 2 (resource table), RVAs mapped through the section table; the tree
//   type -> name -> language is walked at most three levels deep, no directory twice.
// - LE (virtual device drivers): e32_winresoff at LE + 0xB8 and e32_winreslen at LE + 0xBC.
//   The offset is taken from the start of the file; when no resource header is found
//   there, from the start of the LE header, as some linkers write it. The resource opens
//   with a 12-byte header in the 16-bit resource-file form: 0xFF, type word (16 for
//   RT_VERSION), 0xFF, name word, memory-flags word, data-size dword; the 16-bit version
//   block follows.
#include "platform/VersionResource.h"

#include "platform/Codepages.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr uint16_t RT_VERSION = 16;

uint64_t align4(uint64_t v) {
    return (v + 3) & ~uint64_t(3);
}

// --- NE ---------------------------------------------------------------------------------

std::optional<VersionResourceLocation> locateNe(const ByteReader& file, uint64_t ne) {
    uint16_t rsrcTab = 0, resTab = 0;
    if (!file.readU16Le(ne + 0x24, rsrcTab) || !file.readU16Le(ne + 0x26, resTab)) return std::nullopt;
    // A linker that writes no resources points the resource table at the resident names.
    if (rsrcTab == resTab) return std::nullopt;
    ByteReader table = file.sub(ne + rsrcTab, file.size());
    uint16_t shift = 0;
    if (!table.readU16Le(0, shift) || shift > 16) return std::nullopt;

    std::optional<VersionResourceLocation> found;
    uint64_t pos = 2;
    for (;;) {
        uint16_t typeId = 0, count = 0;
        if (!table.readU16Le(pos, typeId)) return std::nullopt; // no end of table
        if (typeId == 0) break;
        if (!table.readU16Le(pos + 2, count)) return std::nullopt;
        pos += 8;
        if (!table.contains(pos, uint64_t(count) * 12)) return std::nullopt;
        if (typeId == (0x8000 | RT_VERSION) && !found) {
            for (uint16_t i = 0; i < count && !found; ++i) {
                const uint64_t rec = pos + uint64_t(i) * 12;
                const uint64_t offset = uint64_t(table.u16le(rec)) << shift;
                const uint64_t length = uint64_t(table.u16le(rec + 2)) << shift;
                if (length == 0 || offset >= file.size()) continue;
                found = VersionResourceLocation{offset, std::min(length, file.size() - offset), false};
            }
        }
        pos += uint64_t(count) * 12;
    }
    return found;
}

// --- PE ---------------------------------------------------------------------------------

struct Section {
    uint32_t virtualAddress, rawSize, rawPointer;
};

// File offset and the bytes the file holds from there within its section.
std::optional<std::pair<uint64_t, uint64_t>> mapRva(const std::vector<Section>& sections, uint32_t rva,
                                                    uint64_t fileSize) {
    for (const Section& s : sections) {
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

// The entries of a resource directory, capped by what the section holds.
std::vector<DirEntry> directoryEntries(const ByteReader& rsrc, uint32_t dirOffset) {
    std::vector<DirEntry> out;
    uint16_t named = 0, ids = 0;
    if (!rsrc.readU16Le(uint64_t(dirOffset) + 12, named) || !rsrc.readU16Le(uint64_t(dirOffset) + 14, ids))
        return out;
    const uint64_t first = uint64_t(dirOffset) + 16;
    const uint64_t room = rsrc.size() > first ? (rsrc.size() - first) / 8 : 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(named) + ids, room);
    out.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i)
        out.push_back({rsrc.u32le(first + i * 8), rsrc.u32le(first + i * 8 + 4)});
    return out;
}

bool isDirectory(uint32_t target) {
    return (target & 0x80000000u) != 0;
}
uint32_t targetOffset(uint32_t target) {
    return target & 0x7FFFFFFFu;
}

std::optional<VersionResourceLocation> locatePe(const ByteReader& file, uint64_t pe, uint16_t preferred) {
    const uint64_t coff = pe + 4;
    uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
    if (!file.readU16Le(coff + 2, sectionCount) || !file.readU16Le(coff + 16, optionalSize))
        return std::nullopt;
    const uint64_t opt = coff + 20;
    if (!file.readU16Le(opt, magic)) return std::nullopt;
    uint64_t rvaCountAt = 0;
    if (magic == 0x10B)
        rvaCountAt = opt + 92;
    else if (magic == 0x20B)
        rvaCountAt = opt + 108;
    else
        return std::nullopt;
    uint32_t rvaCount = 0, rsrcRva = 0, rsrcSize = 0;
    if (!file.readU32Le(rvaCountAt, rvaCount) || rvaCount < 3) return std::nullopt;
    const uint64_t resourceDir = rvaCountAt + 4 + 2 * 8;
    if (resourceDir + 8 > opt + optionalSize) return std::nullopt;
    if (!file.readU32Le(resourceDir, rsrcRva) || !file.readU32Le(resourceDir + 4, rsrcSize))
        return std::nullopt;
    if (rsrcRva == 0 || rsrcSize == 0) return std::nullopt;

    std::vector<Section> sections;
    const uint64_t table = opt + optionalSize;
    const uint64_t room = file.size() > table ? (file.size() - table) / 40 : 0;
    const uint64_t count = std::min<uint64_t>(sectionCount, room);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t s = table + i * 40;
        sections.push_back({file.u32le(s + 12), file.u32le(s + 16), file.u32le(s + 20)});
    }
    const auto where = mapRva(sections, rsrcRva, file.size());
    if (!where) return std::nullopt;
    // Directory offsets are relative to the resource table; the table may be larger than
    // its directory entry says, so the reader spans the rest of its section.
    const ByteReader rsrc = file.sub(where->first, where->second);

    std::set<uint32_t> visited{0};
    // Level 1: the RT_VERSION type.
    std::optional<uint32_t> typeDir;
    for (const DirEntry& e : directoryEntries(rsrc, 0)) {
        if (e.name == RT_VERSION && isDirectory(e.target) && visited.insert(targetOffset(e.target)).second) {
            typeDir = targetOffset(e.target);
            break;
        }
    }
    if (!typeDir) return std::nullopt;
    // Level 2: the first name that holds languages; level 3: its languages.
    std::vector<std::pair<uint16_t, uint32_t>> languages; // language id, data entry offset
    for (const DirEntry& name : directoryEntries(rsrc, *typeDir)) {
        if (!isDirectory(name.target) || !visited.insert(targetOffset(name.target)).second) continue;
        for (const DirEntry& lang : directoryEntries(rsrc, targetOffset(name.target))) {
            if (isDirectory(lang.target)) continue; // a fourth level is not followed
            languages.emplace_back(uint16_t(lang.name), lang.target);
        }
        if (!languages.empty()) break;
    }

    // The interface language, else neutral, else US English, else file order.
    auto rank = [preferred](uint16_t lang) {
        if ((lang & 0x3FF) == preferred) return 0;
        if (lang == 0) return 1;
        if (lang == 0x0409) return 2;
        return 3;
    };
    std::stable_sort(languages.begin(), languages.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    for (const auto& [lang, entry] : languages) {
        uint32_t dataRva = 0, dataSize = 0;
        if (!rsrc.readU32Le(entry, dataRva) || !rsrc.readU32Le(uint64_t(entry) + 4, dataSize) ||
            dataSize == 0)
            continue;
        const auto data = mapRva(sections, dataRva, file.size());
        if (!data) continue;
        return VersionResourceLocation{data->first, std::min<uint64_t>(dataSize, data->second), true};
    }
    return std::nullopt;
}

// --- LE ---------------------------------------------------------------------------------

constexpr uint64_t kLeResourceHeader = 12;

bool leResourceHeaderAt(const ByteReader& file, uint64_t at) {
    return file.u8(at) == 0xFF && file.u16le(at + 1) == RT_VERSION && file.u8(at + 3) == 0xFF &&
           file.contains(at, kLeResourceHeader);
}

std::optional<VersionResourceLocation> locateLe(const ByteReader& file, uint64_t le) {
    uint32_t offset = 0, length = 0;
    if (!file.readU32Le(le + 0xB8, offset) || !file.readU32Le(le + 0xBC, length)) return std::nullopt;
    if (offset == 0 || length <= kLeResourceHeader) return std::nullopt;
    uint64_t at = offset;
    if (!leResourceHeaderAt(file, at)) {
        at = le + offset;
        if (!leResourceHeaderAt(file, at)) return std::nullopt;
    }
    const uint64_t data = at + kLeResourceHeader;
    const uint64_t size = std::min<uint64_t>(file.u32le(at + 8), length - kLeResourceHeader);
    if (size == 0 || data >= file.size()) return std::nullopt;
    return VersionResourceLocation{data, std::min(size, file.size() - data), false};
}

// --- 32-bit to 16-bit conversion ---------------------------------------------------------

constexpr int kMaxDepth = 8;

struct Converter {
    const ByteReader& block; // the whole 32-bit block, for alignment from its start
    std::vector<uint8_t> out;
    size_t limit;

    void alignOut() {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    bool room(size_t n) const { return n <= limit && out.size() <= limit - n; }
    void put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void putU16(size_t at, uint16_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    }

    // Reads UTF-16 up to its NUL (or up to end); npos when a NUL is required but missing.
    static QString utf16(const ByteReader& r, uint64_t from, uint64_t end, bool needNul, uint64_t* after) {
        // One read for the whole run, then a scan for the NUL: a text is converted in a
        // single pass instead of a read and an append per character.
        const uint64_t units = from < end ? (end - from) / 2 : 0;
        const QByteArray bytes = r.bytesAvailable(from, units * 2);
        const qsizetype have = bytes.size() / 2;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        QString s(have, Qt::Uninitialized);
        QChar* out = s.data();
        for (qsizetype i = 0; i < have; ++i) {
            const char16_t c = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
            if (c == 0) {
                *after = from + uint64_t(i) * 2 + 2;
                s.truncate(i);
                return s;
            }
            out[i] = QChar(c);
        }
        *after = needNul ? UINT64_MAX : from + uint64_t(have) * 2;
        return s;
    }

    // Converts the node at [base, base + its wLength) of the block; false when the node
    // itself is unusable (the caller then stops walking its parent).
    bool node(uint64_t base, uint64_t available, int depth) {
        if (depth > kMaxDepth) return false;
        const ByteReader r = block.sub(base, available);
        uint16_t wLength = 0, wValueLength = 0, wType = 0;
        if (!r.readU16Le(0, wLength) || !r.readU16Le(2, wValueLength) || !r.readU16Le(4, wType)) return false;
        // A root cut short by the end of its resource keeps what is there.
        if (depth == 0 && wLength > available) wLength = uint16_t(available);
        if (wLength < 6 || wLength > available) return false;
        const ByteReader n = r.sub(0, wLength);
        uint64_t keyEnd = 0;
        const QString key = utf16(n, 6, wLength, true, &keyEnd);
        if (keyEnd == UINT64_MAX) return false;
        const QByteArray ansiKey = unicodeToAnsi(key);

        uint64_t valueStart = align4(base + keyEnd) - base;
        if (valueStart > wLength) valueStart = wLength;
        QByteArray value;
        uint64_t valueEnd = valueStart;
        uint16_t outValueLength = 0;
        if (wType == 1) {
            const uint64_t bytes = std::min<uint64_t>(uint64_t(wValueLength) * 2, wLength - valueStart);
            if (wValueLength > 0) {
                uint64_t after = 0;
                value = unicodeToAnsi(utf16(n, valueStart, valueStart + bytes, false, &after));
                value.append('\0');
                outValueLength = uint16_t(std::min<qsizetype>(value.size(), 0xFFFF));
            }
            valueEnd = valueStart + bytes;
        } else {
            const uint64_t bytes = std::min<uint64_t>(wValueLength, wLength - valueStart);
            value = n.bytesAvailable(valueStart, bytes);
            outValueLength = uint16_t(value.size());
            valueEnd = valueStart + bytes;
        }

        alignOut();
        const size_t start = out.size();
        const size_t head = 4 + size_t(ansiKey.size()) + 1;
        if (!room(head + 3 + size_t(value.size()))) return false;
        const uint8_t zero[4] = {0, 0, 0, 0};
        put(zero, 2);
        const uint8_t vl[2] = {uint8_t(outValueLength), uint8_t(outValueLength >> 8)};
        put(vl, 2);
        put(ansiKey.constData(), size_t(ansiKey.size()));
        put(zero, 1);
        alignOut();
        put(value.constData(), size_t(value.size()));
        size_t end = out.size();

        uint64_t child = align4(base + valueEnd) - base;
        while (child + 6 <= wLength) {
            const uint16_t childLength = n.u16le(child);
            if (childLength < 6 || childLength > wLength - child) break;
            const size_t before = out.size();
            if (!node(base + child, childLength, depth + 1)) {
                out.resize(before);
                break;
            }
            end = out.size();
            child = align4(base + child + childLength) - base;
        }
        out.resize(end);
        if (end - start > 0xFFFF) {
            out.resize(start);
            return false;
        }
        putU16(start, uint16_t(end - start));
        return true;
    }
};

bool looksNarrow(const ByteReader& r) {
    static const char key[] = "VS_VERSION_INFO";
    const QByteArray got = r.bytesAvailable(4, sizeof key);
    return got.size() == qsizetype(sizeof key) && std::memcmp(got.constData(), key, sizeof key) == 0;
}

std::vector<uint8_t> narrowBlock(const ByteReader& resource) {
    uint16_t wLength = 0;
    if (!resource.readU16Le(0, wLength) || wLength < 4) return {};
    const QByteArray bytes = resource.bytesAvailable(0, wLength);
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    // A block cut short by the file says so in its own length, so that its readers never
    // rely on bytes that are not there.
    if (out.size() < wLength) {
        out[0] = uint8_t(out.size());
        out[1] = uint8_t(out.size() >> 8);
    }
    return out;
}

// --- Queries ------------------------------------------------------------------------------

struct Node16 {
    uint32_t start = 0, end = 0; // [start, end) inside the block, cut to the parent
    uint32_t valueStart = 0, valueLength = 0, childStart = 0;
    QByteArray key;
};

// The node at start, within [start, limit). False when it has no room for its header
// and key.
bool readNode16(const uint8_t* block, uint32_t start, uint32_t limit, Node16& n) {
    if (limit < start || limit - start < 4) return false;
    const uint32_t wLength = uint32_t(block[start]) | uint32_t(block[start + 1]) << 8;
    const uint32_t wValueLength = uint32_t(block[start + 2]) | uint32_t(block[start + 3]) << 8;
    if (wLength < 4) return false;
    n.start = start;
    n.end = start + std::min(wLength, limit - start);
    const auto* keyBegin = block + start + 4;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(keyBegin, 0, n.end - (start + 4)));
    if (!nul) return false;
    n.key = QByteArray(reinterpret_cast<const char*>(keyBegin), nul - keyBegin);
    const uint64_t valueStart = align4(uint64_t(nul - block) + 1);
    n.valueStart = uint32_t(std::min<uint64_t>(valueStart, n.end));
    n.valueLength = std::min(wValueLength, n.end - n.valueStart);
    n.childStart = uint32_t(std::min<uint64_t>(align4(uint64_t(n.valueStart) + wValueLength), n.end));
    return true;
}

} // namespace

std::optional<uint64_t> newHeaderOffset(const ByteReader& file) {
    uint8_t relocationLow = 0, lfanewHigh = 0;
    if (file.u16le(0) != 0x5A4D) return std::nullopt;                                    // e_magic "MZ"
    if (!file.readU8(0x18, relocationLow) || relocationLow != 0x40) return std::nullopt; // e_lfarlc
    // The high byte of e_lfanew's low word: 0x80 or more would not fit a positive 16-bit offset.
    if (!file.readU8(0x3D, lfanewHigh) || lfanewHigh >= 0x80) return std::nullopt;
    return uint64_t(file.u16le(0x3C)); // e_lfanew, low word
}

std::optional<VersionResourceLocation> locateVersionResource(const ByteReader& file,
                                                             uint16_t preferredPrimaryLanguage) {
    if (file.u16le(0) != 0x5A4D) return std::nullopt; // "MZ"
    const std::optional<uint64_t> newHeader = newHeaderOffset(file);
    uint64_t at = 0;
    if (newHeader) {
        at = *newHeader;
    } else {
        uint32_t lfanew = 0;
        if (!file.readU32Le(0x3C, lfanew)) return std::nullopt;
        at = lfanew;
    }
    uint16_t signature = 0;
    if (!file.readU16Le(at, signature)) return std::nullopt;
    switch (signature) {
    case 0x454E: // "NE"
        if (!newHeader) return std::nullopt;
        return locateNe(file, at);
    case 0x4550: // "PE", followed by two zero bytes
        if (file.u16le(at + 2, 1) != 0) return std::nullopt;
        return locatePe(file, at, preferredPrimaryLanguage);
    case 0x454C: // "LE"
        return locateLe(file, at);
    default:
        return std::nullopt;
    }
}

std::vector<uint8_t> sixteenBitVersionBlock(const ByteReader& resource, bool wide) {
    if (!wide || looksNarrow(resource)) return narrowBlock(resource);
    // The 16-bit form of a 32-bit block is never larger than the block itself beyond a
    // few bytes of alignment per node; the cap keeps a hostile block from growing it.
    Converter c{resource, {}, size_t(std::min<uint64_t>(resource.size() * 2 + 64, 0xFFFF))};
    if (!c.node(0, std::min<uint64_t>(resource.size(), 0xFFFF), 0)) return {};
    return std::move(c.out);
}

bool queryVersionValue(const uint8_t* block, uint32_t blockSize, const QString& subBlock, const void** value,
                       uint32_t* len) {
    if (value) *value = nullptr;
    if (len) *len = 0;
    if (!block || blockSize < 4) return false;
    Node16 node;
    if (!readNode16(block, 0, blockSize, node)) return false;
    for (const QString& part : subBlock.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        bool found = false;
        uint32_t at = node.childStart;
        while (at < node.end) {
            Node16 child;
            if (!readNode16(block, at, node.end, child)) break;
            // One character per ANSI byte: keys of another length cannot match.
            if (child.key.size() == part.size() &&
                QString::compare(ansiToUnicode(child.key), part, Qt::CaseInsensitive) == 0) {
                node = child;
                found = true;
                break;
            }
            const uint64_t next = align4(child.end);
            if (next <= at) break;
            at = uint32_t(std::min<uint64_t>(next, node.end));
        }
        if (!found) return false;
    }
    if (value) *value = block + node.valueStart;
    if (len) *len = node.valueLength;
    return true;
}
