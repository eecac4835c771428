// Fuzz target for the icons: the input as a file goes through ExtractIcon's count and the
// picture of every group (capped), alone and in a reuse scope, every byte of each picture
// touched; the input as one
// image goes through the DIB and PNG decoding, and as a group directory through the choice.
#include "fuzz/FuzzSupport.h"
#include "platform/DibHeader.h"
#include "platform/Files.h"
#include "platform/Icons.h"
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
    (void)sink;
    return 0;
}
