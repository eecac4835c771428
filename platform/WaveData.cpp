// Wave sounds read for playing, through the bounded reader.
#include "platform/WaveData.h"

namespace {

constexpr int kMaxWaveChunks = 1024;

// G.711 expansions to 16-bit linear samples.
int16_t expandMuLaw(uint8_t byte) {
    const uint8_t u = uint8_t(~byte);
    const int exponent = (u >> 4) & 7;
    const int mantissa = u & 0x0F;
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return int16_t((u & 0x80) ? -magnitude : magnitude);
}

int16_t expandALaw(uint8_t byte) {
    const uint8_t a = byte ^ 0x55;
    const int exponent = (a >> 4) & 7;
    const int mantissa = a & 0x0F;
    int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return int16_t((a & 0x80) ? magnitude : -magnitude);
}

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

std::optional<WavePcm> fail(WaveProblem* problem, WaveProblem why) {
    if (problem) *problem = why;
    return std::nullopt;
}

} // namespace

std::optional<WavePcm> readWavePcm(const ByteReader& file, WaveProblem* problem) {
    if (problem) *problem = WaveProblem::None;
    if (file.bytesFilled(0, 4) != "RIFF" || file.bytesFilled(8, 4) != "WAVE")
        return fail(problem, WaveProblem::NotWave);
    const ByteReader body = file.sub(12, file.size());
    std::optional<Format> format;
    std::optional<ByteReader> data;
    uint64_t pos = 0;
    for (int n = 0; n < kMaxWaveChunks && !(format && data) && body.contains(pos, 8); ++n) {
        const QByteArray id = body.bytesAvailable(pos, 4);
        const uint32_t size = body.u32le(pos + 4);
        if (id == "fmt " && !format) {
            const ByteReader fmt = body.sub(pos + 8, size);
            if (fmt.size() < 16 || size < 16) return fail(problem, WaveProblem::NotWave);
            Format f;
            f.tag = fmt.u16le(0);
            f.channels = fmt.u16le(2);
            f.rate = fmt.u32le(4);
            f.blockAlign = fmt.u16le(12);
            f.bits = fmt.u16le(14);
            // WAVEFORMATEXTENSIBLE: cbSize 22, wValidBitsPerSample, dwChannelMask, and the
            // sub-format GUID whose first two bytes are the plain format's tag.
            if (f.tag == WAVE_FORMAT_EXTENSIBLE) {
                if (fmt.size() < 40 || fmt.u16le(16) < 22) return fail(problem, WaveProblem::Unsupported);
                f.tag = fmt.u16le(24);
            }
            format = f;
        } else if (id == "data" && !data) {
            data = body.sub(pos + 8, size);
        }
        pos += 8 + uint64_t(size) + (size & 1);
    }
    if (!format) return fail(problem, WaveProblem::NotWave);
    const Format& f = *format;
    if (f.channels == 0 || f.channels > kMaxWaveChannels || f.rate == 0 || f.rate > kMaxWaveSamplesPerSec)
        return fail(problem, WaveProblem::Unsupported);

    WavePcm pcm;
    pcm.wFormatTag = f.tag;
    pcm.nChannels = f.channels;
    pcm.nSamplesPerSec = f.rate;
    pcm.wBitsPerSample = f.bits;
    int inBytes = 0; // bytes of one sample in the file
    switch (f.tag) {
    case WAVE_FORMAT_PCM:
        if (f.bits == 0 || f.bits > 32) return fail(problem, WaveProblem::Unsupported);
        inBytes = (f.bits + 7) / 8;
        pcm.sample = inBytes == 1 ? WavePcm::Sample::UInt8 : inBytes == 2 ? WavePcm::Sample::Int16 : WavePcm::Sample::Int32;
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (f.bits != 32) return fail(problem, WaveProblem::Unsupported);
        inBytes = 4;
        pcm.sample = WavePcm::Sample::Float;
        break;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        if (f.bits != 8) return fail(problem, WaveProblem::Unsupported);
        inBytes = 1;
        pcm.sample = WavePcm::Sample::Int16;
        break;
    default:
        return fail(problem, WaveProblem::Unsupported);
    }
    // A frame is the block the file declares when that holds every channel's sample,
    // else the samples packed.
    const uint64_t packed = uint64_t(inBytes) * f.channels;
    const uint64_t frameBytes = f.blockAlign >= packed ? f.blockAlign : packed;
    if (!data || data->size() < frameBytes) return fail(problem, WaveProblem::NoSamples);
    const uint64_t frames = data->size() / frameBytes;
    const uint64_t outBytes = frames * f.channels * uint64_t(pcm.bytesPerSample());
    if (outBytes > kMaxWaveDataBytes || frames * frameBytes > kMaxWaveDataBytes)
        return fail(problem, WaveProblem::TooLong);

    const QByteArray raw = data->bytesAvailable(0, frames * frameBytes);
    if (uint64_t(raw.size()) != frames * frameBytes) return fail(problem, WaveProblem::NoSamples);
    const auto* in = reinterpret_cast<const uint8_t*>(raw.constData());
    if (frameBytes == packed && (f.tag == WAVE_FORMAT_PCM ? (inBytes != 3) : f.tag == WAVE_FORMAT_IEEE_FLOAT)) {
        pcm.samples = raw;
        return pcm;
    }
    pcm.samples.resize(qsizetype(outBytes));
    auto* out = reinterpret_cast<uint8_t*>(pcm.samples.data());
    const int outSample = pcm.bytesPerSample();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        const uint8_t* src = in + frame * frameBytes;
        for (uint16_t c = 0; c < f.channels; ++c, src += inBytes, out += outSample) {
            if (f.tag == WAVE_FORMAT_ALAW || f.tag == WAVE_FORMAT_MULAW) {
                const int16_t v = f.tag == WAVE_FORMAT_ALAW ? expandALaw(*src) : expandMuLaw(*src);
                out[0] = uint8_t(uint16_t(v) & 0xFF);
                out[1] = uint8_t(uint16_t(v) >> 8);
            } else if (inBytes == 3) {
                // 24 bits widened to the top of 32.
                out[0] = 0;
                out[1] = src[0];
                out[2] = src[1];
                out[3] = src[2];
            } else {
                for (int b = 0; b < inBytes; ++b)
                    out[b] = src[b];
            }
        }
    }
    return pcm;
}
