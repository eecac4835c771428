// Tests of the reader of module references: NE module-reference tables, PE import and
// delay-import tables (both descriptor forms) and export forwarders, in PE32 and PE32+,
// the library flags and module names, and tables that lie or run out.
#include "platform/ModuleReferences.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/QtPrinters.h"

#include <gtest/gtest.h>

using fixture::Bytes;

namespace {

ModuleReferences read(const Bytes& b) {
    return readModuleReferences(ByteReader(b.data.data(), b.size()));
}

// Where the PE builder's fields lie: the COFF header at 0x44, the optional header at
// 0x58, its data directories from +96 (PE32) or +112 (PE32+), the one section's raw data
// at 0x200 for RVA 0x1000.
constexpr size_t kOptionalHeader = 0x58;
size_t directoryAt(bool plus, int index) {
    return kOptionalHeader + (plus ? 112 : 96) + 8 * size_t(index);
}
size_t fileOffsetOfRva(uint32_t rva) {
    return 0x200 + (rva - 0x1000);
}

} // namespace

TEST(ModuleReferences, ReadsEveryTableOfNeAndPeModules) {
    fixture::NeSpec neLibrary;
    neLibrary.moduleName = "COMMDLG";
    neLibrary.moduleReferences = {"KERNEL", "USER", "GDI", "KERNEL"};
    fixture::NeSpec neProgram;
    neProgram.library = false;
    neProgram.moduleName = "WRITE";
    neProgram.moduleReferences = {"COMMDLG"};
    fixture::PeModuleSpec pe32;
    pe32.imports = {"KERNEL32.dll", "user32.DLL"};
    pe32.delayImports = {"COMDLG32.dll"};
    pe32.exportName = "SHELL32.dll";
    pe32.forwarders = {"NTDLL.RtlAllocateHeap", "ntdll.RtlFreeHeap", "WS2_32.#12", "api.set.name.Function"};
    fixture::PeModuleSpec pe64 = pe32;
    pe64.pe32plus = true;
    fixture::PeModuleSpec oldDelay64;
    oldDelay64.pe32plus = true;
    oldDelay64.library = false;
    oldDelay64.delayImports = {"OLDFORM.DLL", "SECOND.DLL"};
    oldDelay64.oldDelayForm = true;
    fixture::PeModuleSpec oldDelay32 = oldDelay64;
    oldDelay32.pe32plus = false;

    using K = ModuleReferences::Kind;
    const struct Case {
        const char* name;
        Bytes file;
        K kind;
        bool library;
        const char* moduleName;
        QStringList ne, imports, delays, forwarders;
    } cases[] = {
        {"NE library",
         fixture::neFile(neLibrary),
         K::Ne,
         true,
         "COMMDLG",
         {"KERNEL", "USER", "GDI"},
         {},
         {},
         {}},
        {"NE program", fixture::neFile(neProgram), K::Ne, false, "WRITE", {"COMMDLG"}, {}, {}, {}},
        {"NE without references", fixture::neFile({}), K::Ne, true, "SAMPLE", {}, {}, {}, {}},
        {"PE32 library",
         fixture::peModuleFile(pe32),
         K::Pe,
         true,
         "SHELL32.dll",
         {},
         {"KERNEL32.dll", "user32.DLL"},
         {"COMDLG32.dll"},
         {"NTDLL", "ntdll", "WS2_32", "api.set.name"}},
        {"PE32+ library",
         fixture::peModuleFile(pe64),
         K::Pe,
         true,
         "SHELL32.dll",
         {},
         {"KERNEL32.dll", "user32.DLL"},
         {"COMDLG32.dll"},
         {"NTDLL", "ntdll", "WS2_32", "api.set.name"}},
        {"PE32+ program, delay imports by address",
         fixture::peModuleFile(oldDelay64),
         K::Pe,
         false,
         "",
         {},
         {},
         {"OLDFORM.DLL", "SECOND.DLL"},
         {}},
        {"PE32 program, delay imports by address",
         fixture::peModuleFile(oldDelay32),
         K::Pe,
         false,
         "",
         {},
         {},
         {"OLDFORM.DLL", "SECOND.DLL"},
         {}},
        {"PE without tables", fixture::peFile({}), K::Pe, true, "", {}, {}, {}, {}},
        {"DOS program", fixture::dosFile(), K::None, false, "", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const ModuleReferences r = read(c.file);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.library, c.library) << c.name;
        EXPECT_EQ(r.moduleName, QString::fromLatin1(c.moduleName)) << c.name;
        EXPECT_EQ(r.neModules, c.ne) << c.name;
        EXPECT_EQ(r.imports, c.imports) << c.name;
        EXPECT_EQ(r.delayImports, c.delays) << c.name;
        EXPECT_EQ(r.forwarders, c.forwarders) << c.name;
        EXPECT_FALSE(r.capped) << c.name;
    }
}

// The module a reference names: the part before the last dot, in upper case.
TEST(ModuleReferences, KeysIgnoreCaseAndTheExtension) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {{"KERNEL32.dll", "KERNEL32"}, {"kernel32", "KERNEL32"},
                 {"Kernel32.Dll", "KERNEL32"}, {"COMMDLG", "COMMDLG"},
                 {"api.set.dll", "API.SET"},   {" user ", "USER"},
                 {".hidden", ".HIDDEN"},       {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(moduleKey(QString::fromLatin1(c.name)), QString::fromLatin1(c.key)) << c.name;
}

// Tables that point past what the file holds, never end, or count more than the cap:
// the reader takes what is there and stops.
TEST(ModuleReferences, DamagedTablesGiveWhatIsThere) {
    fixture::PeModuleSpec spec;
    spec.imports = {"ONE.DLL", "TWO.DLL"};
    spec.delayImports = {"THREE.DLL"};
    spec.exportName = "SELF.DLL";
    spec.forwarders = {"FOUR.Function"};
    const Bytes good = fixture::peModuleFile(spec);
    const uint32_t importRva = 0x1000; // the builder's first table

    // The import directory's RVA lies in no section.
    Bytes unmapped = good;
    unmapped.putU32le(directoryAt(false, 1), 0x7FFF0000);
    // The second descriptor's name points past the file.
    Bytes nameOutside = good;
    nameOutside.putU32le(fileOffsetOfRva(importRva) + 20 + 12, 0x00F00000);
    // The export directory counts far more functions than its table holds.
    Bytes manyFunctions = good;
    const uint32_t exportRva = good.data[directoryAt(false, 0)] | good.data[directoryAt(false, 0) + 1] << 8;
    manyFunctions.putU32le(fileOffsetOfRva(exportRva) + 20, 0xFFFFFFFF);
    // A file cut in the middle of its section.
    const Bytes cut = good.truncated(fileOffsetOfRva(importRva) + 30);

    const ModuleReferences a = read(unmapped);
    EXPECT_TRUE(a.imports.isEmpty());
    EXPECT_EQ(a.delayImports, QStringList{"THREE.DLL"});
    const ModuleReferences b = read(nameOutside);
    EXPECT_EQ(b.imports, QStringList{"ONE.DLL"});
    const ModuleReferences c = read(manyFunctions);
    EXPECT_EQ(c.forwarders, QStringList{"FOUR"});
    EXPECT_TRUE(c.capped);
    const ModuleReferences d = read(cut);
    EXPECT_EQ(d.kind, ModuleReferences::Kind::Pe);
    EXPECT_TRUE(d.imports.isEmpty()); // the names lie beyond the cut
    EXPECT_TRUE(d.forwarders.isEmpty());

    // An NE header that counts 65535 module references over a table of two.
    fixture::NeSpec ne;
    ne.moduleReferences = {"KERNEL", "USER"};
    Bytes neMany = fixture::neFile(ne);
    neMany.putU16le(fixture::kNeHeaderOffset + 0x1E, 0xFFFF);
    const ModuleReferences e = read(neMany);
    EXPECT_TRUE(e.capped);
    EXPECT_EQ(e.neModules.mid(0, 2), (QStringList{"KERNEL", "USER"}));
    EXPECT_LE(e.neModules.size(), qsizetype(kMaxModuleReferences));

    // Every cut of the file reads without a fault and never finds more than the whole.
    for (size_t size = 0; size < good.size(); size += 7) {
        const ModuleReferences part = read(good.truncated(size));
        EXPECT_LE(part.imports.size(), 2) << size;
    }
}

// An import name without its NUL, at the very end of the section, is taken up to there; a
// name longer than the cap is cut at the cap.
TEST(ModuleReferences, NamesEndAtTheirSectionOrTheCap) {
    fixture::PeModuleSpec spec;
    spec.imports = {std::string(kMaxModuleNameBytes + 40, 'N') + ".DLL"};
    const ModuleReferences r = read(fixture::peModuleFile(spec));
    ASSERT_EQ(r.imports.size(), 1);
    EXPECT_EQ(r.imports[0], QString(qsizetype(kMaxModuleNameBytes), 'N'));
    EXPECT_TRUE(r.capped);
}
