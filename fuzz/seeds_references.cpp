// Seeds for the references target: NE modules with module references, PE32 and PE32+
// modules with imports, delay imports of both forms and forwarders, and damaged tables,
// made by the fixture builder.
#include "fuzz/Seeds.h"
#include "tests/fixtures/ExeBuilder.h"

SeedList referencesSeeds() {
    fixture::NeSpec ne;
    ne.moduleName = "COMMDLG";
    ne.moduleReferences = {"KERNEL", "USER", "GDI"};
    fixture::NeSpec neProgram = ne;
    neProgram.library = false;
    fixture::Bytes neManyModules = fixture::neFile(ne);
    neManyModules.putU16le(fixture::kNeHeaderOffset + 0x1E, 0xFFFF); // ne_cmod

    fixture::PeModuleSpec pe;
    pe.imports = {"KERNEL32.dll", "USER32.dll"};
    pe.delayImports = {"COMDLG32.dll"};
    pe.exportName = "SHELL32.dll";
    pe.forwarders = {"NTDLL.RtlAllocateHeap", "WS2_32.#12"};
    fixture::PeModuleSpec pe64 = pe;
    pe64.pe32plus = true;
    fixture::PeModuleSpec oldDelay = pe;
    oldDelay.oldDelayForm = true;
    fixture::PeModuleSpec oldDelay64 = oldDelay;
    oldDelay64.pe32plus = true;
    const fixture::Bytes good = fixture::peModuleFile(pe);
    // The first import descriptor's name and the export directory's function count
    // pointing far off.
    fixture::Bytes badName = good;
    badName.putU32le(0x200 + 12, 0x7FFFFFF0);
    fixture::Bytes endless = good;
    endless.putU32le(0x200 + 20 + 12, 0x1000); // the terminator made into a descriptor
    return {
        {"ne_library.dll", fixture::neFile(ne)},
        {"ne_program.exe", fixture::neFile(neProgram)},
        {"ne_many_modules.dll", neManyModules},
        {"pe32.dll", good},
        {"pe64.dll", fixture::peModuleFile(pe64)},
        {"pe32_old_delay.dll", fixture::peModuleFile(oldDelay)},
        {"pe64_old_delay.dll", fixture::peModuleFile(oldDelay64)},
        {"pe32_bad_name.dll", badName},
        {"pe32_endless.dll", endless},
        {"pe32_cut.dll", good.truncated(0x220)},
    };
}
