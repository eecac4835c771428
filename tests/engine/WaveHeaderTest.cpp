// Tests of the wave header reader: every format field from its own offset, the chunk walk
// over padded, misplaced, repeated and cut chunks, and files that are no wave sound.
#include "platform/WaveHeader.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/MediaBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using fixture::Bytes;
using fixture::RiffChunk;

namespace {

auto fields(const WaveFormatEx& f) {
    return std::tuple(f.wFormatTag, f.nChannels, f.nSamplesPerSec, f.nAvgBytesPerSec, f.nBlockAlign,
                      f.wBitsPerSample, f.cbSize, f.wValidBitsPerSample, f.dwChannelMask, f.subFormatTag);
}

// A WAVEFORMATEXTENSIBLE with a different value in every field.
Bytes extensibleFormat() {
    Bytes b;
    b.u16le(0xFFFE);      // wFormatTag: WAVE_FORMAT_EXTENSIBLE
    b.u16le(2);           // nChannels
    b.u32le(44100);       // nSamplesPerSec
    b.u32le(264600);      // nAvgBytesPerSec
    b.u16le(6);           // nBlockAlign
    b.u16le(24);          // wBitsPerSample
    b.u16le(22);          // cbSize
    b.u16le(20);          // Samples.wValidBitsPerSample
    b.u32le(3);           // dwChannelMask
    b.u16le(3).zeros(14); // SubFormat: IEEE float
    return b;
}

const WaveFormatEx extensible{0xFFFE, 2, 44100, 264600, 6, 24, 22, 20, 3, 3};

WaveFormatEx pcmPart() {
    WaveFormatEx f = extensible;
    f.cbSize = f.wValidBitsPerSample = 0;
    f.dwChannelMask = 0;
    f.subFormatTag = 0;
    return f;
}

Bytes wave(const std::vector<RiffChunk>& chunks) {
    return fixture::riffFile("WAVE", chunks);
}

// The format chunk starts after the RIFF header and its own chunk header.
constexpr size_t fmtAt = 12 + 8;

struct Expected {
    WaveFormatEx format;
    uint32_t formatSize;
    uint64_t formatBytes;
    uint32_t dataSize;
    std::optional<uint64_t> dataBytes;
};

WaveFormatEx patched(uint16_t WaveFormatEx::*field, uint16_t v) {
    WaveFormatEx f = extensible;
    f.*field = v;
    return f;
}

WaveFormatEx patched32(uint32_t WaveFormatEx::*field, uint32_t v) {
    WaveFormatEx f = extensible;
    f.*field = v;
    return f;
}

} // namespace

TEST(WaveHeader, FormatFieldsChunkWalkAndDamage) {
    const Bytes samples = Bytes().zeros(12);
    const RiffChunk fmt{"fmt ", extensibleFormat()};
    const RiffChunk data{"data", samples};
    const Bytes good = wave({fmt, data});
    const Expected whole{extensible, 40, 40, 12, 12};
    auto with = [&](const WaveFormatEx& f) { return Expected{f, 40, 40, 12, 12}; };
    // A 16-byte format: the chunk header after it is no cbSize.
    const Bytes pcm = wave({{"fmt ", extensibleFormat().truncated(16)}, data});

    const struct {
        const char* name;
        Bytes bytes;
        std::optional<Expected> expected;
    } cases[] = {
        {"extensible format and data", good, whole},
        {"wFormatTag", Bytes(good).putU16le(fmtAt + 0, 1), with(patched(&WaveFormatEx::wFormatTag, 1))},
        {"nChannels", Bytes(good).putU16le(fmtAt + 2, 1), with(patched(&WaveFormatEx::nChannels, 1))},
        {"nSamplesPerSec", Bytes(good).putU32le(fmtAt + 4, 8000),
         with(patched32(&WaveFormatEx::nSamplesPerSec, 8000))},
        {"nAvgBytesPerSec", Bytes(good).putU32le(fmtAt + 8, 16000),
         with(patched32(&WaveFormatEx::nAvgBytesPerSec, 16000))},
        {"nBlockAlign", Bytes(good).putU16le(fmtAt + 12, 4), with(patched(&WaveFormatEx::nBlockAlign, 4))},
        {"wBitsPerSample", Bytes(good).putU16le(fmtAt + 14, 16),
         with(patched(&WaveFormatEx::wBitsPerSample, 16))},
        {"cbSize", Bytes(good).putU16le(fmtAt + 16, 0), with(patched(&WaveFormatEx::cbSize, 0))},
        {"wValidBitsPerSample", Bytes(good).putU16le(fmtAt + 18, 24),
         with(patched(&WaveFormatEx::wValidBitsPerSample, 24))},
        {"dwChannelMask", Bytes(good).putU32le(fmtAt + 20, 0x3F),
         with(patched32(&WaveFormatEx::dwChannelMask, 0x3F))},
        {"SubFormat", Bytes(good).putU16le(fmtAt + 24, 1), with(patched(&WaveFormatEx::subFormatTag, 1))},
        {"PCM format: nothing past its 16 bytes", pcm, Expected{pcmPart(), 16, 16, 12, 12}},
        // Chunks of odd size are padded; other chunks may stand first, the data may too.
        {"after an odd chunk", wave({{"LIST", Bytes().zeros(3)}, fmt, data}), whole},
        {"data first", wave({data, fmt}), whole},
        {"a second format chunk", wave({fmt, {"fmt ", Bytes().zeros(16)}, data}), whole},
        {"no data", wave({fmt}), Expected{extensible, 40, 40, 0, std::nullopt}},
        // The declared sizes stay as declared; the chunks' bytes end with the file.
        {"data cut by the file's end", good.truncated(good.size() - 5), Expected{extensible, 40, 40, 12, 7}},
        {"format cut by the file's end", good.truncated(fmtAt + 10),
         Expected{WaveFormatEx{0xFFFE, 2, 44100, 0, 0, 0, 0, 0, 0, 0}, 40, 10, 0, std::nullopt}},
        {"format cut in its size", good.truncated(fmtAt - 1), std::nullopt},
        {"no format", wave({data}), std::nullopt},
        {"RIFF form of another kind", fixture::riffFile("AVI ", {fmt, data}), std::nullopt},
        {"no RIFF", Bytes(good).putText(0, "RIFX"), std::nullopt},
        {"cut in the form type", good.truncated(11), std::nullopt},
        {"no bytes", Bytes(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveHeader> h = readWaveHeader(ByteReader(c.bytes.data.data(), c.bytes.size()));
        ASSERT_EQ(h.has_value(), c.expected.has_value());
        if (!h) continue;
        EXPECT_EQ(fields(h->format), fields(c.expected->format));
        EXPECT_EQ(h->formatSize, c.expected->formatSize);
        EXPECT_EQ(h->formatChunk.size(), c.expected->formatBytes);
        EXPECT_EQ(h->dataSize, c.expected->dataSize);
        ASSERT_EQ(h->data.has_value(), c.expected->dataBytes.has_value());
        if (h->data) {
            EXPECT_EQ(h->data->size(), *c.expected->dataBytes);
        }
    }
}

TEST(WaveHeader, TheWalkEndsAfterItsCountOfChunks) {
    // Thousands of empty chunks before the format: no sound to walk to its end.
    std::vector<RiffChunk> chunks(2000, RiffChunk{"JUNK", Bytes()});
    chunks.push_back({"fmt ", extensibleFormat()});
    const Bytes many = wave(chunks);
    EXPECT_FALSE(readWaveHeader(ByteReader(many.data.data(), many.size())));
    chunks.erase(chunks.begin(), chunks.begin() + 1500);
    const Bytes few = wave(chunks);
    EXPECT_TRUE(readWaveHeader(ByteReader(few.data.data(), few.size())));
}
