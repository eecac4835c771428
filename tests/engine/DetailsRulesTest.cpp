// The details window's rules without a window: the version test that comes before every
// kind test, the unload and run rules, the value fields made from a list line, and kind
// tests on files that are short, damaged or gone.
#include "details/DetailsRules.h"

#include "common/Language.h"
#include "platform/Drives.h"
#include "platform/Modules.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/TestPrefix.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the three texts that the rules below judge by. The other members of DetailsFields, such
// as size and dateTime, keep their defaults, so a rule that comes to read one of them needs its
// own setup.
DetailsFields fields(const QString& module, const QString& version, const QString& description) {
    DetailsFields f;
    f.module = module;
    f.version = version;
    f.description = description;
    return f;
}

// GoogleTest makes a new object of this class for each TEST_F, so each test starts with an empty
// folder of its own. QTemporaryDir removes the folder and its files when the object goes.
class DetailsRulesFiles : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Returns the path even when writing fails, because the ASSERT macros can't be used in a
    // function that returns a value. A failed write is reported here and the test goes on. Writing
    // the same name twice in one test would replace the first file.
    QString write(const QString& name, const fixture::Bytes& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(fixture::writeFile(path.toStdString(), bytes));
        return path;
    }
};

} // namespace

TEST(DetailsRules, LeadingNumberReadsAsValDoes) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"3.10.0.0", 3.1}, {"--", 0},   {"", 0},       {"<no version>", 0}, {" 4.0", 4.0},
        {"0.0.0.1", 0},    {".5", 0.5}, {"12abc", 12}, {"1..2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(c.text)), c.value);
    }
    // A version resource of 0.0.0.1 still is a version.
    EXPECT_TRUE(hasVersion("0.0.0.1"));
    EXPECT_FALSE(hasVersion("--"));
    EXPECT_FALSE(hasVersion("0"));
}

// There are two ways to the button. Without a process, the module text must say loaded, in either
// language, and the version must be a real one: "USER <loaded>" with "--" fails. With
// loadedByProcess set, the button shows even for "<?>" or "<no version>".
TEST(DetailsRules, UnloadShowsOnlyForALoadedModule) {
    const struct {
        const char* module;
        const char* version;
        bool loadedByProcess;
        bool shown;
    } cases[] = {
        {"USER <loaded>", "3.10.0.0", false, true},
        {"USER <not loaded>", "3.10.0.0", false, false},
        {"USER <nicht geladen>", "3.10.0.0", false, false},
        {"<no module>", "--", false, false},
        {"<Kein Modul>", "3.1", false, false},
        {"<?>", "1.0", false, false},
        {"USER <loaded>", "--", false, false},
        {"USER <geladen>", "<no version>", true, true},
        // A 32-bit file that a process has loaded keeps its "<?>" and offers Unload.
        {"<?>", "1.0", true, true},
        {"<?> <loaded>", "<no version>", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + (c.loadedByProcess ? " loaded by a process" : ""));
        EXPECT_EQ(unloadButtonShown(fields(c.module, c.version, "x"), c.loadedByProcess), c.shown);
    }
}

// Two things decide here: the extension, where .SCR adds settings to run and .DLL gets neither,
// and the state of the module. The English and the German text for a 32-bit application both lift
// the ban on loaded modules, and the test sets no language for that.
TEST(DetailsRules, RunRule) {
    const struct {
        const char* path;
        const char* module;
        const char* description;
        bool run, settings;
    } cases[] = {
        {"C:\\WINDOWS\\STARS.SCR", "STARS <not loaded>", "Stars", true, true},
        {"C:\\WINDOWS\\TOOL.EXE", "TOOL <not loaded>", "Tool", true, false},
        // A loaded 16-bit program is not offered for starting.
        {"C:\\WINDOWS\\TOOL.EXE", "TOOL <loaded>", "Tool", false, false},
        // A 32-bit program is, even while it runs.
        {"C:\\APPS\\BIG.EXE", "BIG <loaded>", "<32-bit application>", true, false},
        {"C:\\APPS\\SAVER.SCR", "<no module>", "<32-Bit-Applikation>", true, true},
        {"C:\\WINDOWS\\USER.DLL", "USER <not loaded>", "User", false, false},
        // Host names keep their own case.
        {"C:\\apps\\tool.exe", "TOOL <not loaded>", "Tool", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.module);
        DetailsButtons b;
        applyRunRule(c.path, fields(c.module, "1.0", c.description), b);
        EXPECT_EQ(b.run, c.run);
        EXPECT_EQ(b.settings, c.settings);
        // One that a process has loaded is running already.
        DetailsButtons loaded;
        // Both flags start as true, so the check below passes only if applyRunRule clears them.
        // With the default values, a rule that returned early without touching them could go
        // unnoticed.
        loaded.run = loaded.settings = true;
        applyRunRule(c.path, fields(c.module, "1.0", c.description), loaded, true);
        EXPECT_FALSE(loaded.run || loaded.settings);
    }
}

// Follows a list line through detailsRequestFor and detailsButtons, with a made-up process tree in
// place of the system's. The files have to exist and the processes have to be added before the
// module snapshot is taken.
TEST(DetailsRules, AThirtyTwoBitFileThatAProcessLoadedOffersUnloadNotRun) {
    // The expected "SAMPLE <not loaded>" is the English wording, so the language must not depend
    // on a test that ran earlier.
    setGermanLanguage(false);
    const fixture::TestPrefix prefix;
    const fixture::ProcTree proc;
    setProcRoot(proc.root());
    const QString running = prefix.writeC("APPS/RUNNING.EXE", fixture::peFile({}));
    const QString idle = prefix.writeC("APPS/IDLE.EXE", fixture::peFile({}));
    const QString library = prefix.writeC("APPS/SHARED.DLL", fixture::peFile({}));
    const QString old = prefix.writeC("APPS/OLD.EXE", fixture::neFile({}));
    // Process 700 runs RUNNING.EXE and also maps SHARED.DLL, so one process covers both the
    // program and the library case. IDLE.EXE belongs to no process.
    proc.addProcess(700, running, {library});
    proc.addProcess(701, old, {});
    // The snapshot is kept between calls. Without this, a snapshot taken earlier could hide the
    // processes just added; the same holds after process 702 is added below.
    invalidateModuleSnapshot();
    // This is a PE file that a process runs, just like RUNNING.EXE. Its case differs in the
    // description "<OS/2 application>", and that alone keeps loadedByProcess false.
    const QString os2 = prefix.writeC("APPS/OS2.EXE", fixture::peFile({}));
    proc.addProcess(702, os2, {});
    invalidateModuleSnapshot();
    const struct {
        const char* what;
        QString path;
        const char* module;
        const char* marker;
        const char* description;
        const char* field;
        bool loaded, unload, run;
    } cases[] = {
        {"a running 32-bit program", running, "<?>", "  ", "<32-bit application>", "<?>", true, true, false},
        {"in German", running, "<?>", "  ", "<32-Bit-Applikation>", "<?>", true, true, false},
        {"a 32-bit library a process maps", library, "<?>", "  ", "<32-bit application>", "<?>", true, true,
         false},
        {"a 32-bit program nobody runs", idle, "<?>", "  ", "<32-bit application>", "<?>", false, false,
         true},
        // Only a 32-bit file is asked for by its file.
        {"another file whose module cannot be told", os2, "<?>", "  ", "<OS/2 application>", "<?>", false,
         false, false},
        // A 16-bit module keeps the rule of its name and marker, whatever maps its file.
        {"a 16-bit program", old, "SAMPLE", "o", "Sample", "SAMPLE <not loaded>", false, false, true},
    };
    // Traced for RUNNING.EXE: the blank marker leaves "<?>" as it is, the process tree sets
    // loadedByProcess, and so Unload is offered and Run is not. IDLE.EXE has the same texts but no
    // process, so both answers turn round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileFacts facts;
        facts.path = dosPathOf(c.path);
        facts.hostPath = c.path;
        facts.moduleName = c.module;
        facts.marker = QString::fromLatin1(c.marker);
        // With no version in any case, an Unload button here can come only from loadedByProcess,
        // not from the version and marker.
        facts.version = QStringLiteral("<no version>");
        facts.description = QString::fromUtf8(c.description);
        const std::optional<DetailsRequest> rq = detailsRequestFor(facts, false, false);
        // The request is dereferenced from here on, so an empty one has to end the test.
        ASSERT_TRUE(rq);
        EXPECT_EQ(rq->fields.module, c.field);
        EXPECT_EQ(rq->loadedByProcess, c.loaded);
        const DetailsButtons b = detailsButtons(rq->path, rq->fields, 0, rq->loadedByProcess);
        EXPECT_EQ(b.unload, c.unload);
        EXPECT_EQ(b.run, c.run && QString(c.path).endsWith(".EXE"));
    }
    // The process root and the snapshot outlive this test. Both are reset so that later tests
    // don't see the fixture's processes.
    setProcRoot(QString());
    invalidateModuleSnapshot();
}

// The marker decides the suffix of the module field: the cross gives "<loaded>", "o" gives "<not
// loaded>" and blanks give the bare name. The second argument marks the loaded-modules view, where
// the marker is a count such as "003".
TEST(DetailsRules, FieldsFromALine) {
    setGermanLanguage(false);
    FileFacts facts;
    facts.marker = QString::fromUtf8("×");
    facts.moduleName = "ALPHA";
    facts.version = "3.10.0.0";
    facts.description = "Alpha library [(VerInfo) --> Alpha]";
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
    DetailsFields f = detailsFieldsFor(facts, false, when, 1234567);
    EXPECT_EQ(f.module, "ALPHA <loaded>");
    // The bracketed part about the version resource is cut off, but the space before it stays, so
    // the expected text ends in a blank.
    EXPECT_EQ(f.description, "Alpha library ");
    // For size and date just the fixed parts are compared, which leaves the grouping of digits and
    // the date format open.
    EXPECT_TRUE(f.size.endsWith(" Bytes"));
    EXPECT_TRUE(f.dateTime.contains(", "));
    facts.marker = "o";
    EXPECT_EQ(detailsFieldsFor(facts, false, when, 1).module, "ALPHA <not loaded>");
    facts.marker = "  ";
    EXPECT_EQ(detailsFieldsFor(facts, false, when, 1).module, "ALPHA");
    // Every module of the loaded-modules view is loaded, whatever its usage count.
    facts.marker = "003";
    EXPECT_EQ(detailsFieldsFor(facts, true, when, 1).module, "ALPHA <loaded>");
    setGermanLanguage(true);
    EXPECT_EQ(detailsFieldsFor(facts, true, when, 1).module, "ALPHA <geladen>");
    // The language is shared by all tests in the program, so it goes back to English.
    setGermanLanguage(false);
}

TEST_F(DetailsRulesFiles, AVersionComesBeforeEveryKindTest) {
    const QString bitmap = write("LOGO.DLL", fixture::bitmapFile(4, 4, 8));
    const QString metafile = write("CHART.DLL", fixture::placeableMetafile(0, 0, 10, 10, 1440));
    const QString text = write("NOTE.DLL", fixture::Bytes().text("plain text"));
    // The two field sets differ in the version alone, so each pair of checks below shows that the
    // version made the difference. The files are all named .DLL, which means their content and not
    // their extension makes them a bitmap, metafile or text.
    const DetailsFields versioned = fields("<no module>", "3.10.0.0", "WAVE something");
    const DetailsFields plain = fields("<no module>", "--", "WAVE something");
    EXPECT_FALSE(isBitmapFile(bitmap, versioned));
    EXPECT_TRUE(isBitmapFile(bitmap, plain));
    EXPECT_FALSE(isPlaceableMetafile(metafile, versioned));
    EXPECT_TRUE(isPlaceableMetafile(metafile, plain));
    EXPECT_FALSE(isTextFile(text, versioned));
    EXPECT_TRUE(isTextFile(text, plain));
    // isWaveFile gets no path and judges by the description. It also needs its second argument:
    // the same fields pass with 1 and fail with 0.
    EXPECT_FALSE(isWaveFile(versioned, 1));
    EXPECT_TRUE(isWaveFile(plain, 1));
    EXPECT_FALSE(isWaveFile(plain, 0));
}

TEST_F(DetailsRulesFiles, OnlyTheFortyByteInfoHeaderIsABitmap) {
    // The core header, the OS/2 2.x headers and the later, longer info headers all hold
    // well-formed pictures, but the bitmap button is for the 40-byte header alone.
    const DetailsFields plain = fields("<no module>", "--", "x");
    const struct {
        uint32_t headerSize;
        bool bitmap;
    } cases[] = {{12, false}, {16, false}, {40, true}, {64, false}, {108, false}, {124, false}};
    // The size goes into the file name, so each case has its own file. The answer is checked
    // twice, from isBitmapFile and from the button that detailsButtons derives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headerSize);
        const QString path =
            write(QStringLiteral("H%1.BMP").arg(c.headerSize), fixture::bitmapFile(4, 4, 8, 0, c.headerSize));
        EXPECT_EQ(isBitmapFile(path, plain), c.bitmap);
        EXPECT_EQ(detailsButtons(path, plain, 1).bitmap, c.bitmap);
    }
}

TEST_F(DetailsRulesFiles, DamagedShortAndMissingFilesAreNoKind) {
    const DetailsFields plain = fields("<no module>", "--", "x");
    const fixture::Bytes good = fixture::bitmapFile(4, 4, 8);
    EXPECT_TRUE(isBitmapFile(write("GOOD.BMP", good), plain));
    // Each field the test reads, one at a time.
    EXPECT_FALSE(isBitmapFile(write("TYPE.BMP", fixture::Bytes(good).putText(0, "BX")), plain));
    // putU32le changes the object it is called on, so each case patches a fresh copy of the good
    // bytes. Offsets count from the start of the file: the info header begins at 14, its width is
    // at 18, its height at 22 and its planes at 26.
    EXPECT_FALSE(isBitmapFile(write("SIZE.BMP", fixture::Bytes(good).putU32le(14, 12)), plain));
    EXPECT_FALSE(isBitmapFile(write("WIDE.BMP", fixture::Bytes(good).putU32le(18, 0)), plain));
    // 0xFFFFFFFC is -4 as a signed height, the form of a top-down bitmap. The test takes it for no
    // bitmap.
    EXPECT_FALSE(isBitmapFile(write("HIGH.BMP", fixture::Bytes(good).putU32le(22, 0xFFFFFFFC)), plain));
    EXPECT_FALSE(isBitmapFile(write("PLANES.BMP", fixture::Bytes(good).putU16le(26, 2)), plain));
    // Cut inside the 34 bytes the test reads.
    EXPECT_FALSE(isBitmapFile(write("SHORT.BMP", good.truncated(33)), plain));
    // 34 bytes are the 14-byte file header and the first 20 bytes of the info header, up to the
    // end of the compression field. No colour table or pixels are needed to pass.
    EXPECT_TRUE(isBitmapFile(write("EXACT.BMP", good.truncated(34)), plain));
    const fixture::Bytes wmf = fixture::placeableMetafile(0, 0, 10, 10, 1440);
    // One less than the placeable key 0x9AC6CDD7, so a near match is refused too.
    EXPECT_FALSE(isPlaceableMetafile(write("KEY.WMF", fixture::Bytes(wmf).putU32le(0, 0x9AC6CDD6)), plain));
    EXPECT_FALSE(isPlaceableMetafile(write("SHORT.WMF", wmf.truncated(3)), plain));
    // The test reads the header up to its units per inch, not its reserved and checksum words.
    EXPECT_FALSE(isPlaceableMetafile(write("CUTINCH.WMF", wmf.truncated(15)), plain));
    // The key takes 4 bytes, the handle 2, the box 8 and the units per inch 2, which makes 16. The
    // cut at 15 above splits the last of these.
    EXPECT_TRUE(isPlaceableMetafile(write("EXACT.WMF", wmf.truncated(16)), plain));

    const QString gone = dir.filePath("GONE.TXT");
    EXPECT_FALSE(isTextFile(gone, plain));
    EXPECT_FALSE(isBitmapFile(gone, plain));
    EXPECT_FALSE(isPlaceableMetafile(gone, plain));
    // The version "--" rules nothing out here, so the missing file itself must keep these buttons
    // off.
    const DetailsButtons b = detailsButtons(gone, plain, 1);
    EXPECT_FALSE(b.text || b.html || b.bitmap || b.metafile);
}
