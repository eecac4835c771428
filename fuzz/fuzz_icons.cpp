// Fuzz target for the icons: the input as a file goes through ExtractIcon's count and the
// picture of every group (capped), alone and in a reuse scope, every byte of each picture
// touched; the input as one
// image goes through the DIB and PNG decoding, and as a group directory through the choice.
// Every group (capped) is also written as an .ico, which must read back to the same
// images, and each decoded picture as a PNG.
#include "fuzz/FuzzSupport.h"
#include "platform/DibHeader.h"
#include "platform/Files.h"
#include "platform/Icons.h"
#include "platform/IconWriter.h"
#include "platform/Resources.h"

#include <algorithm>

namespace {

unsigned touch(const IconPicture& p) {
    unsigned sum = p.width + p.height;
    // A decoded picture holds exactly width × height pixels; a PNG one holds none.
    if (!p.pixels.empty() && p.pixels.size() != size_t(p.width) * p.height) __builtin_trap();
    if (p.width == 0 || p.height == 0 || p.width > kMaxIconSide || p.height > kMaxIconSide) __builtin_trap();
    for (uint32_t v : p.pixels)
        sum += v;
    for (char c : p.png)
        sum += uint8_t(c);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volatile unsigned sink = 0;
    const QString path = writeFuzzInput(data, size);
    const int count = ExtractIcon(path, -1).count;
    if (count > 0)
        if (const std::optional<IconPicture> p = ExtractIcon(path, count - 1).picture)
            sink = sink + touch(*p);
    {
        // As an icon browser asks: every group in one scope, from one walk of the table.
        FileReuseScope scope;
        if (ExtractIcon(path, -1).count != count) __builtin_trap();
        for (int i = -1; i <= std::min(count, 16); ++i)
            if (const std::optional<IconPicture> p = ExtractIcon(path, i).picture) sink = sink + touch(*p);
    }

    const ByteReader raw(data, size);
    for (const ResourceEntry& e : listResources(raw))
        sink = sink + unsigned(e.offset + e.size + e.type + e.id);
    if (const std::optional<IconPicture> p = decodeIconImage(raw)) sink = sink + touch(*p);
    if (const std::optional<BitmapInfoHeader> h = readBitmapInfoHeader(raw)) sink = sink + h->biSize;
    // The input as a group of a module and as an .ICO directory.
    if (const std::optional<IconDir> dir = readIconGroup(raw, 0))
        if (const std::optional<size_t> entry = chooseIconEntry(*dir)) sink = sink + unsigned(*entry);

    const std::vector<IconGroupImages> groups = readIconGroups(raw);
    for (size_t g = 0; g < groups.size() && g < 16; ++g) {
        if (!groups[g].dir || groups[g].images.size() != groups[g].dir->idEntries.size()) {
            if (groups[g].dir) __builtin_trap();
            continue;
        }
        std::vector<IcoImage> images;
        for (size_t i = 0; i < groups[g].images.size() && images.size() < 64; ++i)
            if (const std::optional<ByteReader>& data = groups[g].images[i]; data && data->size() <= 65536)
                images.push_back({groups[g].dir->idEntries[i], data->bytesAvailable(0, data->size())});
        const QByteArray ico = icoFileBytes(images);
        if (images.empty() != ico.isEmpty()) __builtin_trap();
        if (ico.isEmpty()) continue;
        const ByteReader back(ico.constData(), size_t(ico.size()));
        const std::vector<IconGroupImages> again = readIconGroups(back);
        if (again.size() != 1 || !again[0].dir || again[0].images.size() != images.size()) __builtin_trap();
        for (size_t i = 0; i < images.size(); ++i) {
            const std::optional<ByteReader>& data = again[0].images[i];
            // An empty image has no data to find again.
            if (images[i].data.isEmpty()) continue;
            if (!data || data->bytesAvailable(0, data->size()) != images[i].data) __builtin_trap();
        }
        if (const std::optional<size_t> chosen = chooseIconEntry(*groups[g].dir))
            if (groups[g].images[*chosen])
                if (const std::optional<IconPicture> p = decodeIconImage(*groups[g].images[*chosen]))
                    if (pngFileBytes(*p).isEmpty()) __builtin_trap();
    }
    (void)sink;
    return 0;
}
