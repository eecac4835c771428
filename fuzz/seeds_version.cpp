// Seeds for the version target: NE, PE32, PE32+ and LE files with version resources in
// several languages and tables, and the raw 16-bit and 32-bit blocks.
#include "fuzz/Seeds.h"
#include "tests/fixtures/ExeBuilder.h"

// Fills one version description, derives variants by copying it and changing one property, and
// wraps them in each module format. The same descriptions also go out as bare blocks, which reach
// the block parser without a module around them.
SeedList versionSeeds() {
    fixture::VersionInfo v;
    // The high word is the major number, so the two fields together read 3.10.0.103.
    v.fileVersionMS = (3u << 16) | 10;
    v.fileVersionLS = 103;
    v.tables.push_back({"040904E4", {{"CompanyName", "Seed"}, {"FileDescription", "Seed library"}}});
    v.tables.push_back(
        {"040704E4", {{"FileDescription", "Bibliothek f\xFCr Saaten"}, {"InternalName", "SEED"}}});
    // Each pair matches a table key above: 0x0407 and 0x04E4 give "040704E4".
    v.translations = {{0x0409, 0x04E4}, {0x0407, 0x04E4}};
    // Both string tables stay, but nothing declares them.
    fixture::VersionInfo untranslated = v;
    untranslated.translations.clear();

    fixture::VersionInfo noFixedPart = v;
    noFixedPart.fixedPart = false;

    fixture::NeSpec ne;
    ne.version = v;
    fixture::NeSpec neNoFixedPart;
    neNoFixedPart.version = noFixedPart;
    fixture::PeSpec pe;
    pe.versions = {{0x0409, v}, {0x0407, v}, {0x0000, untranslated}};
    fixture::PeSpec pe64 = pe;
    pe64.pe32plus = true;
    fixture::LeSpec le;
    le.version = v;
    fixture::Bytes peLoop = fixture::peFile(pe);
    // The first entry of the root resource directory gets the subdirectory bit with offset 0,
    // which is the root itself, so a walk without a depth limit would never end.
    peLoop.putU32le(fixture::kPeRsrcOffset + 0x14, 0x80000000u);

    return {
        {"ne_version.dll", fixture::neFile(ne)},
        {"ne_no_fixed_part.dll", fixture::neFile(neNoFixedPart)},
        {"pe32_languages.dll", fixture::peFile(pe)},
        {"pe32plus_languages.dll", fixture::peFile(pe64)},
        {"pe32_loop.dll", peLoop},
        {"le_version.386", fixture::leFile(le)},
        {"block16.bin", fixture::versionBlock16(v)},
        {"block32.bin", fixture::versionBlock32(v)},
        {"block16_untranslated.bin", fixture::versionBlock16(untranslated)},
        {"block32_no_fixed_part.bin", fixture::versionBlock32(noFixedPart)},
    };
}
