// Wave output on Linux (sndPlaySound, waveOutGetNumDevs) through Qt Multimedia.
//
// - waveOutGetNumDevs counts the audio outputs Qt Multimedia offers (PulseAudio,
//   PipeWire or ALSA devices); a machine without one has no wave devices.
// - sndPlaySound reads the whole sound through the bounded reader before it plays
//   (PCM of 8 to 32 bits, 32-bit float, A-law and mu-law, as plain or extensible
//   "fmt " chunks; see platform/WaveData.h for the caps). Compressed waves (ADPCM, MP3
//   in RIFF, ...) cannot be played. The name is a DOS or host path; an empty name stops
//   the sound that plays. One sound plays at a time: a new one ends the one before
//   unless SND_NOSTOP is given, then the call fails while a sound plays.
// - SND_ASYNC returns at once; without it the call waits, letting events run, until the
//   sound ends or is stopped. SND_LOOP repeats until stopped (with SND_ASYNC only).
// - A sound that cannot be played sounds the desktop's bell through the seam (the
//   classic default sound) unless SND_NODEFAULT is given; with no wave device nothing
//   sounds. SND_MEMORY (a sound in memory) is not offered: the name is always a file.
// - The output itself is installed by the program (the Qt Multimedia one) or by tests;
//   until one is, there are no wave devices and nothing plays.
#pragma once

#include "platform/WaveData.h"

#include <QString>

enum : unsigned { SND_SYNC = 0, SND_ASYNC = 1, SND_NODEFAULT = 2, SND_MEMORY = 4, SND_LOOP = 8, SND_NOSTOP = 16 };

// Where sounds go.
class WaveOutput {
  public:
    virtual ~WaveOutput() = default;
    // Number of audio outputs.
    virtual unsigned outputCount() = 0;
    // Starts playing the samples on the default output (ending any sound before);
    // false when the output refuses them.
    virtual bool play(const WavePcm& pcm, bool loop) = 0;
    // Ends the sound that plays, if any.
    virtual void stop() = 0;
    virtual bool playing() = 0;
};
// The output in use; nullptr puts the silent one back (no devices, nothing plays).
void setWaveOutput(WaveOutput* output);
WaveOutput& waveOutput();

unsigned waveOutGetNumDevs();
// True when the sound started (with SND_ASYNC) or played to its end, and for a stop.
bool sndPlaySound(const QString& name, unsigned flags);
