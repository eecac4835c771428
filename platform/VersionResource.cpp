// Locates the version resource of NE, PE32, PE32+ and LE files, converts a 32-bit block to
// the 16-bit layout and looks up value paths in it.
//
// Where the resource is:
// - NE, PE and LE: the RT_VERSION resource that the one resource walk (platform/Resources)
//   finds; in an LE file that is the Windows resource its header names.
#include "platform/VersionResource.h"

#include "platform/Codepages.h"
#include "platform/Resources.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

uint64_t align4(uint64_t v) {
    return (v + 3) & ~uint64_t(3);
}

// The interface language, else neutral, else US English, else file order; from the first
// name of the type that holds languages, as the tree has always been read.
std::optional<VersionResourceLocation> locateInResources(const ByteReader& file, uint16_t preferred,
                                                         bool wide) {
    const uint16_t types[] = {RT_VERSION};
    std::vector<ResourceEntry> entries = listResources(file, types);
    if (entries.empty()) return std::nullopt;
    if (wide) {
        const auto otherName = std::find_if(entries.begin(), entries.end(), [&](const ResourceEntry& e) {
            return e.id != entries.front().id || e.name != entries.front().name;
        });
        entries.erase(otherName, entries.end());
        auto rank = [preferred](uint16_t lang) {
            if ((lang & 0x3FF) == preferred) return 0;
            if (lang == 0) return 1;
            if (lang == 0x0409) return 2;
            return 3;
        };
        std::stable_sort(entries.begin(), entries.end(), [&](const ResourceEntry& a, const ResourceEntry& b) {
            return rank(a.language) < rank(b.language);
        });
    }
    for (const ResourceEntry& e : entries)
        if (e.size > 0) return VersionResourceLocation{e.offset, e.size, wide};
    return std::nullopt;
}

// --- 32-bit to 16-bit conversion ---------------------------------------------------------

constexpr int kMaxDepth = 8;

// Works on the block's bytes in memory; every text goes from the block's UTF-16 to code
// page 1252 through buffers that are kept from node to node.
struct Converter {
    const uint8_t* block = nullptr; // the whole 32-bit block, for alignment from its start
    uint64_t blockSize = 0;
    std::vector<uint8_t> out;
    size_t limit = 0;
    std::u16string units; // the text being converted
    std::string key, value;

    uint16_t u16(uint64_t at) const { return uint16_t(block[at] | (block[at + 1] << 8)); }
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

    // The UTF-16 text at [from, end) of the block up to its NUL, in code page 1252,
    // appended to text; false when a NUL is required but missing. *after: the offset past
    // the NUL, or past the last whole unit read when there is none.
    bool ansiText(uint64_t from, uint64_t end, bool needNul, uint64_t* after, std::string& text) {
        const uint64_t count = from < end ? (end - from) / 2 : 0;
        units.clear();
        bool nul = false;
        for (uint64_t i = 0; i < count; ++i) {
            const char16_t c = char16_t(u16(from + i * 2));
            if (c == 0) {
                *after = from + i * 2 + 2;
                nul = true;
                break;
            }
            units.push_back(c);
        }
        if (!nul) {
            if (needNul) return false;
            *after = from + count * 2;
        }
        appendUnicodeAsAnsi(QStringView(units.data(), qsizetype(units.size())), text);
        return true;
    }

    // Converts the node at [base, base + its wLength) of the block; false when the node
    // itself is unusable (the caller then stops walking its parent).
    bool node(uint64_t base, uint64_t available, int depth) {
        if (depth > kMaxDepth) return false;
        // What of [base, base + available) the block holds.
        if (base > blockSize || blockSize - base < 6) return false;
        const uint64_t have = std::min<uint64_t>(available, blockSize - base);
        if (have < 6) return false;
        uint16_t wLength = u16(base);
        const uint16_t wValueLength = u16(base + 2), wType = u16(base + 4);
        // A root cut short by the end of its resource keeps what is there.
        if (depth == 0 && wLength > available) wLength = uint16_t(available);
        if (wLength < 6 || wLength > available) return false;
        // The node's bytes: [base, base + nodeEnd), cut to what the block holds.
        const uint64_t nodeEnd = std::min<uint64_t>(wLength, have);
        uint64_t keyEnd = 0;
        key.clear();
        if (!ansiText(base + 6, base + nodeEnd, true, &keyEnd, key)) return false;
        keyEnd -= base;

        uint64_t valueStart = align4(base + keyEnd) - base;
        if (valueStart > wLength) valueStart = wLength;
        value.clear();
        uint64_t valueEnd = valueStart;
        uint16_t outValueLength = 0;
        if (wType == 1) {
            const uint64_t bytes = std::min<uint64_t>(uint64_t(wValueLength) * 2, wLength - valueStart);
            if (wValueLength > 0) {
                uint64_t after = 0;
                const uint64_t textEnd = std::min<uint64_t>(valueStart + bytes, nodeEnd);
                ansiText(base + valueStart, base + textEnd, false, &after, value);
                value.push_back('\0');
                outValueLength = uint16_t(std::min<size_t>(value.size(), 0xFFFF));
            }
            valueEnd = valueStart + bytes;
        } else {
            const uint64_t bytes = std::min<uint64_t>(wValueLength, wLength - valueStart);
            if (valueStart < nodeEnd) {
                const uint64_t n = std::min<uint64_t>(bytes, nodeEnd - valueStart);
                value.assign(reinterpret_cast<const char*>(block + base + valueStart), size_t(n));
            }
            outValueLength = uint16_t(value.size());
            valueEnd = valueStart + bytes;
        }

        alignOut();
        const size_t start = out.size();
        const size_t head = 4 + key.size() + 1;
        if (!room(head + 3 + value.size())) return false;
        const uint8_t zero[4] = {0, 0, 0, 0};
        put(zero, 2);
        const uint8_t vl[2] = {uint8_t(outValueLength), uint8_t(outValueLength >> 8)};
        put(vl, 2);
        put(key.data(), key.size());
        put(zero, 1);
        alignOut();
        put(value.data(), value.size());
        size_t end = out.size();

        uint64_t child = align4(base + valueEnd) - base;
        while (child + 6 <= wLength) {
            if (child + 2 > nodeEnd) break; // the length word is not there
            const uint16_t childLength = u16(base + child);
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

std::optional<VersionResourceLocation> locateVersionResource(const ByteReader& file,
                                                             uint16_t preferredPrimaryLanguage) {
    const NewHeader header = findNewHeader(file);
    switch (header.kind) {
    case NewHeaderKind::Ne:
    case NewHeaderKind::Le:
        return locateInResources(file, preferredPrimaryLanguage, false);
    case NewHeaderKind::Pe:
        return locateInResources(file, preferredPrimaryLanguage, true);
    default:
        return std::nullopt;
    }
}

std::vector<uint8_t> sixteenBitVersionBlock(const ByteReader& resource, bool wide) {
    if (!wide || looksNarrow(resource)) return narrowBlock(resource);
    // The 16-bit form of a 32-bit block is never larger than the block itself beyond a
    // few bytes of alignment per node; the cap keeps a hostile block from growing it.
    // Every node lies inside the root, which ends within 64 KiB.
    const QByteArray bytes = resource.bytesAvailable(0, std::min<uint64_t>(resource.size(), 0xFFFF));
    Converter c;
    c.block = reinterpret_cast<const uint8_t*>(bytes.constData());
    c.blockSize = uint64_t(bytes.size());
    c.limit = size_t(std::min<uint64_t>(resource.size() * 2 + 64, 0xFFFF));
    c.out.reserve(std::min<size_t>(c.limit, size_t(bytes.size())));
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
