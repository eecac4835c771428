// Tests of the picture readers without windows: bitmaps of every depth and both
// run-length kinds decoded pixel by pixel, damaged and oversized bitmaps, the messages
// that name the file, the metafile's headers and record list, and the picture window's
// size from the placeable header.
#include "common/Language.h"
#include "tests/fixtures/MediaBuilder.h"
#include "viewers/BitmapFile.h"
#include "viewers/Metafile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<uint32_t>>;
// Pixels are compared as 0xAARRGGBB with full alpha, while the fixture's colour tables and 24-bit
// rows are written as 0xRRGGBB. A stored 0xFF0000 therefore has to come back as R, 0xFFFF0000.
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;
constexpr uint32_t Y = 0xFFFFFF00, C = 0xFF00FFFF, M = 0xFFFF00FF;

// The reader is given a pointer into the bytes of `file`, which have to live through the call.
// Callers often pass a temporary and look at the picture afterwards, so the result must hold its
// own pixels.
BitmapFileResult decode(const fixture::Bytes& file) {
    return decodeBitmapFile(ByteReader(file.data.data(), file.size()));
}

// Row 0 of the result is what pixel() calls y 0, the top row. The height must not be negative,
// even for a top-down bitmap stored with height -2, because it is converted to an unsigned row
// count.
Rows pixelsOf(const DibPicture& p) {
    Rows rows(size_t(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            rows[size_t(y)].push_back(p.pixel(x, y));
    return rows;
}

// One bitmap to build and the pixels it must decode to. The name appears in the failure message
// through SCOPED_TRACE.
struct DepthCase {
    const char* name;
    fixture::BitmapSpec spec;
    Rows expected; // top row first
};

using fixture::bitmapOfRows;

// Colour table shared by the indexed and run-length cases. Indices 0 to 7 give K, R, G, B, W, Y,
// C, M, so the stored row 7, 1, 0 reads as M, R, K.
const std::vector<uint32_t> eight{0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

} // namespace

TEST(BitmapDecoding, EveryDepthGivesTheStoredPicture) {
    // The rows of a spec are listed as they are seen, top first, for positive and negative heights
    // alike. Narrow channels have to be stretched to the full range: red 31 of 0x7C00 must become
    // 255, where a plain shift by three would give 248. 0x83E0 is green with the unused top bit
    // set, and the 0xAA of 0xAAFF0000 must be dropped in favour of full alpha. The 32-bit masks
    // put red in the lowest byte, so there 0x000000FF is red and not blue.
    const std::vector<DepthCase> cases{
        // Nine pixels in a row of 1 bit: the row crosses a byte and is padded.
        {"1 bit",
         bitmapOfRows(9, 2, 1, {{1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
                      {0xFFFFFF, 0x0000FF}),
         {{B, W, B, W, B, W, B, W, B}, {W, W, W, W, W, W, W, W, B}}},
        {"4 bits", bitmapOfRows(3, 2, 4, {{1, 2, 3}, {4, 5, 6}}, eight), {{R, G, B}, {W, Y, C}}},
        {"8 bits", bitmapOfRows(3, 2, 8, {{7, 1, 0}, {3, 2, 4}}, eight), {{M, R, K}, {B, G, W}}},
        // 5-5-5: 0x7C00 red, 0x03E0 green, 0x001F blue, the top bit unused.
        {"16 bits", bitmapOfRows(3, 1, 16, {{0x7C00, 0x83E0, 0x001F}}), {{R, G, B}}},
        {"16 bits 5-6-5",
         bitmapOfRows(3, 1, 16, {{0xF800, 0x07E0, 0x001F}}, {}, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}),
         {{R, G, B}}},
        {"24 bits",
         bitmapOfRows(2, 2, 24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0x808080}}),
         {{R, G}, {B, 0xFF808080}}},
        {"32 bits", bitmapOfRows(2, 1, 32, {{0xAAFF0000, 0x000000FF}}), {{R, B}}},
        {"32 bits with fields",
         bitmapOfRows(2, 1, 32, {{0x000000FF, 0x0000FF00}}, {}, BI_BITFIELDS,
                      {0x000000FF, 0x0000FF00, 0x00FF0000}),
         {{R, G}}},
        {"top-down", bitmapOfRows(2, -2, 24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}), {{R, G}, {B, W}}},
        {"core header",
         bitmapOfRows(2, 2, 8, {{1, 2}, {3, 0}}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, 0, {}, 12),
         {{R, G}, {B, K}}},
        {"V5 header with fields",
         bitmapOfRows(2, 1, 16, {{0xF800, 0x001F}}, {}, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 124),
         {{R, B}}},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapFileResult r = decode(fixture::bitmapWithBits(c.spec));
        // A failed ASSERT leaves the whole test, so the remaining cases do not run. It is needed
        // here because the picture is dereferenced below.
        ASSERT_EQ(r.problem, BitmapFileProblem::None);
        ASSERT_TRUE(r.dib.picture);
        // A file with all its rows must not be marked as cut, even though every row may end in
        // padding bytes.
        EXPECT_FALSE(r.dib.picture->cut);
        EXPECT_EQ(pixelsOf(*r.dib.picture), c.expected);
    }
}

TEST(BitmapDecoding, RunLengthBitmapsGiveTheirPicture) {
    // 6 x 3, bottom row first in the stream; skipped pixels keep colour 0 (black).
    fixture::Bytes rle8;
    // A pair with a count above zero repeats an index: 3, 1 is three times R. A zero followed by 3
    // or more announces that many literal indices, here 2, 3, 4. Three is odd, so a filler byte
    // follows and the next code starts on an even offset; a reader that forgets it would take the
    // filler for a code.
    rle8.u8(3).u8(1).u8(0).u8(3).u8(2).u8(3).u8(4).u8(0); // bottom: 3 x red, then absolute run G B W (padded)
    rle8.u8(0).u8(0);                                     // end of line
    // The end of line has moved to x 0 of the middle row, and the delta leaves from there. The
    // whole middle row and the first two pixels of the top row are never written and stay black.
    rle8.u8(0).u8(2).u8(2).u8(1);                         // delta: 2 right, 1 up -> row 2, x 2
    rle8.u8(2).u8(5);                                     // 2 x yellow
    rle8.u8(0).u8(1);                                     // end of bitmap
    // No rows are passed because the hand-made stream takes the place of the fixture's bits on the
    // next line.
    fixture::BitmapSpec s8 = bitmapOfRows(6, 3, 8, {}, eight, BI_RLE8);
    s8.bits = rle8;

    fixture::Bytes rle4;
    // A 4-bit run alternates between the high and the low half of its byte, so 5, 0x12 gives the
    // indices 1, 2, 1, 2, 1.
    rle4.u8(5).u8(0x12);                            // bottom: R G R G R
    // The position is x 5 in a row of 6, so of the three literal pixels just the B fits. W and Y
    // must be dropped and not spill into the next row, yet their bytes still have to be consumed
    // for the end of line to be recognised.
    rle4.u8(0).u8(3).u8(0x34).u8(0x50).u8(0).u8(0); // absolute B W Y, padded to a word; then end of line
    rle4.u8(4).u8(0x66);                            // middle: 4 x cyan (and the row ends early)
    rle4.u8(0).u8(0);
    // 0x70 alternates index 7 and index 0, giving M K M K M K and a seventh pixel that falls
    // outside the row.
    rle4.u8(7).u8(0x70);                            // top: 7 pixels of magenta and black, cut at the 6th
    rle4.u8(0).u8(1);
    fixture::BitmapSpec s4 = bitmapOfRows(6, 3, 4, {}, eight, BI_RLE4);
    s4.bits = rle4;

    // Expected rows are top first, so the first row of each stream is the last one here.
    const std::vector<DepthCase> cases{
        {"RLE8", s8, {{K, K, Y, Y, K, K}, {K, K, K, K, K, K}, {R, R, R, G, B, W}}},
        {"RLE4", s4, {{M, K, M, K, M, K}, {C, C, C, C, K, K}, {R, G, R, G, R, B}}},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapFileResult r = decode(fixture::bitmapWithBits(c.spec));
        ASSERT_EQ(r.problem, BitmapFileProblem::None);
        EXPECT_EQ(pixelsOf(*r.dib.picture), c.expected);
    }
}

TEST(BitmapDecoding, DamagedRunsStopInsideTheirBytes) {
    // An absolute run that claims more bytes than follow, a delta cut in half, and a
    // bare count at the end: each stops the stream, the pixels before it stay.
    const std::vector<fixture::Bytes> streams{
        fixture::Bytes().u8(2).u8(1).u8(0).u8(200).u8(1),
        fixture::Bytes().u8(2).u8(1).u8(0).u8(2).u8(9),
        fixture::Bytes().u8(2).u8(1).u8(7),
        fixture::Bytes().u8(2).u8(1).u8(255).u8(2).u8(255).u8(3), // runs past the row are cut
    };
    for (const fixture::Bytes& stream : streams) {
        fixture::BitmapSpec s = bitmapOfRows(4, 2, 8, {}, eight, BI_RLE8);
        s.bits = stream;
        const BitmapFileResult r = decode(fixture::bitmapWithBits(s));
        ASSERT_TRUE(r.dib.picture);
        // The picture is two rows high and the stream starts at the bottom, so its first pixels
        // are at y 1. What comes after the damage is left open.
        EXPECT_EQ(r.dib.picture->pixel(0, 1), R);
        EXPECT_EQ(r.dib.picture->pixel(1, 1), R);
    }
}

TEST(BitmapDecoding, ProblemsAreFoundBeforePixelMemoryIsTaken) {
    struct Case {
        const char* name;
        fixture::Bytes file;
        // The outcome has two levels: Picture means that the reason is found in the inner
        // DibProblem, while NotABitmap is decided at the file header and leaves the inner one at
        // None.
        BitmapFileProblem problem;
        DibProblem dib;
    };
    // A row takes 300,000 bytes, so the picture would need 30,000,000,000, more than 32 bits can
    // count. The 64 bytes of data keep this case apart from the one without bits.
    fixture::BitmapSpec huge = bitmapOfRows(100000, 100000, 24, {});
    huge.bits = fixture::Bytes().zeros(64);
    // At 1 bit per pixel this row is about 5,000 bytes, so it is the length of the side that must
    // be refused here, not the memory.
    fixture::BitmapSpec wide = bitmapOfRows(40000, 1, 1, {{0}}, {0, 0xFFFFFF});
    fixture::BitmapSpec noBits = bitmapOfRows(4, 4, 24, {});
    fixture::BitmapSpec twoBits = bitmapOfRows(4, 1, 2, {{0, 0, 0, 0}});
    // BI_RLE8 is defined for 8 bits per pixel, so the pairing with 4 bits has to be turned down
    // before a stream is read.
    fixture::BitmapSpec rle8As4 = bitmapOfRows(4, 1, 4, {{0, 0, 0, 0}}, eight, BI_RLE8);
    fixture::BitmapSpec minHeight = bitmapOfRows(1, 1, 24, {{0}});
    // Offset 22 is the height in the info header, after 14 bytes of file header. 0x80000000 is
    // INT_MIN, whose positive counterpart does not fit an int, so it must be caught before the
    // sign is turned for a top-down picture.
    fixture::Bytes minHeightFile = fixture::bitmapWithBits(minHeight).putU32le(22, 0x80000000);
    fixture::Bytes zeroWidth = fixture::bitmapWithBits(minHeight).putU32le(18, 0);
    // Offset 14 holds the header's own size, here far more than this one-pixel file contains.
    fixture::Bytes badHeaderSize = fixture::bitmapWithBits(minHeight).putU32le(14, 5000);
    const std::vector<Case> cases{
        {"100,000 x 100,000", fixture::bitmapWithBits(huge), BitmapFileProblem::Picture, DibProblem::TooLarge},
        {"a side over 32767", fixture::bitmapWithBits(wide), BitmapFileProblem::Picture, DibProblem::TooLarge},
        {"no bits", fixture::bitmapWithBits(noBits), BitmapFileProblem::Picture, DibProblem::NoBits},
        {"2 bits", fixture::bitmapWithBits(twoBits), BitmapFileProblem::Picture, DibProblem::Unsupported},
        {"RLE8 at 4 bits", fixture::bitmapWithBits(rle8As4), BitmapFileProblem::Picture, DibProblem::Unsupported},
        {"height INT_MIN", minHeightFile, BitmapFileProblem::Picture, DibProblem::Damaged},
        {"width 0", zeroWidth, BitmapFileProblem::Picture, DibProblem::Damaged},
        {"header size past the file", badHeaderSize, BitmapFileProblem::Picture, DibProblem::Damaged},
        {"no BM", fixture::bitmapWithBits(minHeight).putText(0, "XX"), BitmapFileProblem::NotABitmap,
         DibProblem::None},
        {"file header cut", fixture::bitmapWithBits(minHeight).truncated(8), BitmapFileProblem::NotABitmap,
         DibProblem::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapFileResult r = decode(c.file);
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_EQ(r.dib.problem, c.dib);
        EXPECT_FALSE(r.dib.picture);
    }
}

TEST(BitmapDecoding, ACutFileShowsTheRowsItHolds) {
    // Four rows stored bottom first; the file ends after two of them.
    fixture::BitmapSpec s = bitmapOfRows(
        2, 4, 24, {{0xFF0000, 0xFF0000}, {0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF}, {0xFFFFFF, 0xFFFFFF}});
    const fixture::Bytes whole = fixture::bitmapWithBits(s);
    // Two 24-bit pixels take 6 bytes, padded to 8 per row. Taking off 16 and adding 3 leaves two
    // whole rows and 3 bytes of the third. Those bytes would make one green pixel, but an
    // incomplete row is not shown.
    const BitmapFileResult r = decode(whole.truncated(whole.size() - 2 * 8 + 3));
    ASSERT_TRUE(r.dib.picture);
    EXPECT_TRUE(r.dib.picture->cut);
    // The picture shrinks to the two rows it holds. Being stored bottom first, these are the
    // lowest two, blue above white.
    EXPECT_EQ(pixelsOf(*r.dib.picture), (Rows{{B, B}, {W, W}}));
}

TEST(BitmapDecoding, ColourTablesAndBitsOutOfPlace) {
    // A table shorter than biClrUsed says, and indices past it, give black; bfOffBits
    // past the file falls back to the bits after the table.
    fixture::BitmapSpec shortTable = bitmapOfRows(3, 1, 8, {{0, 1, 9}}, {0xFF0000, 0x00FF00});
    shortTable.clrUsed = 2;
    fixture::BitmapSpec badOffset = bitmapOfRows(2, 1, 24, {{0x00FF00, 0x0000FF}});
    badOffset.offBits = 0x7FFFFFFF;
    // The picture belongs to a temporary result that lasts until the end of the statement;
    // pixelsOf copies the pixels out before it goes.
    EXPECT_EQ(pixelsOf(*decode(fixture::bitmapWithBits(shortTable)).dib.picture), (Rows{{R, G, K}}));
    EXPECT_EQ(pixelsOf(*decode(fixture::bitmapWithBits(badOffset)).dib.picture), (Rows{{G, B}}));
}

TEST(BitmapDecoding, MessagesNameTheFileInBothLanguages) {
    fixture::BitmapSpec huge = bitmapOfRows(100000, 100000, 24, {});
    huge.bits = fixture::Bytes().zeros(64);
    // The result carries no text, just the problem and the measurements, which must survive
    // although no picture was made. The same result can therefore be worded in both languages
    // below.
    const BitmapFileResult r = decode(fixture::bitmapWithBits(huge));
    // The language is a setting shared by the whole process, so it is set before each group of
    // checks and put back to English at the end for the tests that follow.
    setGermanLanguage(false);
    EXPECT_EQ(bitmapProblemText("C:\\PICS\\HUGE.BMP", r).toStdString(),
              "The bitmap 'C:\\PICS\\HUGE.BMP' is too large to be shown: 100000 × 100000 pixels.");
    setGermanLanguage(true);
    EXPECT_EQ(bitmapProblemText("C:\\PICS\\HUGE.BMP", r).toStdString(),
              "Das Bitmap 'C:\\PICS\\HUGE.BMP' ist mit 100000 × 100000 Bildpunkten zu groß für die Anzeige.");
    BitmapFileResult missing;
    missing.problem = BitmapFileProblem::CannotOpen;
    EXPECT_EQ(bitmapProblemText("X.BMP", missing).toStdString(), "Die Datei 'X.BMP' kann nicht geöffnet werden.");
    setGermanLanguage(false);
    // A bitmap without a problem yields an empty text.
    EXPECT_TRUE(bitmapProblemText("OK.BMP", decode(fixture::bitmapWithBits(bitmapOfRows(1, 1, 24, {{0}}))))
                    .isEmpty());
    EXPECT_EQ(readBitmapFile("/nonexistent/quillmar/X.BMP").problem, BitmapFileProblem::CannotOpen);
}

namespace {
MetafileResult decodeMeta(const fixture::Bytes& file) {
    return decodeMetafile(ByteReader(file.data.data(), file.size()));
}
} // namespace

TEST(MetafileReading, HeadersAndRecordsAreRead) {
    const fixture::Bytes file = fixture::placeableMetafileWith(
        -10, 20, 300, 400, 1000,
        {fixture::metaRecord(0x020C, fixture::words({100, 200})), fixture::metaRecord(0x041B, fixture::words({4, 3, 2, 1})),
         fixture::metaRecord(0x1234, {})},
        5);
    const MetafileResult r = decodeMeta(file);
    ASSERT_EQ(r.problem, MetafileProblem::None);
    const Metafile& m = *r.metafile;
    EXPECT_EQ(m.placeable.left, -10);
    EXPECT_EQ(m.placeable.bottom, 400);
    EXPECT_EQ(m.placeable.inch, 1000);
    // The 5 passed last to the fixture is the object count of the metafile header, not a number of
    // records.
    EXPECT_EQ(m.header.mtNoObjects, 5);
    EXPECT_FALSE(m.cut);
    // The closing end record is not part of the list. The count is asserted because the records
    // are indexed next.
    ASSERT_EQ(m.records.size(), 3u);
    EXPECT_EQ(m.records[0].rdFunction, 0x020C);
    // Parameters are addressed by byte, so offset 2 is the second word, 200.
    EXPECT_EQ(m.parameters(m.records[0]).u16le(2), 200);
    // The length is in bytes and leaves out the record's own size and function fields: four words
    // make 8.
    EXPECT_EQ(m.records[1].length, 8u);
    EXPECT_EQ(m.records[2].length, 0u);
}

TEST(MetafileReading, DamagedRecordListsStopAtTheDamage) {
    const fixture::Bytes good = fixture::metaRecord(0x041B, fixture::words({4, 3, 2, 1}));
    struct Case {
        const char* name;
        fixture::Bytes file;
        size_t records;
        bool cut;
    };
    // A record's size counts words and includes three for its size and function, so 2 is too small
    // to be true and 0 would keep a reader on the same spot forever. 70000 words run past the
    // file. In the third case a good record follows the bad one but is not counted, since reading
    // does not resume after damage.
    const std::vector<Case> cases{
        {"no end record", fixture::placeableMetafileWith(0, 0, 10, 10, 1440, {good}, 0, false), 1, true},
        {"a size past the end",
         fixture::placeableMetafileWith(0, 0, 10, 10, 1440, {good, fixture::metaRecord(0x041B, {}, 70000)}), 1, true},
        {"a size of two words",
         fixture::placeableMetafileWith(0, 0, 10, 10, 1440, {good, fixture::metaRecord(0x041B, {}, 2), good}), 1, true},
        {"a size of 0", fixture::placeableMetafileWith(0, 0, 10, 10, 1440, {fixture::metaRecord(0x041B, {}, 0)}), 0,
         true},
        {"the end record first", fixture::placeableMetafileWith(0, 0, 10, 10, 1440, {}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MetafileResult r = decodeMeta(c.file);
        // Damage in the list still yields a metafile with the records before it, marked as cut.
        ASSERT_TRUE(r.metafile);
        EXPECT_EQ(r.metafile->records.size(), c.records);
        EXPECT_EQ(r.metafile->cut, c.cut);
    }
}

TEST(MetafileReading, FilesThatAreNoMetafilesGetTheirMessage) {
    const fixture::Bytes good = fixture::placeableMetafile(0, 0, 10, 10, 1440);
    struct Case {
        const char* name;
        fixture::Bytes file;
        MetafileProblem problem;
        const char* english;
    };
    // The placeable header is 22 bytes and the metafile header after it 18. A cut at 20 falls in
    // the first and means NotPlaceable; a cut at 30 falls in the second and means Damaged. Offset
    // 24 is the header size field, two bytes into the second header. The constant `good` is copied
    // before it is patched.
    const std::vector<Case> cases{
        {"wrong key", fixture::Bytes(good).putU32le(0, 0x12345678), MetafileProblem::NotPlaceable,
         "The file 'C:\\A.WMF' is no placeable metafile."},
        {"placeable header cut", good.truncated(20), MetafileProblem::NotPlaceable,
         "The file 'C:\\A.WMF' is no placeable metafile."},
        {"metafile header cut", good.truncated(30), MetafileProblem::Damaged, "The metafile 'C:\\A.WMF' is damaged."},
        {"header size 0", fixture::Bytes(good).putU16le(24, 0), MetafileProblem::Damaged,
         "The metafile 'C:\\A.WMF' is damaged."},
    };
    setGermanLanguage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MetafileResult r = decodeMeta(c.file);
        EXPECT_EQ(r.problem, c.problem);
        // Unlike a damaged record list, a fault in either header leaves no metafile at all.
        EXPECT_FALSE(r.metafile);
        EXPECT_EQ(metafileProblemText("C:\\A.WMF", r).toStdString(), c.english);
    }
    setGermanLanguage(true);
    EXPECT_EQ(metafileProblemText("C:\\A.WMF", decodeMeta(good.truncated(30))).toStdString(),
              "Das Metafile 'C:\\A.WMF' ist beschädigt.");
    setGermanLanguage(false);
}

TEST(MetafileReading, TheWindowSizeFollowsTheBoxAndItsUnits) {
    struct Case {
        const char* name;
        int16_t left, top, right, bottom;
        uint16_t inch;
        int width, height;
    };
    // Results are rounded, not cut: 1440 / 15 / 1.44 is 66.67 and gives 67. The second box starts
    // at 100, 100, so it is the difference of the edges that counts. A zero inch would divide by
    // zero, and an empty or reversed box has no usable size; these get the fixed 210 x 79. The
    // last box is 65535 wide, which no int16_t can hold, so the subtraction needs a wider type
    // before the result is limited to 800 x 600.
    const std::vector<Case> cases{
        // (w / 15) / (u / 1000): 1440 units of 1000 per inch are 96 pixels.
        {"1000 per inch", 0, 0, 1440, 720, 1000, 96, 48},
        {"1440 per inch", 100, 100, 100 + 2160, 100 + 1440, 1440, 100, 67},
        {"0 per inch: the design size", 0, 0, 1440, 720, 0, 210, 79},
        {"a box without area", 50, 50, 50, 80, 1000, 210, 79},
        {"right of left", 100, 0, 0, 100, 1000, 210, 79},
        {"beyond the screen", -32768, -32768, 32767, 32767, 1, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceableHeader p;
        p.left = c.left, p.top = c.top, p.right = c.right, p.bottom = c.bottom, p.inch = c.inch;
        // The two 15s divide width and height, and 800 and 600 are the upper limits of the result.
        const PictureClientSize s = metafileClientSize(p, 15, 15, 800, 600);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}
