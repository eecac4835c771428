// Seeds for the metafile target: placeable metafiles with every record kind the renderer
// draws (objects, mapping, shapes, text, bitmaps, clipping, saved states), and bitmap
// files of every depth and both run-length kinds.
#include "fuzz/Seeds.h"
#include "tests/fixtures/MediaBuilder.h"

namespace {

using fixture::Bytes;
using fixture::metaRecord;
using fixture::words;

// Every bitmap made here is 4 by 3 pixels, so the caller's stored bytes must describe rows of that
// size, packed or run-length coded.
Bytes dib(uint16_t bits, uint32_t compression, const Bytes& stored) {
    fixture::BitmapSpec s;
    s.width = 4, s.height = 3, s.bitCount = bits, s.compression = compression;
    if (bits <= 8) s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Compression 3 means the channel masks follow the header: 5-6-5 bits for 16-bit pixels, 8-8-8
    // for 32-bit ones.
    if (compression == 3) s.masks = bits == 16 ? std::vector<uint32_t>{0xF800, 0x07E0, 0x001F}
                                               : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF};
    s.bits = stored;
    return fixture::bitmapWithBits(s);
}

// Three rows of four values, used as colours or palette indexes by depth. Index 4 is the last of
// the five palette colours, while the third value, 0x123457 in row 1, lies far outside the
// palette.
Bytes rows(uint16_t bits) {
    std::vector<std::vector<uint32_t>> r;
    for (uint32_t y = 0; y < 3; ++y)
        r.push_back({y, y + 1, (y * 0x123457) & 0xFFFFFF, 4});
    return fixture::packRows(r, bits);
}

} // namespace

SeedList metafileSeeds() {
    SeedList seeds;
    Bytes face;
    face.fixed("DejaVu Sans", 32);
    // The body follows the 16-bit LOGFONT layout: height -12, escapement 450 (45 degrees, in
    // tenths), weight 700, italic and underline set, then the face name in its fixed 32 bytes.
    const Bytes font = metaRecord(0x02FB, words({-12, 0, 450, 0, 700}).u8(1).u8(1).u8(0).u8(0).zeros(4).append(face));
    const Bytes packed = fixture::bitmapWithBits([] {
        fixture::BitmapSpec s;
        s.width = 2, s.height = 2, s.bitCount = 24;
        s.bits = fixture::packRows({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 24);
        return s;
    }());
    // A bitmap inside a metafile record starts at its info header, so the 14-byte file header is
    // dropped.
    const Bytes dibBody = Bytes().append(Bytes{std::vector<uint8_t>(packed.data.begin() + 14, packed.data.end())});
    // Order matters: created objects take the lowest free slot, so pen, brush and font become 0, 1
    // and 2, the numbers selected next. Parameters are stored last first, so a rectangle reads
    // bottom, right, top, left. The window of 1000 units maps to a viewport of 100, ten units to
    // one. RESTOREDC -1 undoes the modes, colours and clipping set since SAVEDC. The last
    // rectangle has bottom -500 because y grows upward in mapping mode 6.
    const std::vector<Bytes> drawing{
        metaRecord(0x0103, words({8})),                                   // SETMAPMODE anisotropic
        metaRecord(0x020B, words({0, 0})), metaRecord(0x020C, words({1000, 1000})),
        metaRecord(0x020D, words({0, 0})), metaRecord(0x020E, words({100, 100})),
        metaRecord(0x02FA, Bytes().u16le(1).u16le(3).u16le(0).u32le(0x0000FF)), // CREATEPENINDIRECT
        metaRecord(0x02FC, Bytes().u16le(2).u32le(0x00FF00).u16le(3)),           // CREATEBRUSHINDIRECT hatched
        font,
        metaRecord(0x012D, words({0})), metaRecord(0x012D, words({1})), metaRecord(0x012D, words({2})),
        metaRecord(0x001E, {}),                                           // SAVEDC
        metaRecord(0x0102, words({2})), metaRecord(0x0201, Bytes().u32le(0x808080)),
        metaRecord(0x0209, Bytes().u32le(0xFF0000)), metaRecord(0x012E, words({24})),
        metaRecord(0x0106, words({2})), metaRecord(0x0104, words({7})),
        metaRecord(0x0214, words({10, 10})), metaRecord(0x0213, words({900, 900})),
        metaRecord(0x041B, words({800, 800, 100, 100})), metaRecord(0x0418, words({700, 700, 200, 200})),
        metaRecord(0x061C, words({50, 50, 600, 600, 300, 300})),
        metaRecord(0x0817, words({0, 500, 500, 1000, 900, 900, 100, 100})),
        metaRecord(0x081A, words({0, 500, 500, 1000, 900, 900, 100, 100})),
        metaRecord(0x0830, words({500, 0, 1000, 500, 900, 900, 100, 100})),
        metaRecord(0x0324, words({3, 0, 0, 500, 0, 250, 500})),
        metaRecord(0x0325, words({3, 0, 0, 500, 999, 999, 0})),
        metaRecord(0x0538, words({2, 3, 3, 0, 0, 100, 0, 50, 100, 200, 200, 300, 200, 250, 300})),
        metaRecord(0x0521, Bytes().u16le(5).text("Hallo").u8(0).append(words({500, 100}))),
        metaRecord(0x0A32, words({600, 100, 3, 6, 0, 0, 1000, 1000}).text("abc").u8(0).append(words({10, 20, 30}))),
        metaRecord(0x041F, Bytes().u32le(0xFF).append(words({5, 5}))),
        metaRecord(0x0F43, Bytes().u32le(0x00CC0020).append(words({0, 2, 2, 0, 0, 300, 300, 0, 0})).append(dibBody)),
        metaRecord(0x0B41, Bytes().u32le(0x008800C6).append(words({2, 2, 0, 0, 300, -300, 400, 400})).append(dibBody)),
        metaRecord(0x0940, Bytes().u32le(0x00CC0020).append(words({0, 0, 2, 2, 10, 10})).append(dibBody)),
        metaRecord(0x0142, words({5, 0}).append(dibBody)),                // DIBCREATEPATTERNBRUSH
        metaRecord(0x00F7, words({0x300, 0})), metaRecord(0x06FF, words({0, 0, 0})),
        metaRecord(0x0416, words({900, 900, 0, 0})), metaRecord(0x0415, words({20, 20, 0, 0})),
        metaRecord(0x0127, words({-1})),                                  // RESTOREDC
        metaRecord(0x01F0, words({1})), metaRecord(0x0410, words({2, 1, 2, 1})),
        metaRecord(0x0103, words({6})), metaRecord(0x041B, words({-500, 500, 0, 0})),
    };
    seeds.push_back({"drawing.wmf", fixture::placeableMetafileWith(0, 0, 1000, 1000, 1000, drawing, 8)});
    seeds.push_back({"empty.wmf", fixture::placeableMetafile(0, 0, 100, 100, 1440)});
    // The cut falls inside a record: 40 bytes of headers and 348 of records put the polygon at
    // 388, so 400 bytes keep its count of 3 but only the first point.
    seeds.push_back({"cut.wmf", fixture::placeableMetafileWith(0, 0, 100, 100, 1440, drawing, 8, false).truncated(400)});
    seeds.push_back({"rgb24.bmp", dib(24, 0, rows(24))});
    seeds.push_back({"rgb32.bmp", dib(32, 3, rows(32))});
    seeds.push_back({"rgb16.bmp", dib(16, 3, rows(16))});
    seeds.push_back({"pal8.bmp", dib(8, 0, rows(8))});
    seeds.push_back({"pal4.bmp", dib(4, 0, rows(4))});
    seeds.push_back({"pal1.bmp", dib(1, 0, rows(1))});
    // A run of three 1s, then three literal pixels with a pad byte to keep the stream even, a move
    // by (1, 1), end of line and end of bitmap. The six pixels overrun the 4-pixel row.
    seeds.push_back({"rle8.bmp", dib(8, 1, Bytes().u8(3).u8(1).u8(0).u8(3).u8(1).u8(2).u8(3).u8(0).u8(0).u8(2).u8(1).u8(1)
                                                 .u8(0).u8(0).u8(0).u8(1))});
    // Two pixels share a byte: the run gives 1, 2, 1 and the literals 1, 2, 3, 4, seven pixels for
    // a row of four.
    seeds.push_back({"rle4.bmp", dib(4, 2, Bytes().u8(3).u8(0x12).u8(0).u8(4).u8(0x12).u8(0x34).u8(0).u8(0).u8(0).u8(1))});
    return seeds;
}
