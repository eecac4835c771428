// The program-wide values the windows share, with their values at start.
#include "common/Globals.h"

bool isWindows95 = false;
int threeDMode = 0;
double twipsPerPixelX = 15.0;
double twipsPerPixelY = 15.0;
QString applicationTitle = QStringLiteral("Quillmar");
