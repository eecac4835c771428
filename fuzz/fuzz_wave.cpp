// Fuzz target for the wave reader that feeds the sound output: any bytes as a file,
// every sample handed out checked against the frame count it claims.
#include "fuzz/FuzzSupport.h"
#include "platform/WaveData.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzInput(data, size);
    WaveProblem problem = WaveProblem::None;
    const std::optional<WavePcm> pcm = readWavePcm(ByteReader::openFile(path), &problem);
    if (pcm) {
        const uint64_t frameBytes = uint64_t(pcm->bytesPerSample()) * pcm->nChannels;
        if (pcm->samples.isEmpty() || uint64_t(pcm->samples.size()) % frameBytes != 0 ||
            uint64_t(pcm->samples.size()) > kMaxWaveDataBytes || problem != WaveProblem::None)
            std::abort();
    }
    return 0;
}
