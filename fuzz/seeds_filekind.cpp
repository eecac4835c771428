#include "fuzz/Seeds.h"
SeedList filekindSeeds() { return {}; }
