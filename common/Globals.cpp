// The program-wide values the windows share, with their values at start.
#include "common/Globals.h"

double twipsPerPixelX = 15.0;
double twipsPerPixelY = 15.0;
bool endCancelled = false;
