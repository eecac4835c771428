// The header of a wave sound: the "fmt " chunk's WAVEFORMATEX and where its "data" chunk
// lies, found by one walk over the RIFF chunks. The file kind test and the sound output
// both read it here.
#pragma once

#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>

// WAVEFORMATEX, and of a WAVEFORMATEXTENSIBLE its Samples, dwChannelMask and the first
// word of its SubFormat, which is the plain format's tag.
struct WaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
    uint16_t wValidBitsPerSample = 0;
    uint32_t dwChannelMask = 0;
    uint16_t subFormatTag = 0;
};

constexpr uint64_t kRiffFormTypeOffset = 8;          // "WAVE"
constexpr uint64_t kPcmWaveFormatSize = 16;          // PCMWAVEFORMAT, the fields every format has
constexpr uint64_t kWaveFormatExtensibleSize = 40;   // WAVEFORMATEXTENSIBLE
constexpr uint16_t kWaveFormatExtensibleCbSize = 22; // its bytes after cbSize

struct WaveHeader {
    // The fields as far as the "fmt " chunk holds them; the rest are 0.
    WaveFormatEx format;
    uint32_t formatSize = 0;        // the "fmt " chunk's size as it declares it
    ByteReader formatChunk;         // its bytes, cut to the file
    uint32_t dataSize = 0;          // the "data" chunk's size as it declares it, 0 without one
    std::optional<ByteReader> data; // its bytes, cut to the file
};

// "RIFF", a size, "WAVE", then the chunks: the format chunk may be longer than 16 bytes
// (18 and 40 are common) and other chunks ("fact", "LIST") may stand before the data.
// Each chunk is read from its own sub-reader and every step advances by its header, its
// size and its pad byte; the walk ends at the file's end (the RIFF size of cut or
// streamed files is often wrong) or after a bounded number of chunks. The first "fmt "
// and the first "data" chunk count. nullopt when the file is no RIFF "WAVE" or has no
// "fmt " chunk.
std::optional<WaveHeader> readWaveHeader(const ByteReader& file);
