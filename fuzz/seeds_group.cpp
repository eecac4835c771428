// Seeds for the group target: groups with items, empty slots, bare commands and damaged
// offsets, made by the fixture builder.
#include "fuzz/Seeds.h"
#include "tests/fixtures/MediaBuilder.h"

// Builds sound groups from one shared item list, then overwrites single 16-bit fields, so each
// damaged seed stays well formed except for those fields.
SeedList groupSeeds() {
    const std::vector<fixture::GroupItemSpec> items = {
        {"Editor", "NOTEPAD.EXE", "C:\\WINDOWS\\NOTEPAD.EXE"},
        {"Rechner", "C:\\WINDOWS\\CALC.EXE /x", "C:\\WINDOWS\\CALC.EXE"},
        {"Liesmich", "C:\\WINDOWS\\README.TXT", "C:\\WINDOWS\\WRITE.EXE"},
    };
    // Three items in four slots leave the last slot spare; zeroing slot 1 adds a gap with a live
    // item after it.
    fixture::Bytes emptySlot = fixture::groupFile("Leer", items, 4);
    emptySlot.putU16le(fixture::groupSlotOffset(1), 0);
    // Offset 22 holds the group name's offset, so name and last item both point far off.
    fixture::Bytes pastTheEnd = fixture::groupFile("Kaputt", items, 3);
    pastTheEnd.putU16le(fixture::groupSlotOffset(2), 0xFFF0).putU16le(22, 0xFFFF);
    return {
        {"name_only.grp", fixture::groupFile("Zubeh\xF6r")},
        {"items.grp", fixture::groupFile("Zubeh\xF6r", items, 3)},
        {"spare_slots.grp", fixture::groupFile("Spiele", items, 8)},
        {"empty_slot.grp", emptySlot},
        {"past_the_end.grp", pastTheEnd},
        {"count_beyond.grp", fixture::groupFile("G", items, 3).putU16le(32, 0xFFFF)},
    };
}
