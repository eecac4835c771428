// Wave output devices, counted from the kernel's list of sound devices.
#include "platform/Sound.h"

#include "platform/PseudoFiles.h"

namespace {
QString deviceListPath;
}

void setWaveDeviceListPath(const QString& path) {
    deviceListPath = path;
}

unsigned waveOutGetNumDevs() {
    unsigned count = 0;
    forEachLine(deviceListPath.isEmpty() ? QStringLiteral("/proc/asound/pcm") : deviceListPath, 4096,
                [&count](QByteArrayView line) {
                    if (line.contains(QByteArrayView(": playback "))) ++count;
                });
    return count;
}
