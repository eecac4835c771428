// The handful of program-wide values that the windows share for the whole run.
#pragma once

#include <QString>

extern bool isWindows95;      // the system's version text contains "95"
extern int threeDMode;        // 0 plain look, 1 or 2: the 3-D look is in use
extern double twipsPerPixelX; // 1440 / the screen's logical DPI (15 at 96 DPI)
extern double twipsPerPixelY;
extern QString applicationTitle; // the main window's title, also the message-box title

// Twips to pixels with the screen's twips per pixel.
inline int twipsToPixelsX(double twips) {
    return int(twips / twipsPerPixelX + 0.5);
}
inline int twipsToPixelsY(double twips) {
    return int(twips / twipsPerPixelY + 0.5);
}
