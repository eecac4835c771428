#include "fuzz/Seeds.h"
SeedList profileSeeds() { return {}; }
