// The samples of a wave sound, read for playing: the "fmt " chunk's fields and the
// "data" chunk's samples in a form an audio output takes (8-bit unsigned, 16-bit or
// 32-bit signed, 32-bit float, little-endian, interleaved).
#pragma once

#include "platform/ByteReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

enum : uint16_t {
    WAVE_FORMAT_PCM = 1,
    WAVE_FORMAT_IEEE_FLOAT = 3,
    WAVE_FORMAT_ALAW = 6,
    WAVE_FORMAT_MULAW = 7,
    WAVE_FORMAT_EXTENSIBLE = 0xFFFE
};

// More samples than this are not played: a sound is read whole before it plays, and a
// header may claim anything. 64 MiB hold about six minutes of CD-quality stereo.
constexpr uint64_t kMaxWaveDataBytes = 64ull << 20;
// Channel counts and rates beyond these are no sound an output takes.
constexpr uint16_t kMaxWaveChannels = 8;
constexpr uint32_t kMaxWaveSamplesPerSec = 384000;

struct WavePcm {
    enum class Sample { UInt8, Int16, Int32, Float };
    // As the file declares them (the sub-format's tag for WAVE_FORMAT_EXTENSIBLE).
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint16_t wBitsPerSample = 0;
    // The samples as handed to the output: 24-bit samples widened to 32 bits, A-law and
    // mu-law expanded to 16 bits. Whole frames only.
    Sample sample = Sample::Int16;
    QByteArray samples;

    int bytesPerSample() const { return sample == Sample::UInt8 ? 1 : sample == Sample::Int16 ? 2 : 4; }
    uint64_t frames() const { return uint64_t(samples.size()) / (uint64_t(bytesPerSample()) * nChannels); }
    // Playing time in milliseconds.
    uint64_t durationMs() const { return nSamplesPerSec ? frames() * 1000 / nSamplesPerSec : 0; }
};

// Why a wave cannot be played.
enum class WaveProblem {
    None,
    NotWave,        // no "RIFF" ... "WAVE" with a "fmt " chunk
    Unsupported,    // a compressed format, or sizes no output takes
    NoSamples,      // no "data" chunk, or not one whole frame in it
    TooLong,        // more than kMaxWaveDataBytes of samples
};

// Reads the sound; the chunk walk is bounded by the file's end (the RIFF size of cut or
// streamed files is often wrong) and by a count of chunks, a "data" chunk that claims
// more than the file holds gives what the file holds.
std::optional<WavePcm> readWavePcm(const ByteReader& file, WaveProblem* problem = nullptr);
