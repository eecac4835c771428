#include "fuzz/Seeds.h"
SeedList truetypeSeeds() { return {}; }
