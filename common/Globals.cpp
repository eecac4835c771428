// The program-wide values the windows share, with their values at start.
#include "common/Globals.h"

bool endCancelled = false;
