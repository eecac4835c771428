// Tests of the bitmap header readers: every field comes from its own offset, each header
// form is read as far as its size reaches, and a header cut before its end is none.
#include "platform/DibHeader.h"
#include "tests/fixtures/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <tuple>

using fixture::Bytes;

namespace {

auto fields(const BitmapInfoHeader& h) {
    return std::tuple(h.biSize, h.biWidth, h.biHeight, h.biPlanes, h.biBitCount, h.biCompression,
                      h.biSizeImage, h.biXPelsPerMeter, h.biYPelsPerMeter, h.biClrUsed, h.biClrImportant);
}

auto fields(const BitmapFileHeader& h) {
    return std::tuple(h.bfType, h.bfSize, h.bfReserved1, h.bfReserved2, h.bfOffBits);
}

// A BITMAPINFOHEADER with a different value in every field, and what it reads as.
Bytes infoHeader(uint32_t size = 40) {
    Bytes b;
    b.u32le(size);           // biSize
    b.u32le(640);            // biWidth
    b.u32le(uint32_t(-480)); // biHeight: top-down
    b.u16le(1);              // biPlanes
    b.u16le(8);              // biBitCount
    b.u32le(1);              // biCompression: BI_RLE8
    b.u32le(1234);           // biSizeImage
    b.u32le(2835);           // biXPelsPerMeter
    b.u32le(2836);           // biYPelsPerMeter
    b.u32le(16);             // biClrUsed
    b.u32le(4);              // biClrImportant
    return b;
}

BitmapInfoHeader infoFields(uint32_t size = 40) {
    return {size, 640, -480, 1, 8, 1, 1234, 2835, 2836, 16, 4};
}

// A BITMAPCOREHEADER of the largest 16-bit sizes, which are no negative numbers.
Bytes coreHeader() {
    Bytes b;
    b.u32le(12);    // bcSize
    b.u16le(65535); // bcWidth
    b.u16le(40000); // bcHeight
    b.u16le(1);     // bcPlanes
    b.u16le(24);    // bcBitCount
    return b;
}

BitmapInfoHeader fieldsUpTo(BitmapInfoHeader h, uint32_t length) {
    // What a header of that length holds; the rest reads as 0.
    if (length < 20) h.biCompression = 0;
    if (length < 24) h.biSizeImage = 0;
    if (length < 28) h.biXPelsPerMeter = 0;
    if (length < 32) h.biYPelsPerMeter = 0;
    if (length < 36) h.biClrUsed = 0;
    if (length < 40) h.biClrImportant = 0;
    return h;
}

struct InfoCase {
    const char* name;
    Bytes bytes;
    std::optional<BitmapInfoHeader> expected;
};

BitmapInfoHeader with(BitmapInfoHeader h, uint32_t BitmapInfoHeader::*field, uint32_t v) {
    h.*field = v;
    return h;
}

} // namespace

TEST(DibHeader, InformationHeadersOfEveryFormAndDamage) {
    const BitmapInfoHeader good = infoFields();
    BitmapInfoHeader core{12, 65535, 40000, 1, 24, 0, 0, 0, 0, 0, 0};
    BitmapInfoHeader os2 = fieldsUpTo(infoFields(16), 16);
    BitmapInfoHeader noSize = infoFields(8);

    auto patched = [](uint64_t offset, uint32_t value, int width) {
        Bytes b = infoHeader();
        if (width == 2)
            b.putU16le(offset, uint16_t(value));
        else
            b.putU32le(offset, value);
        return b;
    };
    BitmapInfoHeader wide = good, high = good, planes = good, bits = good, xPels = good, yPels = good;
    wide.biWidth = -1;
    high.biHeight = 480;
    planes.biPlanes = 3;
    bits.biBitCount = 32;
    xPels.biXPelsPerMeter = -2;
    yPels.biYPelsPerMeter = 7;

    const std::vector<InfoCase> cases = {
        {"info header", infoHeader(), good},
        {"biWidth", patched(4, uint32_t(-1), 4), wide},
        {"biHeight", patched(8, 480, 4), high},
        {"biPlanes", patched(12, 3, 2), planes},
        {"biBitCount", patched(14, 32, 2), bits},
        {"biCompression", patched(16, 3, 4), with(good, &BitmapInfoHeader::biCompression, 3)},
        {"biSizeImage", patched(20, 99, 4), with(good, &BitmapInfoHeader::biSizeImage, 99)},
        {"biXPelsPerMeter", patched(24, uint32_t(-2), 4), xPels},
        {"biYPelsPerMeter", patched(28, 7, 4), yPels},
        {"biClrUsed", patched(32, 256, 4), with(good, &BitmapInfoHeader::biClrUsed, 256)},
        {"biClrImportant", patched(36, 9, 4), with(good, &BitmapInfoHeader::biClrImportant, 9)},
        {"no bytes", Bytes(), std::nullopt},
        {"cut inside biSize", infoHeader().truncated(3), std::nullopt},
        {"only biSize", infoHeader().truncated(4), std::nullopt},
        {"cut before biClrImportant ends", infoHeader().truncated(39), std::nullopt},
        // A V5 header is read for its first 40 bytes; its own fields are the decoders'.
        {"V5 header, first 40 bytes", infoHeader(124), infoFields(124)},
        {"V4 header, cut inside the first 40 bytes", infoHeader(108).truncated(39), std::nullopt},
        {"core header", coreHeader(), core},
        {"core header cut", coreHeader().truncated(11), std::nullopt},
        // The colour table after a 16-byte OS/2 header is no compression.
        {"OS/2 16-byte header", infoHeader(16), os2},
        {"OS/2 16-byte header alone", infoHeader(16).truncated(16), os2},
        {"OS/2 16-byte header cut", infoHeader(16).truncated(15), std::nullopt},
        {"OS/2 20-byte header", infoHeader(20), fieldsUpTo(infoFields(20), 20)},
        {"OS/2 36-byte header", infoHeader(36), fieldsUpTo(infoFields(36), 36)},
        {"OS/2 36-byte header cut", infoHeader(36).truncated(35), std::nullopt},
        // A size of no header form is read as a 40-byte header.
        {"size of no form", infoHeader(8), noSize},
        {"size of no form, cut before 40", infoHeader(8).truncated(39), std::nullopt},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BitmapInfoHeader> h =
            readBitmapInfoHeader(ByteReader(c.bytes.data.data(), c.bytes.size()));
        ASSERT_EQ(h.has_value(), c.expected.has_value());
        if (h) {
            EXPECT_EQ(fields(*h), fields(*c.expected));
        }
    }
}

TEST(DibHeader, TheHeaderIsReadFromTheReadersWindow) {
    // As a bitmap file holds it: after the 14-byte file header, cut where the file ends.
    Bytes file;
    file.text("BM").zeros(12).append(infoHeader());
    const ByteReader r(file.data.data(), file.size());
    const std::optional<BitmapInfoHeader> h = readBitmapInfoHeader(r.sub(14, file.size() - 14));
    ASSERT_TRUE(h);
    EXPECT_EQ(fields(*h), fields(infoFields()));
    EXPECT_FALSE(readBitmapInfoHeader(r.sub(14, 39)));
}

TEST(DibHeader, HeaderSizesThatNameAForm) {
    const struct {
        uint32_t size;
        bool form;
    } cases[] = {{0, false}, {11, false}, {12, true}, {13, false}, {15, false},       {16, true},
                 {40, true}, {52, true},  {64, true}, {124, true}, {UINT32_MAX, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(isBitmapHeaderSize(c.size), c.form);
    }
}

TEST(DibHeader, FileHeaderFieldsAndDamage) {
    Bytes good;
    good.text("BM");   // bfType
    good.u32le(70000); // bfSize
    good.u16le(1);     // bfReserved1
    good.u16le(2);     // bfReserved2
    good.u32le(1078);  // bfOffBits
    const BitmapFileHeader fields0{kBitmapFileType, 70000, 1, 2, 1078};
    BitmapFileHeader other = fields0, size = fields0, r1 = fields0, r2 = fields0, off = fields0;
    other.bfType = 0x4142;
    size.bfSize = 5;
    r1.bfReserved1 = 9;
    r2.bfReserved2 = 8;
    off.bfOffBits = 54;
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<BitmapFileHeader> expected;
    } cases[] = {
        {"file header", good, fields0},
        {"with the info header after it", Bytes(good).append(infoHeader()), fields0},
        // The type is the caller's to test.
        {"bfType", Bytes(good).putText(0, "BA"), other},
        {"bfSize", Bytes(good).putU32le(2, 5), size},
        {"bfReserved1", Bytes(good).putU16le(6, 9), r1},
        {"bfReserved2", Bytes(good).putU16le(8, 8), r2},
        {"bfOffBits", Bytes(good).putU32le(10, 54), off},
        {"cut before bfOffBits ends", good.truncated(13), std::nullopt},
        {"only bfType", good.truncated(2), std::nullopt},
        {"no bytes", Bytes(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BitmapFileHeader> h =
            readBitmapFileHeader(ByteReader(c.bytes.data.data(), c.bytes.size()));
        ASSERT_EQ(h.has_value(), c.expected.has_value());
        if (h) {
            EXPECT_EQ(fields(*h), fields(*c.expected));
        }
    }
}
