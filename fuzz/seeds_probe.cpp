#include "fuzz/Seeds.h"
SeedList probeSeeds() { return {}; }
