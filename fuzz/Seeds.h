// Seed inputs for the fuzz targets, made by the fixture builder.
#pragma once

#include "tests/fixtures/Bytes.h"

#include <string>
#include <utility>
#include <vector>

using SeedList = std::vector<std::pair<std::string, fixture::Bytes>>; // file name, bytes

SeedList probeSeeds();
SeedList versionSeeds();
SeedList filekindSeeds();
SeedList truetypeSeeds();
SeedList profileSeeds();
SeedList iconsSeeds();
SeedList fontresourceSeeds();
SeedList versionviewSeeds();
SeedList waveSeeds();
SeedList metafileSeeds();
SeedList htmlSeeds();
SeedList groupSeeds();
SeedList referencesSeeds();
SeedList userregSeeds();
