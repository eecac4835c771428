// Reads the bitmap file header and the bitmap information header through the bounded
// reader, each field at its named offset.
#include "platform/DibHeader.h"

namespace {

// BITMAPFILEHEADER
constexpr uint64_t bfType = 0;
// The fields lie packed, so the 32-bit bfSize starts at 2, where a plain C++ struct would align it
// to 4; reading by offset avoids that padding.
constexpr uint64_t bfSize = 2;
constexpr uint64_t bfReserved1 = 6;
constexpr uint64_t bfReserved2 = 8;
constexpr uint64_t bfOffBits = 10;

// BITMAPCOREHEADER
constexpr uint64_t bcWidth = 4;
constexpr uint64_t bcHeight = 6;
constexpr uint64_t bcPlanes = 8;
constexpr uint64_t bcBitCount = 10;

// BITMAPINFOHEADER
constexpr uint64_t biSize = 0;
constexpr uint64_t biWidth = 4;
constexpr uint64_t biHeight = 8;
constexpr uint64_t biPlanes = 12;
constexpr uint64_t biBitCount = 14;
constexpr uint64_t biCompression = 16;
constexpr uint64_t biSizeImage = 20;
constexpr uint64_t biXPelsPerMeter = 24;
constexpr uint64_t biYPelsPerMeter = 28;
constexpr uint64_t biClrUsed = 32;
constexpr uint64_t biClrImportant = 36;

} // namespace

std::optional<BitmapFileHeader> readBitmapFileHeader(const ByteReader& file) {
    // This one check covers all five reads below, the last of which ends at byte 14; a 13-byte
    // file gives nullopt.
    if (!file.contains(0, kBitmapFileHeaderSize)) return std::nullopt;
    BitmapFileHeader h;
    h.bfType = file.u16le(bfType);
    h.bfSize = file.u32le(bfSize);
    h.bfReserved1 = file.u16le(bfReserved1);
    h.bfReserved2 = file.u16le(bfReserved2);
    h.bfOffBits = file.u32le(bfOffBits);
    return h;
}

bool isBitmapHeaderSize(uint32_t size) {
    // Sizes below 12 and 13 to 15 are refused; there is no upper limit.
    return size == kBitmapCoreHeaderSize || size >= kBitmapOs2MinHeaderSize;
}

std::optional<BitmapInfoHeader> readBitmapInfoHeader(const ByteReader& info) {
    BitmapInfoHeader h;
    // biSize comes first because it picks the layout: in the core header the height is at 6, in
    // the others at 8.
    if (!info.readU32Le(biSize, h.biSize)) return std::nullopt;
    if (h.biSize == kBitmapCoreHeaderSize) {
        if (!info.contains(0, kBitmapCoreHeaderSize)) return std::nullopt;
        // Widened without a sign, so 0xFFFF becomes 65535 and not -1. The fields the core header
        // lacks keep their 0, which for biCompression means BI_RGB.
        h.biWidth = info.u16le(bcWidth);
        h.biHeight = info.u16le(bcHeight);
        h.biPlanes = info.u16le(bcPlanes);
        h.biBitCount = info.u16le(bcBitCount);
        return h;
    }
    // A biSize of 16 gives 16 and 39 gives 39, while 124 and the nameless 5 both give 40.
    const uint64_t length = h.biSize >= kBitmapOs2MinHeaderSize && h.biSize < kBitmapInfoHeaderSize
                                ? h.biSize
                                : kBitmapInfoHeaderSize;
    if (!info.contains(0, length)) return std::nullopt;
    // Fields past the header's length read as 0 from its window.
    const ByteReader header = info.sub(0, length);
    // The cast keeps the sign: a stored 0xFFFFFFFF becomes -1.
    h.biWidth = int32_t(header.u32le(biWidth));
    h.biHeight = int32_t(header.u32le(biHeight));
    h.biPlanes = header.u16le(biPlanes);
    h.biBitCount = header.u16le(biBitCount);
    // With a biSize of 16 this offset is the first past the window, so the result is 0, BI_RGB.
    h.biCompression = header.u32le(biCompression);
    h.biSizeImage = header.u32le(biSizeImage);
    h.biXPelsPerMeter = int32_t(header.u32le(biXPelsPerMeter));
    h.biYPelsPerMeter = int32_t(header.u32le(biYPelsPerMeter));
    h.biClrUsed = header.u32le(biClrUsed);
    h.biClrImportant = header.u32le(biClrImportant);
    return h;
}
