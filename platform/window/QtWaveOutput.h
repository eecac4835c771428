// The wave output of the program: the samples played on the desktop's default audio
// output through Qt Multimedia's QAudioSink.
#pragma once

#include "platform/Sound.h"

#include <QObject>

class QAudioSink;
class QBuffer;

// Qt's sound back end tells standard error on every machine without a sound server that it
// cannot reach one ("PulseAudioService: pa_context_connect() failed" and its like); there
// the program simply plays no sound. Keeps those lines off standard error, for the rest of
// the run (needs no application object); every other message goes where it went before.
void quietSoundServerMessages();

class QtWaveOutput : public QObject, public WaveOutput {
    Q_OBJECT
  public:
    explicit QtWaveOutput(QObject* parent = nullptr);
    ~QtWaveOutput() override;

    unsigned outputCount() override;
    bool play(const WavePcm& pcm, bool loop) override;
    void stop() override;
    bool playing() override;

  private:
    void stateChanged();
    QAudioSink* sink_ = nullptr;
    QBuffer* buffer_ = nullptr;
    bool loop_ = false;
};
