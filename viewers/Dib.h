// Device-independent bitmaps decoded into 32-bit pixels: the info header (core, info,
// OS/2 2.x and the later versions), the colour table, and the pixel bits of 1, 4, 8, 16,
// 24 and 32 bits, uncompressed, bit fields, RLE8 and RLE4. Bitmap files and metafile
// records both come through here.
#pragma once

#include "platform/ByteReader.h"
#include "platform/DibHeader.h"

#include <cstdint>
#include <optional>
#include <vector>

// Pictures larger than this are refused before any pixel memory is taken.
constexpr int32_t maxDibSide = 32767;
constexpr uint64_t maxDibPixels = 16u * 1024 * 1024;
// An information header that claims more is damaged.
constexpr uint32_t maxDibHeaderSize = 1024;

enum class DibProblem {
    None,
    Damaged,     // the header or the colour table is cut off or makes no sense
    Unsupported, // a depth or compression this program does not draw
    TooLarge,    // more pixels than maxDibPixels or a side over maxDibSide
    NoBits,      // the file holds no pixel bits at all
};

// Top row first, each pixel 0xFFRRGGBB.
struct DibPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Fewer rows than the header claims: the file ended early and only the rows it holds
    // (the bottom of the picture, since rows are stored from the bottom up) are here.
    bool cut = false;
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct DibResult {
    std::optional<DibPicture> picture;
    DibProblem problem = DibProblem::None;
    BitmapInfoHeader header; // as far as it was read, also for the messages
};

// info starts with the info header and holds the colour table after it. bits holds the
// pixel bits; without it they follow the colour table inside info (a packed bitmap, as
// metafile records hold them). With paletteIndices the colour table holds 16-bit indices
// into a logical palette instead of colours; they are shown as shades of grey.
// maxPixels caps the picture below maxDibPixels (metafile records use a smaller cap).
DibResult decodeDib(const ByteReader& info, const std::optional<ByteReader>& bits = std::nullopt,
                    bool paletteIndices = false, uint64_t maxPixels = maxDibPixels);
