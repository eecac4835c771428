// Seeds for the version viewer target: 16-bit and 32-bit blocks with several translations,
// strings under an undeclared translation, a block without its fixed part, and control
// characters in the values.
#include "fuzz/Seeds.h"
#include "tests/fixtures/ExeBuilder.h"

SeedList versionviewSeeds() {
    fixture::VersionInfo v;
    v.fileFlags = 0x21;
    v.fileType = 4;
    v.fileSubtype = 3;
    v.tables.push_back({"040904E4", {{"CompanyName", "Seed  "}, {"LegalCopyright", "\xA9 a\tb\r\nc\x1B"}}});
    v.tables.push_back({"040704E4", {{"InternalName", "SAAT"}}});
    v.translations = {{0x0409, 1252}, {0x0407, 1252}, {0x0411, 932}};
    fixture::VersionInfo undeclared;
    undeclared.tables.push_back({"0C0C04E4", {{"InternalName", "CACHE"}, {"Comments", "forced"}}});
    fixture::VersionInfo noFixed = v;
    noFixed.fixedPart = false;
    return {
        {"several.bin", fixture::versionBlock16(v)},
        {"several32.bin", fixture::versionBlock32(v)},
        {"undeclared.bin", fixture::versionBlock16(undeclared)},
        {"undeclared32.bin", fixture::versionBlock32(undeclared)},
        {"no_fixed_part.bin", fixture::versionBlock16(noFixed)},
    };
}
