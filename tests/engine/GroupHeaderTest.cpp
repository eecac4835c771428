// Tests of the group file header reader: every field from its own offset, the window
// coordinates signed, and a header without "PMCC" or cut before its item count is none.
#include "inspect/GroupHeader.h"
#include "tests/fixtures/Bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using fixture::Bytes;

namespace {

// Puts the members in a tuple so that two headers compare in one EXPECT_EQ. A member missing from
// this list would go unchecked in every case below.
auto fields(const GroupHeader& h) {
    return std::tuple(h.identifier, h.wCheckSum, h.cbGroup, h.nCmdShow, h.rcNormalLeft, h.rcNormalTop,
                      h.rcNormalRight, h.rcNormalBottom, h.ptMinX, h.ptMinY, h.pName, h.wLogPixelsX,
                      h.wLogPixelsY, h.wBitsPerPixel, h.wPlanes, h.cItems);
}

// Builds 34 bytes: the identifier and 15 words. The word values all differ, so a field read from
// its neighbour's offset shows up. cbGroup says 400 although the part is much shorter, and the
// reader is expected to accept that.
Bytes header() {
    Bytes b;
    b.text("PMCC");         // identifier
    b.u16le(0x1234);        // wCheckSum
    b.u16le(400);           // cbGroup
    b.u16le(3);             // nCmdShow
    // Stored as 0xFFF6; read as unsigned it would be 65526 instead of -10.
    b.u16le(uint16_t(-10)); // rcNormal.left
    b.u16le(20);            // rcNormal.top
    b.u16le(640);           // rcNormal.right
    b.u16le(480);           // rcNormal.bottom
    b.u16le(uint16_t(-1));  // ptMin.x
    b.u16le(5);             // ptMin.y
    b.u16le(40);            // pName
    b.u16le(96);            // wLogPixelsX
    b.u16le(97);            // wLogPixelsY
    b.u16le(4);             // wBitsPerPixel
    b.u16le(1);             // wPlanes
    b.u16le(2);             // cItems
    return b;
}

// Gives the expected header with one change applied. Its values are written out apart from
// header(), so the two must be kept in step. The parameter is a plain function pointer, which a
// lambda converts to only if it captures nothing.
GroupHeader changed(void (*change)(GroupHeader&)) {
    GroupHeader h{{'P', 'M', 'C', 'C'}, 0x1234, 400, 3, -10, 20, 640, 480, -1, 5, 40, 96, 97, 4, 1, 2};
    change(h);
    return h;
}

} // namespace

TEST(GroupHeader, FieldsAndDamage) {
    // Each patch case changes one word by its offset and one member of the expectation. As all
    // members are compared, it shows both that the field reads from there and that no other does.
    // The values also fix the signs: 0x8000 in rcNormal.top is -32768 and 0xFFFE in ptMin.y is -2,
    // while 0xFFFF in pName and cItems stays 65535. A cut to 33 bytes leaves half of cItems, which
    // starts at 32, and gives no header.
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<GroupHeader> expected;
    } cases[] = {
        {"header", header(), changed([](GroupHeader&) {})},
        {"with its slots and name", Bytes(header()).u16le(0).u16le(0).textz("Spiele"),
         changed([](GroupHeader&) {})},
        {"wCheckSum", Bytes(header()).putU16le(4, 1), changed([](GroupHeader& h) { h.wCheckSum = 1; })},
        {"cbGroup", Bytes(header()).putU16le(6, 2), changed([](GroupHeader& h) { h.cbGroup = 2; })},
        {"nCmdShow", Bytes(header()).putU16le(8, 7), changed([](GroupHeader& h) { h.nCmdShow = 7; })},
        {"rcNormal.left", Bytes(header()).putU16le(10, 1),
         changed([](GroupHeader& h) { h.rcNormalLeft = 1; })},
        {"rcNormal.top", Bytes(header()).putU16le(12, 0x8000),
         changed([](GroupHeader& h) { h.rcNormalTop = -32768; })},
        {"rcNormal.right", Bytes(header()).putU16le(14, 3),
         changed([](GroupHeader& h) { h.rcNormalRight = 3; })},
        {"rcNormal.bottom", Bytes(header()).putU16le(16, 4),
         changed([](GroupHeader& h) { h.rcNormalBottom = 4; })},
        {"ptMin.x", Bytes(header()).putU16le(18, 6), changed([](GroupHeader& h) { h.ptMinX = 6; })},
        {"ptMin.y", Bytes(header()).putU16le(20, 0xFFFE), changed([](GroupHeader& h) { h.ptMinY = -2; })},
        {"pName", Bytes(header()).putU16le(22, 0xFFFF), changed([](GroupHeader& h) { h.pName = 0xFFFF; })},
        {"wLogPixelsX", Bytes(header()).putU16le(24, 120),
         changed([](GroupHeader& h) { h.wLogPixelsX = 120; })},
        {"wLogPixelsY", Bytes(header()).putU16le(26, 121),
         changed([](GroupHeader& h) { h.wLogPixelsY = 121; })},
        {"wBitsPerPixel", Bytes(header()).putU16le(28, 8),
         changed([](GroupHeader& h) { h.wBitsPerPixel = 8; })},
        {"wPlanes", Bytes(header()).putU16le(30, 2), changed([](GroupHeader& h) { h.wPlanes = 2; })},
        {"cItems", Bytes(header()).putU16le(32, 0xFFFF), changed([](GroupHeader& h) { h.cItems = 0xFFFF; })},
        {"another identifier", Bytes(header()).putText(0, "PMCD"), std::nullopt},
        {"identifier in lower case", Bytes(header()).putText(0, "pmcc"), std::nullopt},
        {"cut before cItems ends", header().truncated(33), std::nullopt},
        {"cut after pName", header().truncated(24), std::nullopt},
        {"only the identifier", header().truncated(4), std::nullopt},
        {"no bytes", Bytes(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GroupHeader> h = readGroupHeader(ByteReader(c.bytes.data.data(), c.bytes.size()));
        // Stops the test when only one side has a header, so that c.expected can be dereferenced
        // below whenever h is set.
        ASSERT_EQ(h.has_value(), c.expected.has_value());
        if (h) {
            EXPECT_EQ(fields(*h), fields(*c.expected));
        }
    }
}
