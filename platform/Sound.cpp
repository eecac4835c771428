// Wave output: the sound read through the bounded reader, played by the installed output.
#include "platform/Sound.h"

#include "platform/Drives.h"
#include "platform/Seam.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

class SilentOutput : public WaveOutput {
  public:
    unsigned outputCount() override { return 0; }
    bool play(const WavePcm&, bool) override { return false; }
    void stop() override {}
    bool playing() override { return false; }
};

WaveOutput* installed = nullptr;

} // namespace

// The pointer is not owned, so the output must stay alive until another or nullptr replaces it.
void setWaveOutput(WaveOutput* output) {
    installed = output;
}

WaveOutput& waveOutput() {
    static SilentOutput silent;
    return installed ? *installed : silent;
}

unsigned waveOutGetNumDevs() {
    return waveOutput().outputCount();
}

bool sndPlaySound(const QString& name, unsigned flags) {
    WaveOutput& output = waveOutput();
    // Tested before SND_NOSTOP, so a stop works even with that flag.
    if (name.isEmpty()) {
        output.stop();
        return true;
    }
    if ((flags & SND_NOSTOP) && output.playing()) return false;
    // With no device the call ends before the file is read and without the bell.
    if (output.outputCount() == 0) return false;
    std::optional<WavePcm> pcm;
    if (!(flags & SND_MEMORY)) {
        if (const std::optional<QString> host = hostPathOf(name)) pcm = readWavePcm(ByteReader::openFile(*host));
    }
    // A loop without SND_ASYNC plays once, since a repeating sound would not end the wait below.
    const bool loop = (flags & SND_LOOP) && (flags & SND_ASYNC);
    // No pcm means SND_MEMORY, a name without a host path or an unreadable wave.
    if (!pcm || !output.play(*pcm, loop)) {
        if (!(flags & SND_NODEFAULT)) MessageBeep(0);
        return false;
    }
    if (flags & SND_ASYNC) return true;
    // Waits for the end, but not for ever if the output stalls.
    QDeadlineTimer deadline(qint64(pcm->durationMs()) + 2000);
    // A 3000 ms sound is waited for about 5000 ms at most; events handled meanwhile may stop it
    // sooner.
    while (output.playing() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
