// Wave sounds read for playing, through the bounded reader.
#include "platform/WaveData.h"

#include "platform/WaveHeader.h"

namespace {

// G.711 expansions to 16-bit linear samples.
int16_t expandMuLaw(uint8_t byte) {
    // The byte is stored with its bits inverted. Once turned back, bit 7 is the sign (set for
    // negative), bits 4 to 6 are the exponent and bits 0 to 3 the mantissa.
    const uint8_t u = uint8_t(~byte);
    const int exponent = (u >> 4) & 7;
    const int mantissa = u & 0x0F;
    // The bias 0x84 goes in before the shift and comes out after it, so that the segments join
    // without gaps. Byte 0x00 gives exponent 7 and mantissa 15: (120 + 132) << 7 is 32256, less
    // 132 is 32124, returned as -32124. Byte 0xFF gives 0.
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return int16_t((u & 0x80) ? -magnitude : magnitude);
}

int16_t expandALaw(uint8_t byte) {
    // The XOR undoes the inversion of every other bit. Here a set top bit means a positive sample,
    // the reverse of mu-law above.
    const uint8_t a = byte ^ 0x55;
    const int exponent = (a >> 4) & 7;
    const int mantissa = a & 0x0F;
    // Exponents 0 and 1 share a step of 16; from there the step doubles with each exponent. The
    // added 8 puts the value in the middle of its step, so there is no zero: byte 0xD5 gives 8,
    // byte 0x55 gives -8. The largest magnitude is 504 << 6 = 32256, which fits 16 bits.
    int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return int16_t((a & 0x80) ? magnitude : -magnitude);
}

std::optional<WavePcm> fail(WaveProblem* problem, WaveProblem why) {
    if (problem) *problem = why;
    return std::nullopt;
}

} // namespace

std::optional<WavePcm> readWavePcm(const ByteReader& file, WaveProblem* problem) {
    if (problem) *problem = WaveProblem::None;
    const std::optional<WaveHeader> header = readWaveHeader(file);
    if (!header) return fail(problem, WaveProblem::NotWave);
    // Both sizes count: formatSize is what the chunk claims, formatChunk what the file really
    // holds of it.
    if (header->formatChunk.size() < kPcmWaveFormatSize || header->formatSize < kPcmWaveFormatSize)
        return fail(problem, WaveProblem::NotWave);
    WaveFormatEx f = header->format;
    // A WAVEFORMATEXTENSIBLE names the plain format's tag in its SubFormat.
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // Without this check the sub-format tag could be a 0 left by a short chunk, or bytes the
        // format does not count as its own.
        if (header->formatChunk.size() < kWaveFormatExtensibleSize || f.cbSize < kWaveFormatExtensibleCbSize)
            return fail(problem, WaveProblem::Unsupported);
        f.wFormatTag = f.subFormatTag;
    }
    const std::optional<ByteReader>& data = header->data;
    // Past this point the channel count is 1 to 8, so the frame size is never 0 when it divides
    // below.
    if (f.nChannels == 0 || f.nChannels > kMaxWaveChannels || f.nSamplesPerSec == 0 ||
        f.nSamplesPerSec > kMaxWaveSamplesPerSec)
        return fail(problem, WaveProblem::Unsupported);

    WavePcm pcm;
    pcm.wFormatTag = f.wFormatTag;
    pcm.nChannels = f.nChannels;
    pcm.nSamplesPerSec = f.nSamplesPerSec;
    pcm.wBitsPerSample = f.wBitsPerSample;
    int inBytes = 0; // bytes of one sample in the file
    switch (f.wFormatTag) {
    case WAVE_FORMAT_PCM:
        if (f.wBitsPerSample == 0 || f.wBitsPerSample > 32) return fail(problem, WaveProblem::Unsupported);
        // Rounded up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
        inBytes = (f.wBitsPerSample + 7) / 8;
        pcm.sample = inBytes == 1 ? WavePcm::Sample::UInt8 : inBytes == 2 ? WavePcm::Sample::Int16 : WavePcm::Sample::Int32;
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (f.wBitsPerSample != 32) return fail(problem, WaveProblem::Unsupported);
        inBytes = 4;
        pcm.sample = WavePcm::Sample::Float;
        break;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        if (f.wBitsPerSample != 8) return fail(problem, WaveProblem::Unsupported);
        inBytes = 1;
        pcm.sample = WavePcm::Sample::Int16;
        break;
    default:
        return fail(problem, WaveProblem::Unsupported);
    }
    // A frame is the block the file declares when that holds every channel's sample,
    // else the samples packed.
    const uint64_t packed = uint64_t(inBytes) * f.nChannels;
    // For 16-bit stereo packed is 4: a declared block of 6 is kept and its last 2 bytes are
    // skipped, a declared block of 0 or 2 becomes 4.
    const uint64_t frameBytes = f.nBlockAlign >= packed ? f.nBlockAlign : packed;
    if (!data || data->size() < frameBytes) return fail(problem, WaveProblem::NoSamples);
    // The division drops a cut last frame: 10 bytes in frames of 4 make 2 frames.
    const uint64_t frames = data->size() / frameBytes;
    const uint64_t outBytes = frames * f.nChannels * uint64_t(pcm.bytesPerSample());
    // Input and output are limited separately, before anything is read: A-law and mu-law double in
    // size on the way out, while padded frames take more room in the file than in the result.
    if (outBytes > kMaxWaveDataBytes || frames * frameBytes > kMaxWaveDataBytes)
        return fail(problem, WaveProblem::TooLong);

    const QByteArray raw = data->bytesAvailable(0, frames * frameBytes);
    if (uint64_t(raw.size()) != frames * frameBytes) return fail(problem, WaveProblem::NoSamples);
    const auto* in = reinterpret_cast<const uint8_t*>(raw.constData());
    // Packed samples that need no widening or expansion are already in the output's layout and are
    // handed over as read.
    if (frameBytes == packed &&
        (f.wFormatTag == WAVE_FORMAT_PCM ? (inBytes != 3) : f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)) {
        pcm.samples = raw;
        return pcm;
    }
    pcm.samples.resize(qsizetype(outBytes));
    auto* out = reinterpret_cast<uint8_t*>(pcm.samples.data());
    const int outSample = pcm.bytesPerSample();
    for (uint64_t frame = 0; frame < frames; ++frame) {
        // Each frame starts from its own offset, which skips padding after the last channel, while
        // out runs on without gaps.
        const uint8_t* src = in + frame * frameBytes;
        for (uint16_t c = 0; c < f.nChannels; ++c, src += inBytes, out += outSample) {
            if (f.wFormatTag == WAVE_FORMAT_ALAW || f.wFormatTag == WAVE_FORMAT_MULAW) {
                const int16_t v = f.wFormatTag == WAVE_FORMAT_ALAW ? expandALaw(*src) : expandMuLaw(*src);
                out[0] = uint8_t(uint16_t(v) & 0xFF);
                out[1] = uint8_t(uint16_t(v) >> 8);
            } else if (inBytes == 3) {
                // 24 bits widened to the top of 32.
                out[0] = 0;
                // The sample 0x123456 lies in the file as 56 34 12 and becomes 00 56 34 12, that
                // is 0x12345600; its sign bit lands in the top bit.
                out[1] = src[0];
                out[2] = src[1];
                out[3] = src[2];
            } else {
                // Only padded frames of 1, 2 or 4 byte samples come here, and for these outSample
                // equals inBytes.
                for (int b = 0; b < inBytes; ++b)
                    out[b] = src[b];
            }
        }
    }
    return pcm;
}
