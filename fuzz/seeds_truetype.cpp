// Seeds for the TrueType target: fonts with names on platforms 0, 1 and 3, and fonts
// whose counts and offsets reach past their end.
#include "fuzz/Seeds.h"
#include "tests/fixtures/MediaBuilder.h"

SeedList truetypeSeeds() {
    using fixture::utf16be;
    const std::vector<fixture::NameRecord> names = {
        {0, 3, 0, 1, utf16be("Unicode Family")}, {1, 0, 0, 1, "Seed"},
        {3, 1, 0x0409, 1, utf16be("Seed")},      {3, 1, 0x0409, 2, utf16be("Bold")},
        {3, 1, 0x0409, 4, utf16be("Seed Bold")}, {3, 1, 0x0409, 6, utf16be("Seed-Bold")},
    };
    const fixture::Bytes good = fixture::trueTypeFile(names);
    fixture::Bytes manyTables = good;
    manyTables.putU16be(4, 65535);
    fixture::Bytes namePastEnd = good;
    namePastEnd.putU32be(fixture::trueTypeNameRecordOffset + 8, 0xFFFFFFF0u);
    return {
        {"font.ttf", good},
        {"many_tables.ttf", manyTables},
        {"name_past_end.ttf", namePastEnd},
        {"cut.ttf", good.truncated(good.size() / 2)},
    };
}
