// The wave output of the program: the samples played on the desktop's default audio
// output through Qt Multimedia's QAudioSink.
#pragma once

#include "platform/Sound.h"

#include <QObject>

class QAudioSink;
class QBuffer;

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
