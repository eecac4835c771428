// The handful of program-wide values that the windows share for the whole run.
#pragma once

#include <QString>

extern double twipsPerPixelX; // 1440 / the screen's logical DPI (15 at 96 DPI)
extern double twipsPerPixelY;
extern bool endCancelled;        // the trash box cancelled the end of the program

// Twips to pixels with the screen's twips per pixel.
inline int twipsToPixelsX(double twips) {
    return int(twips / twipsPerPixelX + 0.5);
}
inline int twipsToPixelsY(double twips) {
    return int(twips / twipsPerPixelY + 0.5);
}
