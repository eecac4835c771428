// Decodes device-independent bitmaps through the bounded reader; every count and size
// is checked against what the bytes hold before pixel memory is taken.
#include "viewers/Dib.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr uint32_t opaque = 0xFF000000u;

// A bit-field mask as a shift and a width; a value is widened or cut to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0; // the run of ones from the lowest set bit
    explicit Channel(uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::countr_one(m >> shift);
    }
    uint32_t value(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift & (bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
        if (bits >= 8) return v >> (bits - 8);
        // Repeat the high bits into the low ones, so that a full field gives 255.
        uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
            out = (out << bits) | v;
            filled += bits;
        }
        return out >> (filled - 8);
    }
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return opaque | (r << 16) | (g << 8) | b;
}

struct Decoder {
    const ByteReader& info;
    BitmapInfoHeader h;
    std::vector<uint32_t> palette;
    int width = 0;
    int height = 0; // rows of the picture
    bool topDown = false;
    std::vector<uint32_t> pixels;

    uint32_t colour(uint32_t index) const { return index < palette.size() ? palette[index] : opaque; }
    void put(int x, int row, uint32_t value) {
        // row counts from the bottom of the picture for bottom-up bitmaps.
        if (x < 0 || x >= width || row < 0 || row >= height) return;
        const int y = topDown ? row : height - 1 - row;
        pixels[size_t(y) * size_t(width) + size_t(x)] = value;
    }
};

void decodeRle(Decoder& d, const ByteReader& bits, bool four) {
    int x = 0, row = 0;
    uint64_t p = 0;
    const uint64_t n = bits.size();
    while (p + 2 <= n && row < d.height) {
        const uint8_t count = bits.u8(p), value = bits.u8(p + 1);
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < d.width; ++i, ++x)
                d.put(x, row, d.colour(four ? ((i & 1) ? value & 0x0F : value >> 4) : value));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (p + 2 > n) break;
            x += bits.u8(p);
            row += bits.u8(p + 1);
            p += 2;
        } else { // an absolute run of `value` pixels, padded to a word
            const uint64_t bytes = four ? (uint64_t(value) + 1) / 2 : value;
            if (bytes > n - p) break;
            for (int i = 0; i < value; ++i, ++x) {
                const uint8_t b = bits.u8(p + (four ? uint64_t(i) / 2 : uint64_t(i)));
                if (x < d.width) d.put(x, row, d.colour(four ? ((i & 1) ? b & 0x0F : b >> 4) : b));
            }
            p += (bytes + 1) & ~uint64_t(1);
        }
    }
}

} // namespace

DibResult decodeDib(const ByteReader& info, const std::optional<ByteReader>& bitsGiven, bool paletteIndices,
                    uint64_t maxPixels) {
    DibResult result;
    Decoder d{info, {}, {}, 0, 0, false, {}};
    const std::optional<BitmapInfoHeader> read = readBitmapInfoHeader(info);
    // The colour table follows the whole header, whatever its form.
    if (!read || !isBitmapHeaderSize(read->biSize) || read->biSize > maxDibHeaderSize ||
        !info.contains(0, read->biSize)) {
        result.problem = DibProblem::Damaged;
        return result;
    }
    d.h = *read;
    const BitmapInfoHeader& h = d.h;
    result.header = h;
    const bool core = h.biSize == kBitmapCoreHeaderSize;
    // OS/2 2.x headers number their Huffman and RLE24 compressions differently; only
    // the plain and the run-length kinds are drawn.
    const uint32_t compression = h.biCompression;
    const uint16_t bpp = h.biBitCount;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
        result.problem = DibProblem::Damaged;
        return result;
    }
    const bool depthKnown = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    const bool compressionKnown = compression == BI_RGB || (compression == BI_RLE8 && bpp == 8) ||
                                  (compression == BI_RLE4 && bpp == 4) ||
                                  (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
    if (!depthKnown || !compressionKnown) {
        result.problem = DibProblem::Unsupported;
        return result;
    }
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (h.biWidth > maxDibSide || rows > maxDibSide ||
        uint64_t(h.biWidth) * uint64_t(rows) > std::min(maxPixels, maxDibPixels)) {
        result.problem = DibProblem::TooLarge;
        return result;
    }
    d.width = h.biWidth;
    d.height = int(rows);
    d.topDown = h.biHeight < 0;

    // Bit-field masks follow a header shorter than the V2 one; the later headers hold them
    // in place after the first 40 bytes.
    uint64_t tableStart = h.biSize;
    std::array<uint32_t, 3> masks{0x7C00, 0x03E0, 0x001F};
    if (bpp == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (compression == BI_BITFIELDS) {
        const uint64_t at = h.biSize >= kBitmapV2HeaderSize ? kBitmapInfoHeaderSize : h.biSize;
        if (!(info.readU32Le(at, masks[0]) && info.readU32Le(at + 4, masks[1]) && info.readU32Le(at + 8, masks[2]))) {
            result.problem = DibProblem::Damaged;
            return result;
        }
        if (h.biSize < kBitmapV2HeaderSize) tableStart += 12;
    }

    uint64_t entries = 0;
    if (bpp <= 8) entries = h.biClrUsed != 0 ? std::min<uint64_t>(h.biClrUsed, 1u << bpp) : 1u << bpp;
    else if (!core) entries = std::min<uint64_t>(h.biClrUsed, 256); // a colour table of no use to us
    const uint64_t entryBytes = paletteIndices ? 2 : core ? 3 : 4;
    if (bpp <= 8) {
        d.palette.reserve(size_t(entries));
        for (uint64_t i = 0; i < entries; ++i) {
            const uint64_t at = tableStart + i * entryBytes;
            if (!info.contains(at, entryBytes)) break; // missing entries stay black
            if (paletteIndices) {
                const uint32_t g = info.u16le(at) & 0xFF;
                d.palette.push_back(rgb(g, g, g));
            } else {
                d.palette.push_back(rgb(info.u8(at + 2), info.u8(at + 1), info.u8(at)));
            }
        }
    }
    const uint64_t bitsStart = tableStart + entries * entryBytes;
    const ByteReader bits = bitsGiven ? *bitsGiven : info.sub(bitsStart, info.size() > bitsStart ? info.size() - bitsStart : 0);
    if (bits.size() == 0) {
        result.problem = DibProblem::NoBits;
        return result;
    }

    DibPicture picture;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        d.pixels.assign(size_t(d.width) * size_t(d.height), d.colour(0));
        decodeRle(d, bits, compression == BI_RLE4);
    } else {
        const uint64_t stride = ((uint64_t(d.width) * bpp + 31) / 32) * 4;
        const uint64_t held = std::min<uint64_t>(rows, bits.size() / stride);
        if (held == 0) {
            result.problem = DibProblem::NoBits;
            return result;
        }
        // Only the rows the file holds are taken; for a bottom-up bitmap they are the
        // bottom rows of the picture.
        picture.cut = held < uint64_t(rows);
        d.height = int(held);
        d.pixels.assign(size_t(d.width) * size_t(d.height), opaque);
        const Channel r(masks[0]), g(masks[1]), b(masks[2]);
        std::vector<uint8_t> line(static_cast<size_t>(stride));
        for (int row = 0; row < d.height; ++row) {
            bits.read(uint64_t(row) * stride, line.data(), line.size());
            for (int x = 0; x < d.width; ++x) {
                uint32_t v = 0;
                switch (bpp) {
                case 1: v = d.colour((line[size_t(x) / 8] >> (7 - x % 8)) & 1); break;
                case 4: v = d.colour((line[size_t(x) / 2] >> ((x & 1) ? 0 : 4)) & 0x0F); break;
                case 8: v = d.colour(line[size_t(x)]); break;
                case 16: {
                    const uint32_t p = line[size_t(x) * 2] | uint32_t(line[size_t(x) * 2 + 1]) << 8;
                    v = rgb(r.value(p), g.value(p), b.value(p));
                    break;
                }
                case 24: v = rgb(line[size_t(x) * 3 + 2], line[size_t(x) * 3 + 1], line[size_t(x) * 3]); break;
                case 32: {
                    const size_t o = size_t(x) * 4;
                    const uint32_t p = line[o] | uint32_t(line[o + 1]) << 8 | uint32_t(line[o + 2]) << 16 |
                                       uint32_t(line[o + 3]) << 24;
                    v = rgb(r.value(p), g.value(p), b.value(p));
                    break;
                }
                }
                d.put(x, row, v);
            }
        }
    }
    picture.width = d.width;
    picture.height = d.height;
    picture.pixels = std::move(d.pixels);
    result.picture = std::move(picture);
    return result;
}
