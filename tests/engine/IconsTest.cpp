// Icons of NE, PE32 and PE32+ modules and of .ICO files: the group count, the choice of
// one entry per group, the decoding of every DIB depth with its AND mask, PNG entries,
// and files whose tables or images lie.
#include "platform/Icons.h"

#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/VersionResource.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/IconBuilder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <string>

using namespace fixture;

namespace {

// Fixture whose tests build a file in memory, write it to disk and read it back through
// ExtractIcon by path, so the path, the file name and the reading from disk are tested along with
// the decoding.
class IconsTest : public testing::Test {
  protected:
    // Replaces a file of the same name, so successive calls with the default name reuse one path
    // with new contents. The check is EXPECT and not ASSERT because ASSERT needs a function that
    // returns void; after a failed write the test goes on with the path.
    QString write(const Bytes& bytes, const QString& name = "icons.bin") {
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(writeFile(path.toStdString(), bytes));
        return path;
    }
    // Index -1 asks for the number of groups and not for a picture.
    int count(const Bytes& bytes) { return ExtractIcon(write(bytes), -1).count; }
    // Writes the file again on each call, so a test that needs several pictures of one file writes
    // it once and calls ExtractIcon itself.
    std::optional<IconPicture> picture(const Bytes& bytes, int index) {
        return ExtractIcon(write(bytes), index).picture;
    }

    // Made anew for each test and removed with its files when the fixture is destroyed, so no test
    // sees the files of another.
    QTemporaryDir dir;
};

// A 32 × 32 picture of `bits` bits whose colours tell the position: in the palette
// pictures index (x + y) mod 2^bits, in the others a colour made of x and y.
DibSpec patterned(uint16_t bits, uint32_t side = 32) {
    DibSpec s;
    s.width = s.height = side;
    s.bits = bits;
    // Up to 8 bits a pixel is a palette index and has to stay below 2^bits; above that it is a
    // colour. x * 7 fits the red byte up to x = 36 and y * 5 the green byte up to y = 51, so
    // compare pixels inside these bounds. The top byte 0x80 is an alpha that only a 32-bit picture
    // can carry.
    if (bits <= 8)
        s.pixel = [bits](uint32_t x, uint32_t y) { return (x + y) % (1u << bits); };
    else
        s.pixel = [](uint32_t x, uint32_t y) { return 0x80000000u | (x * 7) << 16 | (y * 5) << 8 | 0x33; };
    return s;
}

// The decoded, opaque form of patterned. At x = 3, y = 5 the 4-bit picture has index 8, so the
// grey of step 8, and the 24-bit one has 0xFF151933 (21, 25 and 0x33). It does not describe
// patterned(32) as it stands, whose alpha is 0x80.
uint32_t expectedPatterned(uint16_t bits, uint32_t x, uint32_t y) {
    if (bits <= 8) return 0xFF000000u | greyStep(bits, (x + y) % (1u << bits));
    return 0xFF000000u | (x * 7) << 16 | (y * 5) << 8 | 0x33;
}

// One group of one image of each listed size and depth, in the order given.
std::vector<IconImage> sizesAndDepths(const std::vector<std::pair<uint32_t, uint16_t>>& entries) {
    std::vector<IconImage> out;
    for (const auto& [side, bits] : entries)
        out.push_back(dibEntry(patterned(bits, side)));
    return out;
}

// The shift gives the unit in which an NE resource table counts offsets and lengths: 4 means 16
// bytes, 9 means 512, 0 single bytes.
Bytes neWithIcons(const std::vector<std::vector<IconImage>>& groups, uint16_t alignShift = 4) {
    NeSpec spec;
    spec.alignShift = alignShift;
    spec.resources = iconResources(groups);
    return neFile(spec);
}

Bytes peWithIcons(const std::vector<std::vector<IconImage>>& groups, bool plus = false) {
    PeSpec spec;
    spec.pe32plus = plus;
    spec.resources = iconResources(groups);
    // Keeps the resource list from being empty, so that a count of 0 is also tested on a tree that
    // holds another type and not just on a file without resources.
    if (spec.resources.empty()) spec.resources.push_back({10, 1, 0, Bytes().text("data")}); // RT_RCDATA
    return peFile(spec);
}

// An NE file that has resources but no icon among them, so a count of 0 has to come from the types
// and not from a missing table.
Bytes neWithVersion() {
    NeSpec spec;
    spec.version = VersionInfo{};
    return neFile(spec);
}

// The place of each part of a one-group PE file built by peWithIcons: root at the
// section start, type directories, name directories, data entries.
struct PeIconLayout {
    // A directory is 16 bytes followed by 8 bytes per entry, and a data entry is 16 bytes. The
    // sums hold for one group of one image in one language; with more of them only root stays
    // right. An entry's target is its second dword, so root + 0x14 (16 + 4) is the target of the
    // first root entry.
    static constexpr size_t root = kPeRsrcOffset;
    static constexpr size_t groupTypeDir = root + 16 + 2 * 8;    // RT_GROUP_ICON
    static constexpr size_t iconTypeDir = groupTypeDir + 16 + 8; // RT_ICON
    static constexpr size_t groupNameDir = iconTypeDir + 16 + 8; // id 1 of the groups
    static constexpr size_t iconNameDir = groupNameDir + 16 + 8; // id 1 of the icons
    static constexpr size_t groupData = iconNameDir + 16 + 8;    // its data entry
    static constexpr size_t iconData = groupData + 16;
};

// The count is one of groups and not of images: an .ICO file counts as a single group however many
// images it holds, and as none when it is empty.
TEST_F(IconsTest, CountsGroupsOfEveryContainer) {
    const std::vector<IconImage> one = sizesAndDepths({{32, 4}});
    const std::vector<IconImage> two = sizesAndDepths({{16, 4}, {32, 8}});
    const struct {
        const char* name;
        Bytes file;
        int count;
    } cases[] = {
        {"NE without resources", neFile(NeSpec{}), 0},
        {"NE with a version only", neWithVersion(), 0},
        {"NE one group", neWithIcons({one}), 1},
        {"NE three groups", neWithIcons({one, two, one}), 3},
        {"NE three groups, alignment 512", neWithIcons({one, two, one}, 9), 3},
        {"PE32 without icons", peWithIcons({}), 0},
        {"PE32 one group", peWithIcons({one}), 1},
        {"PE32 three groups", peWithIcons({two, one, two}), 3},
        {"PE32+ two groups", peWithIcons({one, two}, true), 2},
        {"ICO of one image", icoFile(one), 1},
        {"ICO of two images", icoFile(two), 1},
        {"ICO without images", icoFile({}), 0},
        {"cursor file (idType 2)", Bytes(icoFile(one)).putU16le(2, 2), 0},
        {"DOS program", dosFile(), 0},
        {"text", Bytes().text("just some text\r\n"), 0},
        {"empty file", Bytes(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(count(c.file), c.count) << c.name;
    // A path that cannot be opened gives a count of 0 and no picture, as a file without icons
    // does.
    EXPECT_EQ(ExtractIcon(dir.path() + "/missing.ico", -1).count, 0);
    EXPECT_FALSE(ExtractIcon(dir.path() + "/missing.ico", 0).picture);
}

// The placeholder display driver of a Wine prefix: 0 at 0x18 (a DOS program to the header
// probe) and its NE header at 0x60, found through e_lfanew.
TEST_F(IconsTest, ModulesBehindADosHeaderWithoutRelocationMarkShowTheirIcons) {
    NeSpec spec;
    spec.moduleName = "DISPLAY";
    spec.headerOffset = 0x60;
    spec.relocationTableOffset = 0;
    spec.resources = iconResources({sizesAndDepths({{32, 4}})});
    const Bytes display = neFile(spec);
    // Makes sure that the fixture really built the case under test; with another value here the
    // module could be found by the usual way and the checks below would prove nothing.
    ASSERT_EQ(display.data[0x18], 0);
    const QString path = write(display, "display.drv");
    EXPECT_EQ(ExtractIcon(path, -1).count, 1);
    const std::optional<IconPicture> p = ExtractIcon(path, 0).picture;
    ASSERT_TRUE(p);
    ASSERT_EQ(p->pixels.size(), 32u * 32u);
    // Pixels are stored row by row from the top, so this is x = 3, y = 5.
    EXPECT_EQ(p->pixels[5 * 32 + 3], expectedPatterned(4, 3, 5));
}

// Some packages ship .ICO files that are PNG pictures: the picture is the file's one icon.
// Only a file named so counts; a PNG under another name has no icon.
TEST_F(IconsTest, IcoFilesThatArePngPicturesShowThePicture) {
    const PixelFn argb = [](uint32_t x, uint32_t y) {
        return 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | 0x11;
    };
    // Width and height differ, so a reader that swaps them is noticed.
    const Bytes png = pngImage(40, 24, argb);
    // Count and picture are listed apart because they need different amounts of the file. A PNG
    // cut at 20 bytes still has its signature, chunk length, chunk type and width (8 + 4 + 4 + 4),
    // enough to count as an icon but not to give a picture. The text shares just the first four
    // signature bytes and does not count.
    const struct {
        const char* name;
        Bytes file;
        int count;
        bool picture;
    } cases[] = {
        {"app.ico", png, 1, true},
        {"APP.ICO", png, 1, true},
        {"app.png", png, 0, false},
        {"app.bin", png, 0, false},
        {"cut.ico", png.truncated(20), 1, false}, // the height of IHDR cut off
        {"text.ico", Bytes().text("\x89PNG but not"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.file, QString::fromLatin1(c.name));
        EXPECT_EQ(ExtractIcon(path, -1).count, c.count);
        const std::optional<IconPicture> p = ExtractIcon(path, 0).picture;
        EXPECT_EQ(bool(p), c.picture);
        // Such a file has one icon, so index 1 is past the end for every row of the table.
        EXPECT_FALSE(ExtractIcon(path, 1).picture);
        if (!p) continue;
        EXPECT_EQ(p->width, 40u);
        EXPECT_EQ(p->height, 24u);
        // Decoding the bytes handed out shows that they are the whole picture and not just its
        // header. At x = 9, y = 5 the colour is 0xFF241411.
        const QImage image = QImage::fromData(p->png, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixel(9, 5), argb(9, 5));
    }
}

TEST_F(IconsTest, GroupsOfPeFilesCountOnceOverTheirLanguages) {
    PeSpec spec;
    spec.resources = iconResources({sizesAndDepths({{32, 4}}), sizesAndDepths({{32, 8}})});
    // A copy with the same type and id as the first resource, which differs in its language alone.
    // A count of language entries would give 3 here, a count of ids gives 2.
    Resource german = spec.resources[0];
    german.language = 0x0407;
    spec.resources.insert(spec.resources.begin() + 1, german);
    spec.resources[0].language = 0x0409;
    EXPECT_EQ(count(peFile(spec)), 2);
}

TEST_F(IconsTest, DecodesEveryDepth) {
    for (uint16_t bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        DibSpec spec = patterned(bits);
        // Alpha is 0 in every pixel here, which makes the decoder fall back on the mask and
        // deliver opaque colours as expectedPatterned wants. The 0x80 of patterned would be kept
        // as a real alpha and fail the comparison.
        if (bits == 32)
            spec.pixel = [](uint32_t x, uint32_t y) { return (x * 7) << 16 | (y * 5) << 8 | 0x33; };
        const std::optional<IconPicture> p = picture(icoFile({dibEntry(spec)}), 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 32u);
        EXPECT_EQ(p->height, 32u);
        // A picture comes either as pixels or as PNG bytes; for a DIB the PNG part stays empty.
        EXPECT_TRUE(p->png.isEmpty());
        ASSERT_EQ(p->pixels.size(), 32u * 32u);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(p->pixels[y * 32 + x], expectedPatterned(bits, x, y)) << x << "," << y;
    }
}

TEST_F(IconsTest, OddWidthsKeepTheirRowPadding) {
    // 13 pixels: rows of 1, 4 and 8 bits end inside a dword and are padded to it, and the
    // AND mask's rows too.
    for (uint16_t bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        // The padded rows take 4 bytes at 1 bit (2 used), 8 at 4 bits (7 used), 16 at 8 bits (13
        // used) and 40 at 24 bits (39 used). With a wrong stride the error grows with every row,
        // so all pixels are compared.
        DibSpec spec = patterned(bits, 13);
        // Masks one pixel at the end of the top row. Since DIB rows run from the bottom up, a
        // wrong mask stride, row order or bit order puts the hole somewhere else.
        spec.masked = [](uint32_t x, uint32_t y) { return x == 12 && y == 0; };
        const std::optional<IconPicture> p = picture(icoFile({dibEntry(spec)}), 0);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->pixels.size(), 13u * 13u);
        for (uint32_t y = 0; y < 13; ++y)
            for (uint32_t x = 0; x < 13; ++x)
                ASSERT_EQ(p->pixels[y * 13 + x], x == 12 && y == 0 ? 0u : expectedPatterned(bits, x, y))
                    << x << "," << y;
    }
}

TEST_F(IconsTest, AndMaskMakesPixelsTransparent) {
    // Squares of 4 × 4 pixels: (0,0) is kept, (4,0) is masked, (4,4) is kept again. Both
    // directions change, so swapped rows or shifted columns show.
    auto checker = [](uint32_t x, uint32_t y) { return (x / 4 + y / 4) % 2 == 1; };
    // A masked pixel is expected as 0, colour included, even where its colour was white. With
    // alpha the stored value is expected unchanged: the column x = 0 has alpha 0 and still keeps
    // 0x102030, and squares that the mask covers stay visible.
    const struct {
        const char* name;
        uint16_t bits;
        PixelFn pixel;
        bool withMask;
        std::function<uint32_t(uint32_t, uint32_t)> expected;
    } cases[] = {
        {"4 bits, masked pixels black (the transparent ones)", 4, [](uint32_t, uint32_t) { return 0u; }, true,
         [&](uint32_t x, uint32_t y) { return checker(x, y) ? 0u : 0xFF000000u; }},
        {"4 bits, masked pixels white (the inverting ones)", 4, [](uint32_t, uint32_t) { return 15u; }, true,
         [&](uint32_t x, uint32_t y) { return checker(x, y) ? 0u : 0xFFFFFFFFu; }},
        {"24 bits", 24, [](uint32_t, uint32_t) { return 0x123456u; }, true,
         [&](uint32_t x, uint32_t y) { return checker(x, y) ? 0u : 0xFF123456u; }},
        {"32 bits without alpha take the mask", 32, [](uint32_t, uint32_t) { return 0x00654321u; }, true,
         [&](uint32_t x, uint32_t y) { return checker(x, y) ? 0u : 0xFF654321u; }},
        {"32 bits with alpha keep it and ignore the mask", 32,
         [](uint32_t x, uint32_t) { return uint32_t(x * 8) << 24 | 0x00102030u; }, true,
         [](uint32_t x, uint32_t) { return uint32_t(x * 8) << 24 | 0x00102030u; }},
        {"a mask cut off leaves the picture opaque", 8, [](uint32_t, uint32_t) { return 200u; }, false,
         [](uint32_t, uint32_t) { return 0xFF000000u | greyStep(8, 200); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibSpec spec;
        spec.bits = c.bits;
        spec.pixel = c.pixel;
        // Set for all cases, also for the picture with alpha, whose result shows that the mask had
        // no say. withMask decides whether the mask gets into the file at all.
        spec.masked = checker;
        spec.withMask = c.withMask;
        const std::optional<IconPicture> p = picture(icoFile({dibEntry(spec)}), 0);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->pixels.size(), 32u * 32u);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(p->pixels[y * 32 + x], c.expected(x, y)) << x << "," << y;
    }
}

TEST_F(IconsTest, ChoosesTheEntryNearest32WithTheMostColours) {
    // Size goes before colours: a 4-bit image of 32 beats 8-bit ones of 16 and 48, and a 24-bit
    // one of 32 beats a 32-bit one of 16. Without a 32 the distance counts: 16, 48 and 24 are 16,
    // 16 and 8 away, so 24 wins.
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, uint16_t>> entries;
        size_t chosen;
    } cases[] = {
        {"32 × 32 among others", {{16, 8}, {32, 4}, {48, 8}}, 1},
        {"most colours at 32", {{32, 1}, {32, 24}, {32, 8}, {16, 32}}, 1},
        {"nearest when there is no 32", {{16, 8}, {48, 4}, {24, 4}}, 2},
        {"the first of equals", {{32, 8}, {32, 8}}, 0},
        {"256 as 0 is far", {{0, 32}, {64, 1}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's temporary directory of the same name inside this loop; no file is
        // written here.
        IconDir dir;
        for (const auto& [side, bits] : c.entries) {
            IconDirEntry e;
            // A directory stores sides in one byte, where 0 stands for 256. That is 224 away from
            // 32, so the 64 of the last case wins with 1 bit against 32; read as a plain 0 the
            // entry would be 32 away, a tie that its colours would win.
            e.bWidth = e.bHeight = uint8_t(side);
            e.wPlanes = 1;
            e.wBitCount = bits;
            dir.idEntries.push_back(e);
        }
        EXPECT_EQ(chooseIconEntry(dir), c.chosen);
    }
    // An empty directory gives no index at all, so callers have to test the result before they use
    // it.
    EXPECT_FALSE(chooseIconEntry(IconDir{}));

    // Directories of old that give only bColorCount.
    IconDir old;
    // Both entries have the same size and state no planes or bits, so the colour count has to
    // decide: 16 beats 2. The better one comes last, since the first entry would also win a plain
    // tie.
    for (uint8_t colours : {2, 16}) {
        IconDirEntry e;
        e.bWidth = e.bHeight = 32;
        e.bColorCount = colours;
        old.idEntries.push_back(e);
    }
    EXPECT_EQ(chooseIconEntry(old), 1u);

    // Planes and bits as large as the words hold still count as the most colours (their
    // product overflowed an int and ranked below one bit).
    IconDir huge;
    // 65535 × 65535 is 4,294,836,225, which a 32-bit int would hold as -131,071, less than the 1 ×
    // 1 of the first entry.
    for (uint16_t words : {1, 0xFFFF}) {
        IconDirEntry e;
        e.bWidth = e.bHeight = 32;
        e.wPlanes = e.wBitCount = words;
        huge.idEntries.push_back(e);
    }
    EXPECT_EQ(chooseIconEntry(huge), 1u);
}

TEST_F(IconsTest, PicturesOfModulesComeFromTheirGroupsChosenEntry) {
    // Group 0: 16 × 16 at 8 bits and 32 × 32 at 4 bits; group 1: 32 × 32 at 1 and 24 bits.
    const std::vector<std::vector<IconImage>> groups = {sizesAndDepths({{16, 8}, {32, 4}}),
                                                        sizesAndDepths({{32, 1}, {32, 24}, {48, 32}})};
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"NE", neWithIcons(groups)},
        {"NE, alignment shift 0", neWithIcons(groups, 0)},
        {"PE32", peWithIcons(groups)},
        {"PE32+", peWithIcons(groups, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.file);
        ASSERT_EQ(ExtractIcon(path, -1).count, 2);
        const std::optional<IconPicture> first = ExtractIcon(path, 0).picture;
        const std::optional<IconPicture> second = ExtractIcon(path, 1).picture;
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        ASSERT_EQ(first->pixels.size(), 32u * 32u);
        ASSERT_EQ(second->pixels.size(), 32u * 32u);
        // The two groups give different colours at this pixel, the grey of index 8 and 0xFF151933,
        // so mixed-up groups or images are noticed.
        EXPECT_EQ(first->pixels[5 * 32 + 3], expectedPatterned(4, 3, 5));
        EXPECT_EQ(second->pixels[5 * 32 + 3], expectedPatterned(24, 3, 5));
        EXPECT_FALSE(ExtractIcon(path, 2).picture);
        // -1 alone has a meaning among the negative indexes; -2 is neither a request for the count
        // nor a group.
        EXPECT_FALSE(ExtractIcon(path, -2).picture);
    }
}

TEST_F(IconsTest, AFileIsReadAnewUnlessItsOpenIsReused) {
    const std::vector<std::vector<IconImage>> groups = {sizesAndDepths({{32, 4}}), sizesAndDepths({{32, 24}}),
                                                        sizesAndDepths({{32, 1}})};
    const Bytes good = peWithIcons(groups);
    const QString path = write(good);
    {
        // A browser's calls in one scope: every group from the one walk.
        FileReuseScope scope;
        ASSERT_EQ(ExtractIcon(path, -1).count, 3);
        // One depth per group, in the order of the groups. Pixel 33 is x = 1, y = 1: index 2 at 4
        // bits, 0xFF070533 at 24 bits, and index 0 at 1 bit, since 2 mod 2 is 0.
        const uint16_t depths[] = {4, 24, 1};
        for (int i = 0; i < 3; ++i) {
            const std::optional<IconPicture> p = ExtractIcon(path, i).picture;
            ASSERT_TRUE(p) << i;
            EXPECT_EQ(p->pixels[33], expectedPatterned(depths[i], 1, 1)) << i;
        }
    }
    // The same path and size, other contents: the root now loops to itself.
    write(Bytes(good).putU32le(PeIconLayout::root + 0x14, 0x80000000u));
    EXPECT_EQ(ExtractIcon(path, -1).count, 0);
    EXPECT_FALSE(ExtractIcon(path, 0).picture);
}

TEST_F(IconsTest, PngEntriesAreHandedOutAsTheirBytes) {
    // Alpha runs from 0x40 to 0x6F and is nowhere 0 or 255, so a lost or forced alpha is noticed.
    // At x = 10, y = 7 the value is 0x4A281C99.
    const PixelFn argb = [](uint32_t x, uint32_t y) {
        return uint32_t(0x40 + x) << 24 | (x * 4) << 16 | (y * 4) << 8 | 0x99;
    };
    const IconImage png = pngEntry(48, 40, argb);
    const std::vector<std::vector<IconImage>> groups = {{dibEntry(patterned(8, 16)), png}};
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"PE32", peWithIcons(groups)},
        {"PE32+", peWithIcons(groups, true)},
        {"ICO", icoFile(groups[0])},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<IconPicture> p = picture(c.file, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 48u);
        EXPECT_EQ(p->height, 40u);
        EXPECT_TRUE(p->pixels.empty());
        // Byte for byte the image of the file, neither decoded nor packed again; the decoding
        // below is done by Qt and only confirms the bytes.
        EXPECT_EQ(p->png, QByteArray(reinterpret_cast<const char*>(png.data.data.data()),
                                     qsizetype(png.data.size())));
        const QImage image = QImage::fromData(p->png, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(48, 40));
        EXPECT_EQ(image.pixel(10, 7), argb(10, 7));
    }
}

TEST_F(IconsTest, TheVersionIsFoundBesideIcons) {
    VersionInfo version;
    // Read back below as the high dword of the file version: 3 in the upper word and 5 in the
    // lower, version 3.5.
    version.fileVersionMS = 0x00030005;
    const std::vector<std::vector<IconImage>> groups = {sizesAndDepths({{32, 4}})};
    NeSpec ne;
    ne.version = version;
    ne.resources = iconResources(groups);
    PeSpec pe;
    pe.resources = iconResources(groups);
    pe.versions = {{0x0409, version}};
    // RT_VERSION after the icon types in the tree.
    pe.resources.push_back({16, 1, 0x0409, versionBlock32(version)});
    pe.versions.clear();
    for (const Bytes& file : {neFile(ne), peFile(pe)}) {
        const ByteReader r(file.data.data(), file.size());
        const std::optional<VersionResourceLocation> where = locateVersionResource(r, 0x09);
        ASSERT_TRUE(where);
        // Steps over the head of the version block to the fixed info. With wide text that is 6
        // bytes of words and 32 of the key, padded from 38 to 40; with narrow text 4 + 16 = 20.
        // The dword sits 8 bytes into the fixed info, after its signature and structure version.
        EXPECT_EQ(r.u32le(where->offset + (where->wide ? 40 + 8 : 20 + 8)), 0x00030005u);
        EXPECT_EQ(count(file), 1);
    }
}

TEST_F(IconsTest, ListsResourcesWithTypeIdLanguageAndPlace) {
    PeSpec spec;
    // Type 10 stands between the icons, and the two languages of id 7 are not neighbours. The
    // filtered list has to drop the one and bring the others together.
    spec.resources = {{3, 7, 0x0407, Bytes().text("seven")},
                      {10, 2, 0, Bytes().text("two!")},
                      {3, 7, 0x0409, Bytes().text("SEVEN")},
                      {3, 9, 0, Bytes().text("nine")}};
    const Bytes pe = peFile(spec);
    const ByteReader r(pe.data.data(), pe.size());
    const std::vector<ResourceEntry> all = listResources(r);
    ASSERT_EQ(all.size(), 4u);
    // A list of types limits the walk to them; without one, as in the call above, all four
    // resources are listed.
    const uint16_t onlyIcons[] = {RT_ICON};
    const std::vector<ResourceEntry> icons = listResources(r, onlyIcons);
    ASSERT_EQ(icons.size(), 3u);
    const struct {
        uint16_t id, language;
        const char* data;
    } expected[] = {{7, 0x0407, "seven"}, {7, 0x0409, "SEVEN"}, {9, 0, "nine"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(icons[i].type, RT_ICON);
        EXPECT_EQ(icons[i].id, expected[i].id);
        EXPECT_EQ(icons[i].language, expected[i].language);
        // Offset and size are those of the data in the file, not the address the tree stores, so
        // they can be read straight from the file's bytes.
        EXPECT_EQ(r.bytesAvailable(icons[i].offset, icons[i].size), QByteArray(expected[i].data));
    }

    NeSpec ne;
    ne.alignShift = 3;
    // An NE table states lengths in alignment units, so a shift of 3 makes 8 bytes of the three of
    // "abc". The exact length is lost, and only the first 3 bytes are compared below.
    ne.resources = {{3, 4, 0, Bytes().text("abc")}, {14, 1, 0, Bytes().text("group")}};
    const Bytes neBytes = neFile(ne);
    const ByteReader n(neBytes.data.data(), neBytes.size());
    const std::vector<ResourceEntry> neAll = listResources(n);
    ASSERT_EQ(neAll.size(), 2u);
    EXPECT_EQ(neAll[0].type, RT_ICON);
    EXPECT_EQ(neAll[0].id, 4);
    EXPECT_EQ(neAll[0].size, 8u); // one alignment unit
    EXPECT_EQ(n.bytesAvailable(neAll[0].offset, 3), QByteArray("abc"));
    EXPECT_EQ(neAll[1].type, RT_GROUP_ICON);
}

TEST_F(IconsTest, NamedGroupsOfNeFilesCount) {
    // The group's rnID without its high bit: the offset of a counted name in the table,
    // after the table's end mark; a name offset past the end gives an empty name.
    const Bytes plain = neWithIcons({sizesAndDepths({{32, 8}})});
    // The word at 0x24 of the NE header gives the resource table's offset from that header, not
    // from the start of the file.
    const size_t table =
        kNeHeaderOffset + ByteReader(plain.data.data(), plain.size()).u16le(kNeHeaderOffset + 0x24);
    // Steps over the alignment shift (2), the type's head (8) and the offset, length and flags of
    // its first entry (6).
    const size_t groupId = table + 2 + 8 + 6; // the first type's first NAMEINFO, rnID
    // Takes off the closing zero byte, puts the name in its place as a length of 7 with its
    // letters, and closes the list again. The name's offset counts from the start of the table, so
    // it is taken before the name is appended.
    Bytes named = plain.truncated(plain.size() - 1);
    const uint16_t nameAt = uint16_t(named.size() - table);
    named.u8(7).text("APPICON").u8(0);
    named.putU16le(groupId, nameAt);
    Bytes nameless = plain;
    // The largest value without the high bit, which would mark a number; so it is still read as a
    // name offset, but one far behind the end of this file.
    nameless.putU16le(groupId, 0x7FFF);
    const std::pair<Bytes, QString> cases[] = {{named, "APPICON"}, {nameless, QString()}};
    for (const auto& [file, name] : cases) {
        const ByteReader r(file.data.data(), file.size());
        const uint16_t groupsOnly[] = {RT_GROUP_ICON};
        const std::vector<ResourceEntry> groups = listResources(r, groupsOnly);
        ASSERT_EQ(groups.size(), 1u);
        // A group with a name has no number and is listed with id 0, also when its name cannot be
        // read. It still counts and shows its picture.
        EXPECT_EQ(groups[0].id, 0);
        EXPECT_EQ(groups[0].name, name);
        EXPECT_EQ(count(file), 1);
        EXPECT_TRUE(picture(file, 0));
    }
}

TEST_F(IconsTest, HostileFilesGiveNoPictureAndNoCrash) {
    const std::vector<IconImage> one = {dibEntry(patterned(8))};
    const Bytes goodPe = peWithIcons({one});
    const Bytes goodIco = icoFile(one);
    const Bytes goodNe = neWithIcons({one});
    // The undamaged files have to work first; otherwise the rows below could pass for a reason
    // other than the damage they name.
    ASSERT_EQ(count(goodPe), 1);
    ASSERT_TRUE(picture(goodPe, 0));
    ASSERT_TRUE(picture(goodIco, 0));
    ASSERT_TRUE(picture(goodNe, 0));
    using L = PeIconLayout;
    // The table starts with the shift word. The first type's count is at + 4, and 2 + 8 + 12 + 8
    // steps over the shift, the group type with its one entry and the head of the icon type, to
    // the offset of the icon.
    const size_t neTable =
        kNeHeaderOffset + ByteReader(goodNe.data.data(), goodNe.size()).u16le(kNeHeaderOffset + 0x24);
    // The directory head takes 6 bytes and its one entry 16. Within the DIB header the cases
    // change the width at 4, the height at 8, the bits at 14, the compression at 16 and the
    // colours used at 32.
    const size_t dib = 6 + 16; // the image in the .ICO file
    const uint32_t pngAt = 6 + 16;
    // The width of a PNG is big-endian and 16 bytes in, after the signature (8) and the length and
    // type of the first chunk (4 + 4).
    const Bytes hugePng = icoFile({pngEntry(8, 8, [](uint32_t, uint32_t) {
                              return 0xFF000000u;
                          })}).putU32be(pngAt + 16, 100000);

    // Counting reads the tables and a picture also needs the image. Damage to the tables therefore
    // tends to give 0, while a bad image still counts as 1 without a picture. The rows with a
    // picture show damage that the reader can get past: a root count too large for the section and
    // a size that reaches beyond it.
    const struct {
        const char* name;
        Bytes file;
        int count;
        bool picture = false;
    } cases[] = {
        // Tables.
        {"PE root entry loops to the root", Bytes(goodPe).putU32le(L::root + 0x14, 0x80000000u), 0},
        {"PE name entry loops to its type",
         Bytes(goodPe).putU32le(L::groupTypeDir + 0x14, 0x80000000u | 0x20), 0},
        {"PE language entry loops to a directory",
         Bytes(goodPe).putU32le(L::groupNameDir + 0x14, 0x80000000u), 0},
        {"PE huge root count", Bytes(goodPe).putU16le(L::root + 14, 0xFFFF), 1, true},
        {"PE group data past the end", Bytes(goodPe).putU32le(L::groupData, 0x7FFFFFF0u), 1},
        {"PE icon data past the end", Bytes(goodPe).putU32le(L::iconData, 0x7FFFFFF0u), 1},
        {"PE icon data size huge (cut to its section)", Bytes(goodPe).putU32le(L::iconData + 4, 0xFFFFFFF0u),
         1, true},
        {"PE group names an icon that is not there", Bytes(goodPe).putU16le(L::iconData + 16 + 6 + 12, 99),
         1},
        {"NE huge resource count", Bytes(goodNe).putU16le(neTable + 4, 0xFFFF), 0},
        {"NE icon past the end", Bytes(goodNe).putU16le(neTable + 2 + 8 + 12 + 8, 0xFFFF), 1},
        {"NE table without its end", Bytes(goodNe).truncated(goodNe.size() - 3), 0},
        {"NE alignment shift 17", Bytes(goodNe).putU16le(neTable, 17), 0},
        // Group directories and .ICO directories.
        {"ICO count beyond its entries", Bytes(goodIco).putU16le(4, 0xFFFF), 0},
        {"ICO image past the end", Bytes(goodIco).putU32le(6 + 12, 0x7FFFFFF0u), 1},
        {"ICO image size 0", Bytes(goodIco).putU32le(6 + 8, 0), 1},
        // Images.
        {"DIB width huge", Bytes(goodIco).putU32le(dib + 4, 0x7FFFFFFF), 1},
        {"DIB width negative", Bytes(goodIco).putU32le(dib + 4, 0xFFFFFFE0u), 1},
        {"DIB height negative", Bytes(goodIco).putU32le(dib + 8, 0xFFFFFFC0u), 1},
        {"DIB height INT_MIN", Bytes(goodIco).putU32le(dib + 8, 0x80000000u), 1},
        {"DIB of 16 bits", Bytes(goodIco).putU16le(dib + 14, 16), 1},
        {"DIB compressed", Bytes(goodIco).putU32le(dib + 16, 1), 1},
        {"DIB colour table huge", Bytes(goodIco).putU32le(dib + 32, 0xFFFFFFFFu), 1},
        {"DIB header size huge", Bytes(goodIco).putU32le(dib, 0xFFFFFFF0u), 1},
        {"DIB header size short", Bytes(goodIco).putU32le(dib, 12), 1},
        {"DIB picture cut short", Bytes(goodIco).truncated(dib + 40 + 1024 + 100), 1},
        {"PNG wider than the cap", hugePng, 1},
        {"PNG without IHDR",
         Bytes(icoFile({pngEntry(8, 8, [](uint32_t, uint32_t) { return 0u; })})).putText(pngAt + 12, "IDAT"),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count(c.file), c.count);
        EXPECT_EQ(bool(picture(c.file, 0)), c.picture);
        // Each undamaged file has one group, so damage must not make a second one appear.
        EXPECT_FALSE(picture(c.file, 1));
    }
}

TEST_F(IconsTest, IdsSharingOneDirectoryCountOnce) {
    // A type directory of 20,000 ids that all point to the same name directory: the walk
    // reads that directory once, and the entries it looks at are capped.
    Bytes s;
    auto directory = [&s](uint16_t ids) { s.u32le(0).u32le(0).u16le(4).u16le(0).u16le(0).u16le(ids); };
    // The parts follow each other: the root with one entry takes 16 + 8 bytes and ends at 0x18,
    // the name directory ends at 0x30, the data entry takes 16 up to 0x40, and the group's 6 bytes
    // are padded to 0x48. A change to one part has to move the offsets after it.
    const uint32_t nameDir = 0x18, dataEntry = 0x30, group = 0x40, typeDir = 0x48;
    const uint16_t many = 20000;
    directory(1); // root
    s.u32le(RT_GROUP_ICON).u32le(0x80000000u | typeDir);
    directory(1); // the one name directory
    // Without the high bit the target is a data entry, so the walk ends here.
    s.u32le(0).u32le(dataEntry);
    // A data entry holds an address in the loaded image, hence the added 0x1000 of the section;
    // the directories count from the start of the tree.
    s.u32le(0x1000 + group).u32le(6).u32le(0).u32le(0); // data entry
    s.u16le(0).u16le(1).u16le(0).padTo(typeDir);        // a group without entries
    directory(many);
    for (uint32_t id = 1; id <= many; ++id)
        s.u32le(id).u32le(0x80000000u | nameDir);
    const Bytes pe = peFileWithSection(s.alignTo(0x200), false);
    // 20,000 ids lead to one group, so the count is 1 and not 20,000. The group is well formed but
    // lists no images, so there is nothing to choose and no picture.
    EXPECT_EQ(count(pe), 1);
    EXPECT_FALSE(picture(pe, 0));
}

} // namespace
