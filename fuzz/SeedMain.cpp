// Writes the seed corpus of every fuzz target: make_seeds OUTDIR gives OUTDIR/<target>/.
#include "fuzz/Seeds.h"

#include <cstdio>
#include <filesystem>

// Runs each function in a table of folder names and seed makers, then writes every returned name
// and bytes pair as one file. Exits with 2 for wrong usage and 1 when a write reports failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Seeds reach the disk only through a row here; its name becomes the folder.
    const std::pair<const char*, SeedList (*)()> targets[] = {
        {"probe", probeSeeds},       {"version", versionSeeds}, {"filekind", filekindSeeds},
        {"truetype", truetypeSeeds}, {"profile", profileSeeds}, {"icons", iconsSeeds},
        {"fontresource", fontresourceSeeds},
        {"versionview", versionviewSeeds},
        {"wave", waveSeeds},
        {"metafile", metafileSeeds},
        {"html", htmlSeeds},
        {"group", groupSeeds},
        {"references", referencesSeeds},
        {"userreg", userregSeeds},
    };
    int written = 0;
    for (const auto& [name, make] : targets) {
        const auto dir = root / name;
        // An existing folder is no error, so reruns work, but files under other names stay.
        std::filesystem::create_directories(dir);
        for (const auto& [file, bytes] : make()) {
            // The first failure ends the run, keeping files already written and printing no count.
            if (!fixture::writeFile((dir / file).string(), bytes)) return 1;
            ++written;
        }
    }
    std::printf("wrote %d seeds\n", written);
    return 0;
}
