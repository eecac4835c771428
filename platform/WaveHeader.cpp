// Walks the chunks of a wave sound through the bounded reader and reads its format.
#include "platform/WaveHeader.h"

namespace {

// A wave sound holds a few chunks; a file of thousands of empty chunks is no sound to
// walk to its end.
constexpr int kMaxWaveChunks = 1024;

constexpr uint64_t kRiffChunksOffset = 12;
constexpr uint64_t kChunkHeaderSize = 8; // ckID, ckSize

// WAVEFORMATEX and WAVEFORMATEXTENSIBLE
constexpr uint64_t wFormatTag = 0;
constexpr uint64_t nChannels = 2;
constexpr uint64_t nSamplesPerSec = 4;
constexpr uint64_t nAvgBytesPerSec = 8;
constexpr uint64_t nBlockAlign = 12;
constexpr uint64_t wBitsPerSample = 14;
constexpr uint64_t cbSize = 16;
constexpr uint64_t wValidBitsPerSample = 18;
constexpr uint64_t dwChannelMask = 20;
constexpr uint64_t SubFormat = 24;

// Reads every field without testing the chunk's length. A 16-byte chunk ends before cbSize, so a
// caller must compare the chunk's size before it relies on cbSize or the fields after it.
WaveFormatEx readFormat(const ByteReader& fmt) {
    WaveFormatEx f;
    f.wFormatTag = fmt.u16le(wFormatTag);
    f.nChannels = fmt.u16le(nChannels);
    f.nSamplesPerSec = fmt.u32le(nSamplesPerSec);
    f.nAvgBytesPerSec = fmt.u32le(nAvgBytesPerSec);
    f.nBlockAlign = fmt.u16le(nBlockAlign);
    f.wBitsPerSample = fmt.u16le(wBitsPerSample);
    f.cbSize = fmt.u16le(cbSize);
    f.wValidBitsPerSample = fmt.u16le(wValidBitsPerSample);
    f.dwChannelMask = fmt.u32le(dwChannelMask);
    f.subFormatTag = fmt.u16le(SubFormat);
    return f;
}

} // namespace

std::optional<WaveHeader> readWaveHeader(const ByteReader& file) {
    if (file.bytesFilled(0, 4) != "RIFF" || file.bytesFilled(kRiffFormTypeOffset, 4) != "WAVE")
        return std::nullopt;
    // The length asked for is more than what remains after the first 12 bytes; the sub-reader is
    // cut to the file. Positions in the walk count from here.
    const ByteReader body = file.sub(kRiffChunksOffset, file.size());
    WaveHeader h;
    bool haveFormat = false, haveData = false;
    uint64_t pos = 0;
    // The two chunks may come in either order, and the walk stops once both are found.
    for (int n = 0; n < kMaxWaveChunks && !(haveFormat && haveData) && body.contains(pos, kChunkHeaderSize);
         ++n) {
        const QByteArray id = body.bytesAvailable(pos, 4);
        const uint32_t size = body.u32le(pos + 4);
        if (id == "fmt " && !haveFormat) {
            h.formatSize = size;
            h.formatChunk = body.sub(pos + kChunkHeaderSize, size);
            h.format = readFormat(h.formatChunk);
            haveFormat = true;
        } else if (id == "data" && !haveData) {
            h.dataSize = size;
            h.data = body.sub(pos + kChunkHeaderSize, size);
            haveData = true;
        }
        // Counted in 64 bits, so a claimed size near 4 GiB cannot wrap the position back. A chunk
        // of 5 bytes advances by 8 + 5 + 1 = 14, an empty one still by 8.
        pos += kChunkHeaderSize + uint64_t(size) + (size & 1);
    }
    // A missing "data" chunk is no failure here: data stays empty, and readWavePcm reports
    // NoSamples for it.
    if (!haveFormat) return std::nullopt;
    return h;
}
