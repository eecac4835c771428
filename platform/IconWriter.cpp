// .ICO and PNG files from icon groups and decoded pictures, written field by field.
#include "platform/IconWriter.h"

#include <array>
#include <limits>

namespace {

constexpr uint32_t kIconDirSize = 6;
// Together with the header size this fixes where the first picture starts, so both must match the
// fields icoFileBytes writes.
constexpr uint32_t kIconDirEntrySize = 16;

void putU8(QByteArray& out, uint8_t v) {
    out.append(char(v));
}
void putU16Le(QByteArray& out, uint16_t v) {
    // Low byte first: 0x1234 is written as 34 12. putU32Le builds on this and keeps the same
    // order.
    putU8(out, uint8_t(v));
    putU8(out, uint8_t(v >> 8));
}
void putU32Le(QByteArray& out, uint32_t v) {
    putU16Le(out, uint16_t(v));
    putU16Le(out, uint16_t(v >> 16));
}
// PNG stores its numbers high byte first, the opposite of the .ICO fields.
void putU32Be(QByteArray& out, uint32_t v) {
    putU8(out, uint8_t(v >> 24));
    putU8(out, uint8_t(v >> 16));
    putU8(out, uint8_t(v >> 8));
    putU8(out, uint8_t(v));
}

// CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xEDB88320).
uint32_t crc32(const QByteArray& bytes) {
    // Built on the first call and kept; each entry is the remainder of one byte value after eight
    // shifts, so the loop below handles a byte per step.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes)
        crc = table[(crc ^ uint8_t(ch)) & 0xFF] ^ (crc >> 8);
    // Starting from all ones and inverting at the end are both part of the PNG checksum; a reader
    // refuses chunks without them.
    return ~crc;
}

void pngChunk(QByteArray& out, const char type[4], const QByteArray& body) {
    // The length counts the body alone, while the checksum covers type and body, so the two are
    // joined before crc32 runs.
    putU32Be(out, uint32_t(body.size()));
    QByteArray typed(type, 4);
    typed.append(body);
    out.append(typed);
    putU32Be(out, crc32(typed));
}

} // namespace

QByteArray icoFileBytes(const std::vector<IcoImage>& images) {
    // idCount has 16 bits, so more than 65535 images cannot be written; empty bytes tell the
    // caller of failure.
    if (images.empty() || images.size() > std::numeric_limits<uint16_t>::max()) return QByteArray();
    QByteArray out;
    putU16Le(out, 0);                       // idReserved
    putU16Le(out, 1);                       // idType: icons
    putU16Le(out, uint16_t(images.size())); // idCount
    // The pictures follow the whole directory. Two images start at 6 + 2 * 16 = 38, and if the
    // first has 100 bytes the second begins at 138. Kept in 64 bits so that the check against the
    // 32-bit field cannot wrap.
    uint64_t offset = kIconDirSize + uint64_t(kIconDirEntrySize) * images.size();
    for (const IcoImage& image : images) {
        if (offset + uint64_t(image.data.size()) > std::numeric_limits<uint32_t>::max()) return QByteArray();
        const IconDirEntry& e = image.entry;
        putU8(out, e.bWidth);
        putU8(out, e.bHeight);
        putU8(out, e.bColorCount);
        putU8(out, e.bReserved);
        putU16Le(out, e.wPlanes);
        putU16Le(out, e.wBitCount);
        // The size comes from the data at hand, not from the entry, so the directory agrees with
        // what is appended.
        putU32Le(out, uint32_t(image.data.size())); // dwBytesInRes
        putU32Le(out, uint32_t(offset));            // dwImageOffset
        offset += uint64_t(image.data.size());
    }
    // Has to run in the same order as the loop above, or the offsets would point at the wrong
    // pictures.
    for (const IcoImage& image : images)
        out.append(image.data);
    return out;
}

QByteArray pngFileBytes(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
    // The sides are bounded before the product is formed, and the exact pixel count keeps the
    // indexing below in range.
    if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide ||
        pixels.size() != size_t(width) * height)
        return QByteArray();
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr;
    putU32Be(ihdr, width);
    putU32Be(ihdr, height);
    putU8(ihdr, 8); // bit depth
    putU8(ihdr, 6); // colour type: RGBA
    putU8(ihdr, 0); // compression: deflate
    putU8(ihdr, 0); // filter method 0
    putU8(ihdr, 0); // no interlace
    pngChunk(out, "IHDR", ihdr);

    QByteArray raw;
    // Each row takes one filter byte and four per pixel: 16 by 16 makes 16 * 65 = 1040 bytes.
    raw.reserve(qsizetype(height) * (1 + qsizetype(width) * 4));
    for (uint32_t y = 0; y < height; ++y) {
        putU8(raw, 0); // filter type: none
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t argb = pixels[size_t(y) * width + x];
            // From ARGB in one number to the bytes R, G, B, A: 0x80FF0000, a half-transparent red,
            // becomes FF 00 00 80.
            putU8(raw, uint8_t(argb >> 16));
            putU8(raw, uint8_t(argb >> 8));
            putU8(raw, uint8_t(argb));
            putU8(raw, uint8_t(argb >> 24));
        }
    }
    // qCompress gives the zlib stream PNG wants, after a four-byte length of its own.
    const QByteArray compressed = qCompress(raw, 9);
    // With nothing after the length prefix there is no stream, so no picture is returned.
    if (compressed.size() <= 4) return QByteArray();
    pngChunk(out, "IDAT", compressed.mid(4));
    pngChunk(out, "IEND", QByteArray());
    return out;
}

QByteArray pngFileBytes(const IconPicture& picture) {
    // A picture that already carries PNG bytes is handed back unchanged; its width, height and
    // pixels are not looked at.
    if (!picture.png.isEmpty()) return picture.png;
    return pngFileBytes(picture.width, picture.height, picture.pixels);
}
