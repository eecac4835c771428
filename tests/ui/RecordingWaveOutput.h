// A wave output for tests: as many audio outputs as the test says, and a record of every
// sound played and every stop. Installs itself while it lives.
#pragma once

#include "platform/Sound.h"

#include <vector>

class RecordingWaveOutput : public WaveOutput {
  public:
    explicit RecordingWaveOutput(unsigned outputs = 1) : outputs(outputs) { setWaveOutput(this); }
    ~RecordingWaveOutput() override { setWaveOutput(nullptr); }
    RecordingWaveOutput(const RecordingWaveOutput&) = delete;
    RecordingWaveOutput& operator=(const RecordingWaveOutput&) = delete;

    unsigned outputs;
    bool accepts = true; // what play reports
    std::vector<WavePcm> played;
    int stops = 0;
    bool nowPlaying = false;

    unsigned outputCount() override { return outputs; }
    bool play(const WavePcm& pcm, bool) override {
        played.push_back(pcm);
        nowPlaying = accepts;
        return accepts;
    }
    void stop() override {
        ++stops;
        nowPlaying = false;
    }
    bool playing() override { return nowPlaying; }
};
