// Play and Stop of the details window.
#include "details/SoundActions.h"

#include "platform/Sound.h"

QString& soundPath() {
    static QString path;
    return path;
}

void playSound(const QString& path, int index) {
    if (index == 0) {
        soundPath() = path;
        // The path is stored before the call and emptied again when the sound cannot start, so it
        // names only an accepted sound.
        if (!sndPlaySound(path, SND_ASYNC | SND_NODEFAULT)) soundPath().clear();
    } else {
        sndPlaySound(QString(), SND_ASYNC);
        soundPath().clear();
    }
}
