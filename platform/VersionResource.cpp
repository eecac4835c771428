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
