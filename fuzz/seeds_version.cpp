#include "fuzz/Seeds.h"
SeedList versionSeeds() { return {}; }
