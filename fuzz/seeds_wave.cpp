// Seeds for the wave target: every sample form the reader hands out.
#include "fuzz/Seeds.h"
#include "tests/fixtures/MediaBuilder.h"

namespace {
// Builds a mono 8000 Hz format and overwrites its first word, the format tag; the byte rate
// follows the sample width, 32000 for 32 bits.
fixture::Bytes withTag(uint16_t tag, uint16_t bits) {
    fixture::Bytes f = fixture::waveFormat(1, 8000, 8000 * bits / 8, bits);
    f.putU16le(0, tag);
    return f;
}
} // namespace

// Byte rates agree with the other fields, as in 48000 * 2 channels * 3 bytes = 288000 for
// pcm24.wav, whose 60 data bytes make ten frames. The 40-byte format chunk of extensible.wav comes
// after an odd-sized LIST chunk, so it is found only by stepping over chunks correctly.
SeedList waveSeeds() {
    return {
        {"pcm8.wav", fixture::waveFile(1, 11025, 11025, 8, 64)},
        {"pcm16.wav", fixture::waveFile(2, 44100, 176400, 16, 256)},
        {"pcm24.wav", fixture::riffFile("WAVE", {{"fmt ", fixture::waveFormat(2, 48000, 288000, 24)},
                                                 {"data", fixture::Bytes().zeros(60)}})},
        {"extensible.wav", fixture::riffFile("WAVE", {{"LIST", fixture::Bytes().text("INFO").u8(1)},
                                                      {"fmt ", fixture::waveFormat(2, 22050, 88200, 16, 40)},
                                                      {"data", fixture::Bytes().zeros(40)}})},
        {"float.wav", fixture::riffFile("WAVE", {{"fmt ", withTag(3, 32)}, {"data", fixture::Bytes().zeros(16)}})},
        {"mulaw.wav", fixture::riffFile("WAVE", {{"fmt ", withTag(7, 8)}, {"data", fixture::Bytes().zeros(16)}})},
        {"alaw.wav", fixture::riffFile("WAVE", {{"fmt ", withTag(6, 8)}, {"data", fixture::Bytes().zeros(16)}})},
    };
}
