// Tests of the placeable metafile header reader: every field from its own offset, the
// box signed, and a header with another key or cut before its checksum is none.
#include "inspect/PlaceableHeader.h"
#include "tests/fixtures/Bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using fixture::Bytes;

namespace {

// Builds one 22-byte header field by field, then feeds patched, extended and shortened copies of
// it to readPlaceableHeader. A table row pairs the bytes with the struct expected from them, or
// with nullopt where the reader must refuse. The byte form in header() and the struct literal in
// changed() hold the same values and must be edited together, because a row patches the two sides
// separately. fields() turns both sides into tuples, so one comparison covers the nine members.
auto fields(const PlaceableHeader& p) {
    return std::tuple(p.key, p.hmf, p.left, p.top, p.right, p.bottom, p.inch, p.reserved, p.checksum);
}

// The order of the writes fixes the offsets that the table patches: 0, 4, 6, 8, 10, 12, 14, 16 and
// 20.
Bytes header() {
    Bytes b;
    b.u32le(0x9AC6CDD7);     // key
    b.u16le(7);              // hmf
    // The cast wraps to 0xFF9C, which must come back as -100, not 65436.
    b.u16le(uint16_t(-100)); // bbox left
    b.u16le(uint16_t(-50));  // bbox top
    b.u16le(2880);           // bbox right
    b.u16le(1440);           // bbox bottom
    b.u16le(1440);           // inch
    b.u32le(0x01020304);     // reserved
    b.u16le(0xBEEF);         // checksum
    return b;
}

PlaceableHeader changed(void (*change)(PlaceableHeader&)) {
    PlaceableHeader p{0x9AC6CDD7, 7, -100, -50, 2880, 1440, 1440, 0x01020304, 0xBEEF};
    change(p);
    return p;
}

} // namespace

TEST(PlaceableHeader, FieldsAndDamage) {
    const PlaceableHeader good = changed([](PlaceableHeader&) {});
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<PlaceableHeader> expected;
    } cases[] = {
        {"header", header(), good},
        {"with the metafile header after it", Bytes(header()).u16le(1).u16le(9).u16le(0x300), good},
        {"hmf", Bytes(header()).putU16le(4, 9), changed([](PlaceableHeader& p) { p.hmf = 9; })},
        {"left", Bytes(header()).putU16le(6, 5), changed([](PlaceableHeader& p) { p.left = 5; })},
        {"top", Bytes(header()).putU16le(8, 6), changed([](PlaceableHeader& p) { p.top = 6; })},
        {"right", Bytes(header()).putU16le(10, 0x8000),
         changed([](PlaceableHeader& p) { p.right = -32768; })},
        {"bottom", Bytes(header()).putU16le(12, 8), changed([](PlaceableHeader& p) { p.bottom = 8; })},
        {"inch", Bytes(header()).putU16le(14, 0), changed([](PlaceableHeader& p) { p.inch = 0; })},
        {"reserved", Bytes(header()).putU32le(16, 0), changed([](PlaceableHeader& p) { p.reserved = 0; })},
        {"checksum", Bytes(header()).putU16le(20, 1), changed([](PlaceableHeader& p) { p.checksum = 1; })},
        {"another key", Bytes(header()).putU32le(0, 0x9AC6CDD6), std::nullopt},
        {"cut before the checksum ends", header().truncated(21), std::nullopt},
        {"cut after the units per inch", header().truncated(16), std::nullopt},
        {"only the key", header().truncated(4), std::nullopt},
        {"no bytes", Bytes(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PlaceableHeader> p =
            readPlaceableHeader(ByteReader(c.bytes.data.data(), c.bytes.size()));
        // Fatal on a mismatch, because *c.expected below must not be read when a header was found
        // where none was expected.
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        if (p) {
            EXPECT_EQ(fields(*p), fields(*c.expected));
        }
    }
}
