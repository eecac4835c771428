// The headers of device-independent bitmaps: BITMAPFILEHEADER at the start of a bitmap
// file and the information header in its core, OS/2 2.x and Windows forms. The file kind
// test, the details rules, the bitmap decoder and the icon decoder all read them here.
#pragma once

#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>

// BITMAPFILEHEADER.
struct BitmapFileHeader {
    uint16_t bfType = 0;
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;
};
constexpr uint64_t kBitmapFileHeaderSize = 14;
constexpr uint16_t kBitmapFileType = 0x4D42; // "BM"

// The 14-byte file header at the reader's start; nullopt when it is cut off. The type is
// left to the caller.
std::optional<BitmapFileHeader> readBitmapFileHeader(const ByteReader& file);

// BITMAPINFOHEADER; the 12-byte BITMAPCOREHEADER's 16-bit fields are widened into it.
struct BitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

constexpr uint32_t kBitmapCoreHeaderSize = 12;   // BITMAPCOREHEADER
constexpr uint32_t kBitmapOs2MinHeaderSize = 16; // the shortest OS/2 2.x header
constexpr uint32_t kBitmapInfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr uint32_t kBitmapV2HeaderSize = 52;     // BITMAPINFOHEADER with the RGB masks inside

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// Whether biSize names one of the header forms: 12, or 16 and more (OS/2 2.x 16 to 64,
// 40, V2 52, V3 56, V4 108, V5 124).
bool isBitmapHeaderSize(uint32_t biSize);

// The information header at the reader's start. The core header needs its 12 bytes. Any
// other header is read as far as its size reaches, at most its first 40 bytes (the fields
// of the later versions after those are left to the decoders), so that a 16-byte OS/2
// header takes no compression from the colours after it; those bytes must be there. A
// size that names no header form is read as a 40-byte header (isBitmapHeaderSize tells
// such a header apart). nullopt when the bytes read are cut off.
std::optional<BitmapInfoHeader> readBitmapInfoHeader(const ByteReader& info);
