// The executable header probe over fixture files in both languages: header kinds, damaged
// headers, the loaded marker, the version description suffix, files that cannot be opened.
#include "inspect/ExeProbe.h"
#include "common/Language.h"
#include "inspect/VersionText.h"
#include "platform/Modules.h"
#include "platform/Version.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/TestPrefix.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::Bytes;

// Builds small executable, bitmap, group and text files below a throw-away C: drive and checks
// what the probe reports for each: kind, loaded marker, module name and description. A test first
// puts a fake process list in place where the marker matters, then sets the language, writes the
// file and probes it by its DOS path. The language, the process root and the version cache are
// shared by the whole process, so the fixture and FakeProcesses put back what they change. Header
// damage is made by patching or cutting the bytes of a good file. The later tests compare the
// probe with the version services on the same file.
ExeProbe probe(const QString& path) {
    return probeExecutable(path);
}

// A process list of one process that maps the given host files executable.
class FakeProcesses {
  public:
    // An empty list leaves the tree without a process, so an NE module gets the marker "o"
    // whatever runs on the machine. The snapshot is dropped after the root is switched; otherwise
    // a module list taken under the former root could still answer.
    explicit FakeProcesses(const QStringList& mapped) {
        if (!mapped.isEmpty()) tree_.addProcess(4242, mapped.first(), mapped);
        setProcRoot(tree_.root());
        invalidateModuleSnapshot();
    }
    // Undoes the constructor while tree_ still exists, since members are destroyed after this
    // body. The snapshot goes as well, so that a later test does not see modules of a process that
    // is gone.
    ~FakeProcesses() {
        setProcRoot(QString());
        invalidateModuleSnapshot();
    }

  private:
    // Built before the constructor body asks for its root, and kept as long as the object, because
    // the process root points into it.
    fixture::ProcTree tree_;
};

// One file and the answers expected in both languages. Kind and file name are decoded as Latin-1,
// the other texts as UTF-8, so umlauts and the multiplication sign can stand in the literals
// directly.
struct KindCase {
    const char* name;
    Bytes bytes;
    const char* kind;
    const char* marker;
    const char* moduleGerman;
    const char* moduleEnglish;
    const char* descriptionGerman;
    const char* descriptionEnglish;
};

// googletest makes a new object of this class for each test, so every test starts with its own
// prefix and file names may repeat between tests.
class ExeProbeTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    // Read while the fixture is constructed, before a test body can switch the language. TearDown
    // also runs after a failed ASSERT, so the setting is put back on that path too.
    bool savedLanguage = germanLanguage();

    void TearDown() override { setGermanLanguage(savedLanguage); }

    // Returns the DOS path, which is what the probe takes. The host path that writeC returns is
    // dropped here; a test that needs it calls writeC itself.
    QString put(const QString& name, const Bytes& bytes) {
        prefix.writeC(name, bytes);
        return "C:\\" + name;
    }
    // Each case is probed in both languages.
    void runKindCases(const std::vector<KindCase>& cases) {
        for (const KindCase& c : cases) {
            const QString path = put(QString::fromLatin1(c.name), c.bytes);
            for (bool german : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (german ? " German" : " English"));
                // Set before the probe, because the texts are put into the result in the language
                // of that moment.
                setGermanLanguage(german);
                const ExeProbe p = probe(path);
                EXPECT_EQ(p.kind, QString::fromLatin1(c.kind));
                EXPECT_EQ(p.marker, QString::fromUtf8(c.marker));
                EXPECT_EQ(p.moduleName, QString::fromUtf8(german ? c.moduleGerman : c.moduleEnglish));
                EXPECT_EQ(p.description,
                          QString::fromUtf8(german ? c.descriptionGerman : c.descriptionEnglish));
            }
        }
    }
};

// Takes std::string rather than char pointers, so that a name or description can carry a NUL in
// its middle.
fixture::NeSpec ne(const std::string& moduleName, const std::string& description) {
    fixture::NeSpec s;
    s.moduleName = moduleName;
    s.description = description;
    return s;
}

// The table key is the translation pair written as hex digits: 0x0409 and 0x04E4 give "040904E4".
// The description is found only while the two agree, and several cases below break that link on
// purpose.
fixture::VersionInfo describedAs(const std::string& fileDescription) {
    fixture::VersionInfo v;
    v.tables.push_back({"040904E4", {{"CompanyName", "Fixture"}, {"FileDescription", fileDescription}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

// The fixed description "Toolbox library" comes from the NE name table, so a test can tell it from
// the text that the version resource adds behind it.
fixture::NeSpec neWithVersion(const fixture::VersionInfo& v) {
    fixture::NeSpec s = ne("TOOLBOX", "Toolbox library");
    s.version = v;
    return s;
}

// Works on its own copy, so one good file can serve for several damaged ones.
Bytes withByte(Bytes b, size_t offset, uint8_t value) {
    b.putU8(offset, value);
    return b;
}

TEST_F(ExeProbeTest, HeaderKinds) {
    // Needs a name: a temporary would be destroyed at the end of this statement and take the empty
    // process list with it.
    const FakeProcesses none({});
    // 0x7F at 0x3D is accepted; only the low word of e_lfanew counts.
    Bytes farHeader = fixture::mzStub(0x40);
    // The full e_lfanew is 0x12347F40. Cut to its low word it is 0x7F40, where the text "PE"
    // stands. HIGH3D.EXE below is the other side of the limit: 0x80 in the byte at 0x3D makes the
    // file a DOS program.
    farHeader.putU16le(0x3C, 0x7F40).putU16le(0x3E, 0x1234).putText(0x7F40, "PE");
    fixture::PeSpec lx;
    lx.newSignature = "LX";
    fixture::PeSpec mzAgain;
    // A new-style header that itself says "MZ" gets the same texts as a plain DOS file, not those
    // of a 32-bit program.
    mzAgain.newSignature = "MZ";

    // The kind decides the module column. NE shows the name from the file, PE and LX show "<?>",
    // MZ shows "--", and the remaining kinds here have no module. An unknown file shows its first
    // two characters as its kind, so "Hello" gives "He". In this table the marker "o" goes with NE
    // alone; the others have two blanks.
    const std::vector<KindCase> cases = {
        {"NE.DLL", fixture::neFile(ne("TOOLBOX", "Toolbox library")), "NE", "o", "TOOLBOX", "TOOLBOX",
         "Toolbox library", "Toolbox library"},
        {"DOS.EXE", fixture::dosFile(), "MZ", "  ", "--", "--", "<DOS-Applikation>", "<DOS application>"},
        {"BADRELOC.EXE", withByte(fixture::neFile(ne("TOOLBOX", "x")), 0x18, 0x41), "MZ", "  ", "--", "--",
         "<DOS-Applikation>", "<DOS application>"},
        {"HIGH3D.EXE", withByte(fixture::neFile(ne("TOOLBOX", "x")), 0x3D, 0x80), "MZ", "  ", "--", "--",
         "<DOS-Applikation>", "<DOS application>"},
        {"FAR.EXE", farHeader, "PE", "  ", "<?>", "<?>", "<32-Bit-Applikation>", "<32-bit application>"},
        {"PE.DLL", fixture::peFile({}), "PE", "  ", "<?>", "<?>", "<32-Bit-Applikation>",
         "<32-bit application>"},
        {"OS2.DLL", fixture::peFile(lx), "LX", "  ", "<?>", "<?>", "<OS/2-Applikation>",
         "<OS/2 application>"},
        {"MZMZ.EXE", fixture::peFile(mzAgain), "MZ", "  ", "--", "--", "<DOS-Applikation>",
         "<DOS application>"},
        {"VXD.386", fixture::leFile({}), "LE", "  ", "<Kein Modul>", "<no module>", "<Keine Beschreibung>",
         "<no description>"},
        {"PIC.BMP", fixture::bitmapFile(640, 480, 8), "BM", "  ", "<Kein Modul>", "<no module>",
         "256-Color Bitmap: 640x480 Pixel", "256-Color Bitmap: 640x480 Pixel"},
        {"GROUP.GRP", fixture::groupFile("Zubeh\xF6r"), "PM", "  ", "<Kein Modul>", "<no module>",
         "Programm-Manager-Gruppe: Zubehör", "Program-Manager-Group: Zubehör"},
        {"README.TXT", Bytes().text("Hello"), "He", "  ", "<Kein Modul>", "<no module>",
         "<Keine Beschreibung>", "<no description>"},
    };
    runKindCases(cases);
}

TEST_F(ExeProbeTest, ShortAndDamagedHeaders) {
    const FakeProcesses none({});
    // Ends right behind the 64-byte DOS header, so there is no signature to read at the new
    // header's place. The kind becomes two blanks, not "MZ". A file of just the two letters "MZ"
    // is a DOS program, as MZONLY.EXE shows.
    Bytes noNewHeader = fixture::mzStub(0x40).truncated(0x40);
    Bytes nameTablesPastEnd = fixture::neFile(ne("TOOLBOX", "Toolbox library"));
    // The resident-name table, which gives the module name, is addressed relative to the NE
    // header.
    nameTablesPastEnd.putU16le(fixture::kNeHeaderOffset + 0x26, 0xFFFF);
    // The non-resident-name table, which gives the description, is addressed from the start of the
    // file. The offset lies just below 4 GB, so adding even a short length in 32 bits would wrap
    // round to the start of the file.
    nameTablesPastEnd.putU32le(fixture::kNeHeaderOffset + 0x2C, 0xFFFFFFF0u);
    // The length bytes are there, the names run past the end: blanks fill them.
    Bytes namesCut = fixture::neFile(ne("TOOLBOX", "Toolbox library"));
    // The shift binds tighter than the "or", so this is low byte plus high byte times 256. The
    // upper word of the offset is left out, which is enough for a fixture whose table lies within
    // the first 64 KB.
    const size_t nonResident =
        namesCut.data[fixture::kNeHeaderOffset + 0x2C] | namesCut.data[fixture::kNeHeaderOffset + 0x2D] << 8;
    // Keeps the length byte and three characters. The length still says 15 for "Toolbox library",
    // so the expected text is "Too" and 12 blanks.
    namesCut = namesCut.truncated(nonResident + 1 + 3);

    // A kind is two characters wide even when the file is shorter: an empty file gives two blanks
    // and "M" gives "M" and a blank. A name table that cannot be read leaves the module name empty
    // but gives the description a text of its own, since the file is still an NE module.
    const std::vector<KindCase> cases = {
        {"EMPTY.DAT", Bytes(), "  ", "  ", "<Kein Modul>", "<no module>", "<Keine Beschreibung>",
         "<no description>"},
        {"ONE.DAT", Bytes().text("M"), "M ", "  ", "<Kein Modul>", "<no module>", "<Keine Beschreibung>",
         "<no description>"},
        {"MZONLY.EXE", Bytes().text("MZ"), "MZ", "  ", "--", "--", "<DOS-Applikation>", "<DOS application>"},
        {"NONEW.EXE", noNewHeader, "  ", "  ", "<Kein Modul>", "<no module>", "<Keine Beschreibung>",
         "<no description>"},
        {"PASTEND.DLL", nameTablesPastEnd, "NE", "o", "", "", "<Beschreibungstext fehlt>",
         "<description text is missing>"},
        {"CUT.DLL", namesCut, "NE", "o", "TOOLBOX", "TOOLBOX", "Too            ", "Too            "},
        // The header ends after ne_restab: the name tables past the end hold nothing.
        {"CUTHEAD.DLL",
         fixture::neFile(ne("TOOLBOX", "Toolbox library")).truncated(fixture::kNeHeaderOffset + 0x28), "NE",
         "o", "", "", "<Beschreibungstext fehlt>", "<description text is missing>"},
    };
    runKindCases(cases);
}

TEST_F(ExeProbeTest, ModuleNameAndDescriptionTexts) {
    const FakeProcesses none({});
    fixture::NeSpec noNonResidentTable = ne("TOOLBOX", "Toolbox library");
    // The builder leaves the table out altogether. NRESEMPTY.DLL and NRESAT0.DLL below keep the
    // table and clear one header field each, its size and its offset, so each field is tested
    // alone.
    noNonResidentTable.nonResidentTable = false;
    // A word of the NE header patched.
    auto withWord = [](Bytes b, size_t field, uint16_t word) {
        b.putU16le(fixture::kNeHeaderOffset + field, word);
        return b;
    };
    // Strings with a NUL are given with their length, as a char pointer would end at the NUL. The
    // OEM literal is split after 0xE1 because the following "e" would be taken as another hex
    // digit. In NRESSHORT.DLL the table size of 4 covers the length byte and "Too"; the other 12
    // of the 15 characters become blanks.
    const std::vector<KindCase> cases = {
        {"NODESC.DLL", fixture::neFile(ne("TOOLBOX", "")), "NE", "o", "TOOLBOX", "TOOLBOX",
         "<Beschreibungstext fehlt>", "<description text is missing>"},
        {"BLANKS.DLL", fixture::neFile(ne("TOOLBOX", "    ")), "NE", "o", "TOOLBOX", "TOOLBOX",
         "<Beschreibungstext fehlt>", "<description text is missing>"},
        // OEM a-umlaut 0x84 and sharp s 0xE1 come out as their ANSI characters.
        {"OEM.DLL",
         fixture::neFile(ne("TOOLBOX", "Gr\x94\xE1"
                                       "e f\x84llt")),
         "NE", "o", "TOOLBOX", "TOOLBOX", "Größe fällt", "Größe fällt"},
        // Blanks around a description that has text are kept.
        {"PADDED.DLL", fixture::neFile(ne("TOOLBOX", " Tools ")), "NE", "o", "TOOLBOX", "TOOLBOX", " Tools ",
         " Tools "},
        {"NULNAME.DLL", fixture::neFile(ne(std::string("AB\0CD", 5), std::string("Desc\0junk", 9))), "NE",
         "o", "AB", "AB", "Desc", "Desc"},
        {"NULDESC.DLL", fixture::neFile(ne("TOOLBOX", std::string("\0junk", 5))), "NE", "o", "TOOLBOX",
         "TOOLBOX", "<Beschreibungstext fehlt>", "<description text is missing>"},
        // A missing non-resident-name table holds no description: nothing is read from
        // offset 0 (the "MZ" of the DOS header) or from wherever a size of 0 points.
        {"NONRES.DLL", fixture::neFile(noNonResidentTable), "NE", "o", "TOOLBOX", "TOOLBOX",
         "<Beschreibungstext fehlt>", "<description text is missing>"},
        {"NRESEMPTY.DLL", withWord(fixture::neFile(ne("TOOLBOX", "Toolbox library")), 0x20, 0), "NE", "o",
         "TOOLBOX", "TOOLBOX", "<Beschreibungstext fehlt>", "<description text is missing>"},
        {"NRESAT0.DLL", withWord(fixture::neFile(ne("TOOLBOX", "Toolbox library")), 0x2C, 0), "NE", "o",
         "TOOLBOX", "TOOLBOX", "<Beschreibungstext fehlt>", "<description text is missing>"},
        // A name longer than its table: the bytes behind the table are not the name's.
        {"NRESSHORT.DLL", withWord(fixture::neFile(ne("TOOLBOX", "Toolbox library")), 0x20, 4), "NE", "o",
         "TOOLBOX", "TOOLBOX", "Too            ", "Too            "},
    };
    runKindCases(cases);
}

TEST_F(ExeProbeTest, LoadedMarkerUsesTheCutModuleName) {
    // The mapped files are plain DOS files in another directory than the probed ones. A match
    // therefore comes from the file name of the mapping, not from its contents or from the probed
    // file being mapped.
    const QString toolbox = prefix.writeC("WINDOWS/SYSTEM/toolbox.dll", fixture::dosFile());
    const QString ab = prefix.writeC("WINDOWS/SYSTEM/AB.DLL", fixture::dosFile());
    const QString host = prefix.writeC("WINDOWS/PROGMAN.EXE", fixture::dosFile());
    // The host goes first because the constructor passes the first path to addProcess on its own
    // as well as in the list.
    const FakeProcesses loaded({host, toolbox, ab});

    // The lower-case mapping toolbox.dll matches both "TOOLBOX" and "toolbox", so case does not
    // count. "AB", NUL, "CD" is cut to "AB" before the lookup and finds AB.DLL. "ABC" finds
    // nothing: the whole name has to match, not its beginning.
    struct MarkerCase {
        const char* name;
        Bytes bytes;
        const char* marker;
    } cases[] = {
        {"TOOLBOX.DLL", fixture::neFile(ne("TOOLBOX", "Toolbox library")), "×"},
        {"LOWER.DLL", fixture::neFile(ne("toolbox", "Toolbox library")), "×"},
        {"CUT.DLL", fixture::neFile(ne(std::string("AB\0CD", 5), "Cut")), "×"},
        {"OTHER.DLL", fixture::neFile(ne("OTHER", "Other library")), "o"},
        {"ABC.DLL", fixture::neFile(ne("ABC", "Longer name")), "o"},
        {"DOS.EXE", fixture::dosFile(), "  "},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe(put(QString::fromLatin1(c.name), c.bytes)).marker, QString::fromUtf8(c.marker));
    }
}

TEST_F(ExeProbeTest, VersionDescriptionSuffix) {
    const FakeProcesses none({});
    // The string tables stand in the order English, German, and the translations in the order
    // German, English. Expecting the German text proves that the first translation chooses the
    // table, not the first table in the block.
    fixture::VersionInfo german;
    german.tables.push_back({"040904E4", {{"FileDescription", "English text"}}});
    german.tables.push_back({"040704E4", {{"FileDescription", "Deutscher Text"}}});
    german.translations.push_back({0x0407, 0x04E4});
    german.translations.push_back({0x0409, 0x04E4});
    fixture::VersionInfo noTranslation = describedAs("Foo");
    // The string table stays, but without a translation there is no key to look it up by, so no
    // suffix appears.
    noTranslation.translations.clear();
    fixture::VersionInfo noDescription;
    // The table is found but has no FileDescription, which gives no suffix. An empty
    // FileDescription, as in EMPTYD.DLL, does give one with nothing behind the arrow.
    noDescription.tables.push_back({"040904E4", {{"CompanyName", "Fixture"}}});
    noDescription.translations.push_back({0x0409, 0x04E4});
    fixture::VersionInfo otherTable = describedAs("Foo");
    // Points to a German table while the block holds only the English one. The probe does not fall
    // back to the table that is there.
    otherTable.translations = {{0x0407, 0x04E4}};
    fixture::PeSpec pe;
    pe.versions.push_back({0x0409, describedAs("Portable Foo")});
    fixture::LeSpec le;
    le.version = describedAs("Virtual device");

    struct SuffixCase {
        const char* name;
        Bytes bytes;
        const char* description;
    } cases[] = {
        {"FOO.DLL", fixture::neFile(neWithVersion(describedAs("Foo"))),
         "Toolbox library [(VerInfo) --> Foo]"},
        {"TRIM.DLL", fixture::neFile(neWithVersion(describedAs("  Foo  "))),
         "Toolbox library [(VerInfo) --> Foo]"},
        {"ANSI.DLL", fixture::neFile(neWithVersion(describedAs("Ger\xE4t"))),
         "Toolbox library [(VerInfo) --> Gerät]"},
        {"EMPTYD.DLL", fixture::neFile(neWithVersion(describedAs(""))), "Toolbox library [(VerInfo) --> ]"},
        {"FIRST.DLL", fixture::neFile(neWithVersion(german)),
         "Toolbox library [(VerInfo) --> Deutscher Text]"},
        {"NOTRANS.DLL", fixture::neFile(neWithVersion(noTranslation)), "Toolbox library"},
        {"NODESC.DLL", fixture::neFile(neWithVersion(noDescription)), "Toolbox library"},
        {"NOTABLE.DLL", fixture::neFile(neWithVersion(otherTable)), "Toolbox library"},
        {"NOVER.DLL", fixture::neFile(ne("TOOLBOX", "Toolbox library")), "Toolbox library"},
        {"PE32.DLL", fixture::peFile(pe), "<32-bit application> [(VerInfo) --> Portable Foo]"},
        {"VDEV.386", fixture::leFile(le), "<no description> [(VerInfo) --> Virtual device]"},
    };
    // The cases carry English texts only, so the language is fixed once for the loop.
    setGermanLanguage(false);
    for (const SuffixCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(probe(path).description, QString::fromUtf8(c.description));
    }
}

// The probe and the version services take the new-style header from one place: the
// version and its description suffix belong to the header whose kind and names are shown.
TEST_F(ExeProbeTest, VersionComesFromTheHeaderTheProbeRead) {
    const FakeProcesses none({});
    setGermanLanguage(false);
    fixture::VersionInfo v = describedAs("Toolbox");
    // The four parts of the version are the high and low words of the two values: 3 and 10 here,
    // then 0 and 103 from the next line, shown as 3.10.0.103.
    v.fileVersionMS = (3u << 16) | 10;
    v.fileVersionLS = 103;
    fixture::PeSpec pe;
    pe.versions.push_back({0x0409, v});
    // Writes a whole word, unlike withByte. At 0x3E that is the upper half of e_lfanew; at 0x18 it
    // is all of e_lfarlc, which becomes 0x0041.
    auto patched = [](Bytes b, size_t offset, uint16_t word) {
        b.putU16le(offset, word);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;
        const char* description;
        const char* version;
    } cases[] = {
        {"NE.DLL", fixture::neFile(neWithVersion(v)), "NE", "Toolbox library [(VerInfo) --> Toolbox]",
         "3.10.0.103"},
        // e_lfanew 0x00010040: only its low word counts, for the names and the version alike.
        {"NEHIGH.DLL", patched(fixture::neFile(neWithVersion(v)), 0x3E, 0x0001), "NE",
         "Toolbox library [(VerInfo) --> Toolbox]", "3.10.0.103"},
        {"PEHIGH.DLL", patched(fixture::peFile(pe), 0x3E, 0x0001), "PE",
         "<32-bit application> [(VerInfo) --> Toolbox]", "3.10.0.103"},
        // Without "@" the probe calls the file a DOS program, but the version services
        // still follow e_lfanew to the NE header and its version.
        {"NERELOC.EXE", patched(fixture::neFile(neWithVersion(v)), 0x18, 0x41), "MZ",
         "<DOS application> [(VerInfo) --> Toolbox]", "3.10.0.103"},
        // A 32-bit loader follows e_lfanew whatever e_lfarlc says: the version stays.
        {"PERELOC.EXE", patched(fixture::peFile(pe), 0x18, 0x41), "MZ",
         "<DOS application> [(VerInfo) --> Toolbox]", "3.10.0.103"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests reuse DOS paths such as C:\NE.DLL for different contents. Clearing the cache makes
        // the version come from the file just written.
        clearVersionCache();
        const QString path = put(QString::fromLatin1(c.name), c.bytes);
        const ExeProbe p = probe(path);
        EXPECT_EQ(p.kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(p.description, QString::fromLatin1(c.description));
        EXPECT_EQ(fileVersionText(path), QString::fromLatin1(c.version));
    }
}

// The 16-bit placeholder modules of a Wine prefix: 0 at 0x18, the NE header at 0x60
// behind the DOS header, and a version resource. The probe lists them as DOS programs,
// with the description suffix and the version of the module behind the header.
TEST_F(ExeProbeTest, PlaceholderModulesAreDosProgramsWithTheirVersion) {
    const FakeProcesses none({});
    setGermanLanguage(false);
    fixture::VersionInfo v = describedAs("Wine mouse driver");
    v.fileVersionMS = (1u << 16) | 0;
    v.fileVersionLS = 0;
    v.fileType = 3;    // driver
    v.fileSubtype = 5; // mouse driver
    // Module name and description are replaced below; what is kept from the helper is the version
    // resource.
    fixture::NeSpec spec = neWithVersion(v);
    spec.moduleName = "MOUSE";
    spec.description = "Wine mouse driver";
    spec.headerOffset = 0x60;
    spec.relocationTableOffset = 0;
    const Bytes placeholder = fixture::neFile(spec);
    // Checks that the builder put both values where the headers are read. Without this, a change
    // in the builder could let the test pass on a file of another layout.
    ASSERT_EQ(placeholder.data[0x18], 0);
    ASSERT_EQ(placeholder.data[0x3C], 0x60);

    const QString path = put("MOUSE.DRV", placeholder);
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        setGermanLanguage(german);
        clearVersionCache();
        const ExeProbe p = probe(path);
        EXPECT_EQ(p.kind, "MZ");
        EXPECT_EQ(p.marker, "  ");
        EXPECT_EQ(p.moduleName, "--");
        // The NE header's own description has the same words but is not used for a DOS program.
        // The words before the bracket come from the kind, those inside it from the version
        // resource.
        EXPECT_EQ(p.description,
                  QString::fromUtf8(german ? "<DOS-Applikation> [(VerInfo) --> Wine mouse driver]"
                                           : "<DOS application> [(VerInfo) --> Wine mouse driver]"));
        EXPECT_EQ(fileVersionText(path), "1.0.0.0");
    }
    // With "@" at 0x18 the same file is the NE module it holds.
    spec.relocationTableOffset = 0x40;
    // From here on the variable hides the helper function of the same name. The loop has left the
    // language at German, which does not matter: these texts come from the file.
    const ExeProbe ne = probe(put("MOUSE40.DRV", fixture::neFile(spec)));
    EXPECT_EQ(ne.kind, "NE");
    EXPECT_EQ(ne.moduleName, "MOUSE");
    EXPECT_EQ(ne.description, "Wine mouse driver [(VerInfo) --> Wine mouse driver]");
}

TEST_F(ExeProbeTest, VersionBlockIsReadOnlyUpTo50000Bytes) {
    // The translation follows the string tables, so it lies inside the first 50000 bytes
    // of the smaller block and outside them in the larger one.
    auto padded = [](size_t padding) {
        fixture::VersionInfo v = describedAs("Foo");
        v.tables[0].strings.push_back({"Comments", std::string(padding, 'c')});
        return fixture::neFile(neWithVersion(v));
    };
    setGermanLanguage(false);
    EXPECT_EQ(probe(put("FITS.DLL", padded(45000))).description, "Toolbox library [(VerInfo) --> Foo]");
    EXPECT_EQ(probe(put("BIG.DLL", padded(55000))).description, "Toolbox library");
}

TEST_F(ExeProbeTest, FilesThatCannotBeOpenedAreOfNoKnownKind) {
    const QString fifo = prefix.driveC() + "/PIPE.DLL";
    // Nothing ever writes to this pipe, so opening it for reading in the ordinary way would hang
    // the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString locked = put("LOCKED.DLL", fixture::neFile(neWithVersion(describedAs("Foo"))));
    const bool root = geteuid() == 0;
    if (!root) {
        // Taken away only after put has written the file. chmod needs the host path, while the
        // probe gets the DOS path.
        ASSERT_EQ(chmod(QFile::encodeName(prefix.driveC() + "/LOCKED.DLL").constData(), 0), 0);
    }

    for (bool german : {true, false}) {
        setGermanLanguage(german);
        // C:\GONE.DLL is never created. The pipe, the missing file and the locked file all give
        // the same answer, the one an empty file gets.
        for (const QString& path : {QString("C:\\PIPE.DLL"), QString("C:\\GONE.DLL"), locked}) {
            if (path == locked && root) continue; // permissions do not stop reads for root
            SCOPED_TRACE(path.toStdString() + (german ? " German" : " English"));
            const ExeProbe p = probe(path);
            EXPECT_EQ(p.kind, "  ");
            EXPECT_EQ(p.marker, "  ");
            EXPECT_EQ(p.moduleName, german ? "<Kein Modul>" : "<no module>");
            EXPECT_EQ(p.description, german ? "<Keine Beschreibung>" : "<no description>");
        }
    }
}

TEST_F(ExeProbeTest, LanguageIsThatOfTheMomentOfTheProbe) {
    const QString path = put("DOS.EXE", fixture::dosFile());
    setGermanLanguage(true);
    // Kept across the language switch and compared afterwards: the result holds finished text and
    // does not look it up again when read.
    const ExeProbe before = probe(path);
    setGermanLanguage(false);
    EXPECT_EQ(before.description, "<DOS-Applikation>");
    EXPECT_EQ(probe(path).description, "<DOS application>");
}

// The NUL is added as a QChar because one inside a literal would end the string there. With two
// NULs in the text the first decides, so "ab", NUL, "c", NUL gives "ab".
TEST(StripAtNulInPlace, CutsBeforeTheFirstNul) {
    struct Case {
        QString text, expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {QString("ab") + QChar(0) + "c" + QChar(0), "ab"},
        {QString(QChar(0)), ""},
    };
    // A copy for each round, since the function changes its argument and the case table should
    // stay as written.
    for (Case c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        stripAtNulInPlace(c.text);
        EXPECT_EQ(c.text, c.expected);
    }
}

} // namespace
