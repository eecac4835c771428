// Where a module comes from: Wine's mark after the DOS header, the library flag of the NE
// and PE headers, the probe handing over what it read, and the texts and JSON fields made
// of them in both languages.
#include "inspect/ModuleOrigin.h"

#include "inspect/ExeProbe.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixture::Bytes;

// The mark is compared from 0x40, straight after the 64-byte DOS header. This text is 16
// characters long, so it fills 0x40 to 0x4F.
const std::string builtin = "Wine builtin DLL";
const std::string placeholder = "Wine placeholder DLL";

// The header offset decides how much room the mark has. 0x80 leaves 64 bytes after the DOS header
// and 0x60 leaves 32, enough for the 20 characters of the placeholder text; 0x40 leaves none, so
// only unmarked files use it.
Bytes pe(uint32_t headerOffset, bool library, bool plus = false) {
    fixture::PeSpec s;
    s.headerOffset = headerOffset;
    s.library = library;
    s.pe32plus = plus;
    return fixture::peFile(s);
}

Bytes ne(uint32_t headerOffset, uint16_t relocationTable = 0x40, bool library = true) {
    fixture::NeSpec s;
    s.headerOffset = headerOffset;
    s.relocationTableOffset = relocationTable;
    s.library = library;
    return fixture::neFile(s);
}

// Origin and library flag are expected independently of each other: a builtin can be a program,
// and a native module can be a library.
struct OriginCase {
    const char* what;
    Bytes bytes;
    ModuleOrigin origin;
    bool library;
};

TEST(ModuleOriginTest, TheMarkAndTheLibraryFlag) {
    // Mark and PE header stay intact here and only the first two bytes change, so the expected
    // None can come from nothing but the signature.
    Bytes noMz = withDosStubText(pe(0x80, true), builtin);
    noMz.putText(0, "ZM");
    // Two bytes are enough for Native instead of None, though there is neither a whole DOS header
    // nor a library flag to read.
    Bytes mzOnly;
    mzOnly.text("MZ");
    Bytes farHeader = pe(0x40, true);
    farHeader.putU32le(0x3C, 0x7000); // e_lfanew past the end of the file
    // Where the new header can't be reached, library is expected false even if the builder set the
    // flag. The cut mark shows both rules: 0x40 + 16 keeps 80 bytes, so all 16 characters are
    // there but nothing after them, which makes it Native, and the header at 0x80 is gone, which
    // makes library false.
    const std::vector<OriginCase> cases = {
        {"builtin PE32 library", withDosStubText(pe(0x80, true), builtin), ModuleOrigin::WineBuiltin, true},
        {"builtin PE32+ program", withDosStubText(pe(0x80, false, true), builtin), ModuleOrigin::WineBuiltin,
         false},
        {"placeholder PE32+ library", withDosStubText(pe(0x60, true, true), placeholder),
         ModuleOrigin::WinePlaceholder, true},
        {"builtin NE library", withDosStubText(ne(0x80), builtin), ModuleOrigin::WineBuiltin, true},
        // The 16-bit placeholders hold 0 in e_lfarlc: their header counts all the same.
        {"placeholder NE library, no \"@\"", withDosStubText(ne(0x60, 0), placeholder),
         ModuleOrigin::WinePlaceholder, true},
        {"native NE program", ne(0x40, 0x40, false), ModuleOrigin::Native, false},
        {"native PE library", pe(0x40, true), ModuleOrigin::Native, true},
        {"native PE program", pe(0x40, false), ModuleOrigin::Native, false},
        {"the mark's text going on", withDosStubText(pe(0x80, true), builtin + "s are nice", false),
         ModuleOrigin::Native, true},
        {"the mark cut by the end of the file", withDosStubText(pe(0x80, true), builtin).truncated(0x40 + 16),
         ModuleOrigin::Native, false},
        {"the mark in other letter case", withDosStubText(pe(0x80, true), "wine builtin dll"),
         ModuleOrigin::Native, true},
        {"the mark one byte later", withDosStubText(pe(0x80, true), " " + builtin), ModuleOrigin::Native,
         true},
        {"DOS program", fixture::dosFile(), ModuleOrigin::Native, false},
        {"no more than MZ", mzOnly, ModuleOrigin::Native, false},
        {"LE driver", fixture::leFile({}), ModuleOrigin::Native, false},
        {"new header past the end", farHeader, ModuleOrigin::Native, false},
        {"the mark without MZ", noMz, ModuleOrigin::None, false},
        {"empty file", Bytes{}, ModuleOrigin::None, false},
    };
    fixture::TestPrefix prefix;
    // The counter gives each case a file of its own, F0.DLL, F1.DLL and so on, so no case reads
    // what another one wrote.
    int n = 0;
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ModuleOriginFacts memory = readModuleOrigin(ByteReader(c.bytes.data.data(), c.bytes.size()));
        EXPECT_EQ(memory.origin, c.origin);
        EXPECT_EQ(memory.library, c.library);
        // From a file, by itself and as the probe hands it over.
        const QString path = prefix.writeC("ORIGIN/F" + QString::number(n++) + ".DLL", c.bytes);
        const ModuleOriginFacts file = moduleOriginOf(path);
        EXPECT_EQ(file.origin, c.origin);
        EXPECT_EQ(file.library, c.library);
        const ExeProbe probed = probeExecutable(path, false);
        EXPECT_EQ(probed.origin.origin, c.origin);
        EXPECT_EQ(probed.origin.library, c.library);
    }
    // What can't be read as a file is None, not Native, because no MZ was seen.
    EXPECT_EQ(moduleOriginOf(prefix.driveC() + "/ORIGIN/MISSING.DLL").origin, ModuleOrigin::None);
    // The directory exists by now because the loop above wrote its files there, so this differs
    // from the missing path.
    EXPECT_EQ(moduleOriginOf(prefix.driveC() + "/ORIGIN").origin, ModuleOrigin::None);
}

TEST(ModuleOriginTest, TextsAndJsonFields) {
    struct TextCase {
        ModuleOrigin origin;
        // Three states count here: nullopt leaves the override line out, an empty string reads as
        // disabled, and other text is shown after the label.
        std::optional<QString> dllOverride;
        const char* german;
        const char* english;
    };
    // The escape character 0x1B comes out as "?" while the printable "[2J" after it stays, so an
    // override can't bring control characters into the tooltip. With origin None the whole text is
    // empty, even when an override is given.
    const TextCase cases[] = {
        {ModuleOrigin::WineBuiltin, std::nullopt, "Herkunft: Wine-eigen", "Origin: Wine builtin"},
        {ModuleOrigin::WinePlaceholder, QString("native,builtin"),
         "Herkunft: Wine-Platzhalter\nDLL-Override: native,builtin",
         "Origin: Wine placeholder\nDLL override: native,builtin"},
        {ModuleOrigin::Native, QString(), "Herkunft: nativ\nDLL-Override: deaktiviert",
         "Origin: native\nDLL override: disabled"},
        {ModuleOrigin::Native, QString("n\x1B[2J"), "Herkunft: nativ\nDLL-Override: n?[2J",
         "Origin: native\nDLL override: n?[2J"},
        {ModuleOrigin::None, QString("native"), "", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.english);
        // The last argument picks the language, true for German and false for English.
        EXPECT_EQ(originToolTip(c.origin, c.dllOverride, true), QString::fromUtf8(c.german));
        EXPECT_EQ(originToolTip(c.origin, c.dllOverride, false), QString::fromUtf8(c.english));
    }

    struct JsonCase {
        ModuleOriginFacts facts;
        // As in the tooltip, nullopt and empty differ: nullopt adds no "override" key, an empty
        // string adds the key with an empty value.
        std::optional<QString> dllOverride;
        QJsonObject expected;
    };
    const JsonCase json[] = {
        {{ModuleOrigin::WineBuiltin, true},
         QString("builtin"),
         {{"origin", "wine-builtin"}, {"override", "builtin"}}},
        {{ModuleOrigin::WinePlaceholder, true}, std::nullopt, {{"origin", "wine-placeholder"}}},
        {{ModuleOrigin::Native, true}, QString(), {{"origin", "native"}, {"override", ""}}},
        {{ModuleOrigin::Native, false}, QString("native"), {{"origin", "native"}}}, // a program has none
        {{ModuleOrigin::None, false}, std::nullopt, {}},
    };
    for (const JsonCase& c : json) {
        // The object starts with a field of its own to show that addOriginJson adds to what is
        // there. For None it must leave just that field.
        QJsonObject o{{"name", "X"}};
        addOriginJson(o, c.facts, c.dllOverride);
        QJsonObject expected = c.expected;
        expected.insert("name", "X");
        EXPECT_EQ(o, expected) << originWord(c.facts.origin).toStdString();
    }
}

} // namespace
