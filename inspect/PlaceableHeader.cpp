// Reads the placeable metafile header through the bounded reader, each field at its
// named offset.
#include "inspect/PlaceableHeader.h"

namespace {

// Decodes the 22 bytes at a file's start into a PlaceableHeader. Each offset is the sum of the
// field sizes before it: inch is at 14 after 4, 2 and four times 2 bytes.
constexpr uint64_t key = 0;
constexpr uint64_t hmf = 4;
constexpr uint64_t bboxLeft = 6;
constexpr uint64_t bboxTop = 8;
constexpr uint64_t bboxRight = 10;
constexpr uint64_t bboxBottom = 12;
constexpr uint64_t inch = 14;
constexpr uint64_t reserved = 16;
constexpr uint64_t checksum = 20;

} // namespace

std::optional<PlaceableHeader> readPlaceableHeader(const ByteReader& file) {
    // Covers every read below, as checksum ends at byte 21.
    if (!file.contains(0, kPlaceableHeaderSize)) return std::nullopt;
    PlaceableHeader p;
    p.key = file.u32le(key);
    if (p.key != placeableMetafileKeyValue) return std::nullopt;
    p.hmf = file.u16le(hmf);
    // The box is signed: 0xFFF6 becomes -10.
    p.left = int16_t(file.u16le(bboxLeft));
    p.top = int16_t(file.u16le(bboxTop));
    p.right = int16_t(file.u16le(bboxRight));
    p.bottom = int16_t(file.u16le(bboxBottom));
    p.inch = file.u16le(inch);
    p.reserved = file.u32le(reserved);
    p.checksum = file.u16le(checksum);
    return p;
}
