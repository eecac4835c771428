// Reading icon groups and icons: a group directory, then the chosen entry's image.
// Everything is read through the bounded reader and allocated from what the file holds.
#include "platform/Icons.h"

#include "platform/DibHeader.h"
#include "platform/Files.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr uint64_t kIconDirSize = 6;        // idReserved, idType, idCount
constexpr uint64_t kIconDirEntrySize = 16;  // .ICO files
constexpr uint64_t kGroupDirEntrySize = 14; // icon groups

// An .ICO file: ICONDIR with idReserved 0, idType 1, at least one entry, and room for all
// of its entries.
bool isIcoFile(const ByteReader& file) {
    const uint16_t idReserved = file.u16le(0, 1), idType = file.u16le(2), idCount = file.u16le(4);
    return idReserved == 0 && idType == 1 && idCount > 0 &&
           file.contains(kIconDirSize, uint64_t(idCount) * kIconDirEntrySize);
}

IconDir readDir(const ByteReader& data, bool icoFile) {
    IconDir dir;
    dir.fromIcoFile = icoFile;
    dir.idReserved = data.u16le(0);
    dir.idType = data.u16le(2);
    dir.idCount = data.u16le(4);
    const uint64_t entrySize = icoFile ? kIconDirEntrySize : kGroupDirEntrySize;
    const uint64_t room = data.size() > kIconDirSize ? (data.size() - kIconDirSize) / entrySize : 0;
    const uint64_t count = std::min<uint64_t>(dir.idCount, room);
    dir.idEntries.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = kIconDirSize + i * entrySize;
        IconDirEntry e;
        e.bWidth = data.u8(at);
        e.bHeight = data.u8(at + 1);
        e.bColorCount = data.u8(at + 2);
        e.bReserved = data.u8(at + 3);
        e.wPlanes = data.u16le(at + 4);
        e.wBitCount = data.u16le(at + 6);
        e.dwBytesInRes = data.u32le(at + 8);
        if (icoFile)
            e.dwImageOffset = data.u32le(at + 12);
        else
            e.nID = data.u16le(at + 12);
        dir.idEntries.push_back(e);
    }
    return dir;
}

// The icon resources of a module, from one walk of its table: the groups, one per group
// (languages of the same group follow one another in the table, and the first one
// stands for it), and the icons by id.
// An entry's image is the first numbered RT_ICON resource of its id that holds data.
struct ModuleIcons {
    std::vector<ResourceEntry> groups;
    std::map<uint16_t, ResourceEntry> iconById;
};

ModuleIcons readModuleIcons(const ByteReader& file) {
    const uint16_t types[] = {RT_GROUP_ICON, RT_ICON};
    ModuleIcons m;
    for (ResourceEntry& e : listResources(file, types)) {
        if (e.type == RT_ICON) {
            if (e.name.isEmpty() && e.size > 0) m.iconById.emplace(e.id, std::move(e));
        } else if (m.groups.empty() || m.groups.back().id != e.id || m.groups.back().name != e.name) {
            m.groups.push_back(std::move(e));
        }
    }
    return m;
}

// The lists of the open file read last, per thread. openFileReader hands out the same
// open file again only inside a FileReuseScope, so a browser that asks for every group
// of one module in a scope walks its table once, and a file opened anew is read anew.
std::shared_ptr<const ModuleIcons> cachedModuleIcons(const ByteReader& file) {
    struct Cache {
        std::weak_ptr<const FileSource> source; // compared by owner, so never mistaken after it closed
        std::shared_ptr<const ModuleIcons> icons;
    };
    thread_local Cache cache;
    const std::shared_ptr<const FileSource>& source = file.source();
    const bool same = source && !cache.source.owner_before(source) && !source.owner_before(cache.source);
    if (same && cache.icons) return cache.icons;
    auto icons = std::make_shared<const ModuleIcons>(readModuleIcons(file));
    if (source) cache = Cache{source, icons};
    return icons;
}

std::optional<IconDir> moduleGroup(const ByteReader& file, const ModuleIcons& m, int index) {
    if (index < 0 || size_t(index) >= m.groups.size() || m.groups[size_t(index)].size == 0)
        return std::nullopt;
    IconDir dir = readDir(file.sub(m.groups[size_t(index)].offset, m.groups[size_t(index)].size), false);
    if (dir.idType != 1) return std::nullopt;
    return dir;
}

std::optional<ByteReader> moduleImage(const ByteReader& file, const ModuleIcons& m, const IconDirEntry& e) {
    const auto icon = m.iconById.find(e.nID);
    if (icon == m.iconById.end()) return std::nullopt;
    return file.sub(icon->second.offset, icon->second.size);
}

// The colour depth an entry declares; older directories leave wBitCount 0 and give only
// the number of colours. Both words come from the file, so their product is taken wide.
uint32_t declaredBits(const IconDirEntry& e) {
    if (e.wBitCount != 0) return uint32_t(e.wBitCount) * std::max<uint32_t>(1, e.wPlanes);
    if (e.bColorCount == 0) return 8;
    uint32_t bits = 1;
    while (bits < 8 && (1u << bits) < e.bColorCount)
        ++bits;
    return bits;
}

bool isPng(const ByteReader& image) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const QByteArray head = image.bytesAvailable(0, 8);
    return head.size() == 8 &&
           std::equal(signature, signature + 8, reinterpret_cast<const uint8_t*>(head.data()));
}

std::optional<IconPicture> decodePng(const ByteReader& image) {
    // The IHDR chunk comes first: length, "IHDR", width and height (big-endian).
    if (image.bytesAvailable(12, 4) != "IHDR") return std::nullopt;
    const uint32_t width = image.u32be(16), height = image.u32be(20);
    if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide) return std::nullopt;
    if (image.size() > kMaxIconPngBytes) return std::nullopt;
    IconPicture p;
    p.width = width;
    p.height = height;
    p.png = image.bytesAvailable(0, image.size());
    return p;
}

std::optional<IconPicture> decodeDib(const ByteReader& image) {
    // Icons hold a BITMAPINFOHEADER or a later one, never the core header.
    const std::optional<BitmapInfoHeader> header = readBitmapInfoHeader(image);
    if (!header || header->biSize < kBitmapInfoHeaderSize) return std::nullopt;
    const uint32_t biSize = header->biSize;
    const int32_t biWidth = header->biWidth;
    const int32_t biHeight = header->biHeight; // the picture and its AND mask
    const uint16_t biBitCount = header->biBitCount;
    const uint32_t biClrUsed = header->biClrUsed;
    if (header->biCompression != BI_RGB) return std::nullopt;
    if (biWidth <= 0 || biHeight <= 1 || uint32_t(biWidth) > kMaxIconSide ||
        uint32_t(biHeight / 2) > kMaxIconSide)
        return std::nullopt;
    const uint32_t width = uint32_t(biWidth), height = uint32_t(biHeight / 2);
    const int bits = biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

    // The colour table: biClrUsed entries, or all 2^bits of a palette picture.
    if (biClrUsed > 256) return std::nullopt;
    const uint32_t paletteEntries = biClrUsed != 0 ? biClrUsed : (bits <= 8 ? 1u << bits : 0);
    const uint64_t paletteAt = biSize;
    if (!image.contains(paletteAt, uint64_t(paletteEntries) * 4)) return std::nullopt;
    const QByteArray paletteBytes = image.bytesAvailable(paletteAt, uint64_t(paletteEntries) * 4);
    std::vector<uint32_t> palette(paletteEntries);
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        const auto* q = reinterpret_cast<const uint8_t*>(paletteBytes.constData()) + i * 4; // RGBQUAD
        palette[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }

    const uint64_t xorStride = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
    const uint64_t andStride = (uint64_t(width) + 31) / 32 * 4;
    const uint64_t xorAt = paletteAt + uint64_t(paletteEntries) * 4;
    const uint64_t andAt = xorAt + xorStride * height;
    if (!image.contains(xorAt, xorStride * height)) return std::nullopt;
    const QByteArray xorBytes = image.bytesAvailable(xorAt, xorStride * height);
    // A mask cut short by the end of the data leaves the picture opaque.
    const bool hasMask = image.contains(andAt, andStride * height);
    const QByteArray andBytes = hasMask ? image.bytesAvailable(andAt, andStride * height) : QByteArray();
    const auto* xorData = reinterpret_cast<const uint8_t*>(xorBytes.constData());
    const auto* andData = reinterpret_cast<const uint8_t*>(andBytes.constData());

    IconPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * height);
    bool anyAlpha = false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = xorData + (height - 1 - y) * xorStride; // rows are stored bottom-up
        uint32_t* out = p.pixels.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const uint32_t bitPos = x * uint32_t(bits);
                const uint8_t byte = row[bitPos / 8];
                const uint32_t index = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                argb = index < palette.size() ? palette[index] : 0;
                break;
            }
            case 24:
                argb = uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
                break;
            case 32:
                argb = uint32_t(row[x * 4 + 3]) << 24 | uint32_t(row[x * 4 + 2]) << 16 |
                       uint32_t(row[x * 4 + 1]) << 8 | row[x * 4];
                anyAlpha = anyAlpha || row[x * 4 + 3] != 0;
                break;
            }
            out[x] = argb;
        }
    }
    if (bits == 32 && anyAlpha) return p;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* mask = hasMask ? andData + (height - 1 - y) * andStride : nullptr;
        uint32_t* out = p.pixels.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            // A masked pixel lets the background through; where its colour would invert
            // the background instead, it is left transparent as well.
            const bool transparent = mask && (mask[x / 8] >> (7 - x % 8)) & 1;
            out[x] = transparent ? 0 : (0xFF000000u | (out[x] & 0x00FFFFFFu));
        }
    }
    return p;
}

} // namespace

int iconGroupCount(const ByteReader& file) {
    if (isIcoFile(file)) return 1;
    return int(readModuleIcons(file).groups.size());
}

std::optional<IconDir> readIconGroup(const ByteReader& file, int index) {
    if (index < 0) return std::nullopt;
    if (isIcoFile(file)) {
        if (index != 0) return std::nullopt;
        return readDir(file, true);
    }
    return moduleGroup(file, readModuleIcons(file), index);
}

std::optional<size_t> chooseIconEntry(const IconDir& dir) {
    std::optional<size_t> best;
    int bestDistance = 0;
    uint32_t bestBits = 0;
    for (size_t i = 0; i < dir.idEntries.size(); ++i) {
        const IconDirEntry& e = dir.idEntries[i];
        const int width = e.bWidth != 0 ? e.bWidth : 256, height = e.bHeight != 0 ? e.bHeight : 256;
        const int distance = std::abs(width - 32) + std::abs(height - 32);
        const uint32_t bits = declaredBits(e);
        if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = i;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

std::optional<ByteReader> iconImageData(const ByteReader& file, const IconDir& dir, size_t entry) {
    if (entry >= dir.idEntries.size()) return std::nullopt;
    const IconDirEntry& e = dir.idEntries[entry];
    if (dir.fromIcoFile) {
        if (e.dwBytesInRes == 0 || e.dwImageOffset >= file.size()) return std::nullopt;
        return file.sub(e.dwImageOffset, e.dwBytesInRes);
    }
    return moduleImage(file, readModuleIcons(file), e);
}

std::optional<IconPicture> decodeIconImage(const ByteReader& image) {
    if (isPng(image)) return decodePng(image);
    return decodeDib(image);
}

std::optional<IconPicture> extractIconPicture(const ByteReader& file, int index) {
    const std::optional<IconDir> dir = readIconGroup(file, index);
    if (!dir) return std::nullopt;
    const std::optional<size_t> entry = chooseIconEntry(*dir);
    if (!entry) return std::nullopt;
    const std::optional<ByteReader> image = iconImageData(file, *dir, *entry);
    if (!image) return std::nullopt;
    return decodeIconImage(*image);
}

std::vector<IconGroupImages> readIconGroups(const ByteReader& file) {
    std::vector<IconGroupImages> out;
    if (isIcoFile(file)) {
        IconGroupImages g;
        g.dir = readDir(file, true);
        for (size_t i = 0; i < g.dir->idEntries.size(); ++i)
            g.images.push_back(iconImageData(file, *g.dir, i));
        out.push_back(std::move(g));
        return out;
    }
    const ModuleIcons m = readModuleIcons(file);
    out.reserve(m.groups.size());
    for (size_t index = 0; index < m.groups.size(); ++index) {
        IconGroupImages g;
        g.id = m.groups[index].id;
        g.name = m.groups[index].name;
        g.dir = moduleGroup(file, m, int(index));
        if (g.dir)
            for (const IconDirEntry& e : g.dir->idEntries)
                g.images.push_back(moduleImage(file, m, e));
        out.push_back(std::move(g));
    }
    return out;
}

ExtractedIcon ExtractIcon(const QString& path, int index) {
    ExtractedIcon result;
    const ByteReader file = openFileReader(path);
    if (!file.valid()) return result;
    // An .ICO file that is a PNG picture (some packages ship their icons so): its one
    // icon is that picture.
    if (path.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive) && isPng(file)) {
        if (index == -1)
            result.count = 1;
        else if (index == 0)
            result.picture = decodePng(file);
        return result;
    }
    if (isIcoFile(file)) {
        if (index == -1)
            result.count = 1;
        else
            result.picture = extractIconPicture(file, index);
        return result;
    }
    const std::shared_ptr<const ModuleIcons> icons = cachedModuleIcons(file);
    if (index == -1) {
        result.count = int(icons->groups.size());
        return result;
    }
    const std::optional<IconDir> dir = moduleGroup(file, *icons, index);
    if (!dir) return result;
    const std::optional<size_t> entry = chooseIconEntry(*dir);
    if (!entry) return result;
    if (const std::optional<ByteReader> image = moduleImage(file, *icons, dir->idEntries[*entry]))
        result.picture = decodeIconImage(*image);
    return result;
}
