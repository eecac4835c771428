// Wave output on Linux: the sound cards' playback devices as the kernel lists them.
#pragma once

#include <QString>

// Number of playback devices in /proc/asound/pcm (one line per device, "playback N" on
// those that play); 0 when there is no sound card or the file cannot be read.
unsigned waveOutGetNumDevs();
// Test hook: where the device list is read from (empty: /proc/asound/pcm).
void setWaveDeviceListPath(const QString& path);
