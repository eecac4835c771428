// Seeds for the probe target: every header kind the probe tells apart, with and without
// version resources, and a few damaged headers.
#include "fuzz/Seeds.h"
#include "tests/fixtures/ExeBuilder.h"

SeedList probeSeeds() {
    fixture::VersionInfo v;
    v.fileVersionMS = (3u << 16) | 10;
    v.fileVersionLS = 103;
    v.tables.push_back({"040904E4", {{"CompanyName", "Seed"}, {"FileDescription", "Seed library"}}});
    v.translations.push_back({0x0409, 0x04E4});

    fixture::NeSpec ne;
    ne.moduleName = "SEED";
    ne.description = "Seed library";
    fixture::NeSpec neVersion = ne;
    neVersion.version = v;
    fixture::NeSpec neOpenTable = neVersion;
    neOpenTable.noResourceTableEnd = true;
    fixture::Bytes nePastEnd = fixture::neFile(ne);
    nePastEnd.putU16le(fixture::kNeHeaderOffset + 0x26, 0xFFFF);
    nePastEnd.putU32le(fixture::kNeHeaderOffset + 0x2C, 0xFFFFFFF0u);

    fixture::PeSpec pe;
    pe.versions.push_back({0x0409, v});
    fixture::PeSpec pe64 = pe;
    pe64.pe32plus = true;
    fixture::PeSpec lx;
    lx.newSignature = "LX";
    fixture::LeSpec le;
    le.version = v;

    // e_lfanew with a high word: only its low word finds the header.
    fixture::Bytes neHighWord = fixture::neFile(neVersion);
    neHighWord.putU16le(0x3E, 0x0001);

    return {
        {"ne.dll", fixture::neFile(ne)},
        {"ne_lfanew_high_word.dll", neHighWord},
        {"ne_version.dll", fixture::neFile(neVersion)},
        {"ne_open_resource_table.dll", fixture::neFile(neOpenTable)},
        {"ne_names_past_end.dll", nePastEnd},
        {"ne_cut.dll", fixture::neFile(neVersion).truncated(0x80)},
        {"pe32.dll", fixture::peFile(pe)},
        {"pe32plus.dll", fixture::peFile(pe64)},
        {"lx.dll", fixture::peFile(lx)},
        {"le.386", fixture::leFile(le)},
        {"dos.exe", fixture::dosFile()},
        {"mz_stub.exe", fixture::mzStub()},
    };
}
