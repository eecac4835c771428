// Seeds for the file kind target: one good file of every kind the describer knows.
#include "fuzz/Seeds.h"
#include "tests/fixtures/MediaBuilder.h"

// Hands the fuzzer small in-memory files, each paired with the name it is stored under, so that
// mutation starts from input with a valid signature. Some kinds appear in several header forms,
// because each form can lead a parser down its own path. In wave_chunks.wav a five-byte LIST chunk
// precedes the format, and 400 data bytes at 4 bytes a frame match the 100 frames in "fact".
SeedList filekindSeeds() {
    return {
        {"group.grp", fixture::groupFile("Zubeh\xF6r")},
        {"stereo.wav", fixture::waveFile(2, 44100, 176400, 16, 4410)},
        {"wave_chunks.wav", fixture::riffFile("WAVE", {{"LIST", fixture::Bytes().text("INFO").u8(1)},
                                                       {"fmt ", fixture::waveFormat(2, 22050, 88200, 16, 40)},
                                                       {"fact", fixture::Bytes().u32le(100)},
                                                       {"data", fixture::Bytes().zeros(400)}})},
        {"bitmap.bmp", fixture::bitmapFile(64, 48, 4, 2)},
        {"bitmap_core.bmp", fixture::bitmapFile(64, 48, 8, 0, 12)},
        {"bitmap_os2.bmp", fixture::bitmapFile(64, 48, 1, 0, 16)},
        {"bitmap_v5.bmp", fixture::bitmapFile(64, -48, 24, 0, 124)},
        {"metafile.wmf", fixture::placeableMetafile(0, 0, 2880, 1440, 1440)},
        {"title2.txt", fixture::hashBangTitleFile("#!2x", 90, "Title", "Body text of the record")},
        {"title5.txt", fixture::hashBang5File(9, "Body text")},
        {"font.ttf",
         fixture::trueTypeFile({{3, 1, 0x0409, 1, fixture::utf16be("Seed")}, {1, 0, 0, 2, "Regular"}})},
    };
}
