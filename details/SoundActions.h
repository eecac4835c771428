// Play and Stop of the details window: the sound of the caption path played
// asynchronously, without the default sound when it cannot be played.
#pragma once

#include <QString>

// The path of the sound that plays; empty once it was stopped.
QString& soundPath();
// index 0 plays path, index 1 stops any sound (the details window also calls it when it
// closes). Pressing Stop when nothing plays does nothing visible.
void playSound(const QString& path, int index);
