// Seeds for the file kind target: one good file of every kind the describer knows.
#include "fuzz/Seeds.h"
#include "tests/fixtures/MediaBuilder.h"

SeedList filekindSeeds() {
    return {
        {"group.grp", fixture::groupFile("Zubeh\xF6r")},
        {"stereo.wav", fixture::waveFile(2, 44100, 176400, 16, 4410)},
        {"bitmap.bmp", fixture::bitmapFile(64, 48, 4, 2)},
        {"metafile.wmf", fixture::placeableMetafile(0, 0, 2880, 1440, 1440)},
        {"title2.txt", fixture::hashBangTitleFile("#!2x", 90, "Title", "Body text of the record")},
        {"title5.txt", fixture::hashBang5File(9, "Body text")},
        {"font.ttf",
         fixture::trueTypeFile({{3, 1, 0x0409, 1, fixture::utf16be("Seed")}, {1, 0, 0, 2, "Regular"}})},
    };
}
