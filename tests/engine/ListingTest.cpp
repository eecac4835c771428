// The listing engine in both modes and both languages, over fixture directories.
#include "listing/Listing.h"
#include "common/Language.h"
#include "common/NumberFormat.h"
#include "listing/ExportText.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#if __has_include("tests/fixtures/ProcTree.h")
#include "tests/fixtures/ProcTree.h"
#define HAVE_PROC_TREE 1
#endif
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The language is one flag for the whole process. The guard copies it when constructed and puts it
// back in its destructor, which also runs when an ASSERT leaves a test early, so the tests may
// switch languages without undoing it themselves.
struct LanguageGuard {
    bool saved = germanLanguage();
    ~LanguageGuard() { setGermanLanguage(saved); }
};

fixture::Bytes neWithVersion() {
    fixture::NeSpec s;
    s.moduleName = "TOOLBOX";
    s.description = "Toolbox library";
    fixture::VersionInfo v;
    v.fileVersionMS = (3u << 16) | 10;
    v.fileVersionLS = 103;
    v.tables.push_back({"040904E4", {{"FileDescription", "Toolbox"}}});
    v.translations.push_back({0x0409, 0x04E4});
    s.version = v;
    return fixture::neFile(s);
}

QStringList columns(const QString& line) {
    return line.split('\t');
}

class ListingTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    LanguageGuard language;

    // Expected sizes come from the disk, so the tests stay right when a builder changes the length
    // of its files.
    qint64 sizeOf(const QString& hostPath) { return QFileInfo(hostPath).size(); }

    // A run over `files` empty DLLs in C:\WINDOWS on the calling thread alone, each turn
    // it gives for events counted in turns.
    ListingRequest manyFilesRequest(int files, int& turns) {
        // Zero padding to four digits gives f0000.dll, f0001.dll and so on, so alphabetical order
        // is also numerical order for the counts used here.
        for (int i = 0; i < files; ++i)
            prefix.writeC(QString("WINDOWS/f%1.dll").arg(i, 4, 10, QChar('0')), QByteArray());
        ListingRequest rq;
        rq.directory = "C:\\WINDOWS";
        rq.threads = 1;
        // The counter is captured by reference and belongs to the caller, so it has to outlive the
        // request and every run made with it.
        rq.processEvents = [&turns] { ++turns; };
        rq.showProgress = [] {};
        return rq;
    }
};

TEST_F(ListingTest, DirectoryModeBuildsHeaderLinesSummaryAndLocation) {
    const QString a = prefix.writeC("WINDOWS/SYSTEM/alpha.dll", neWithVersion());
    const QString b = prefix.writeC("WINDOWS/SYSTEM/Beta.DLL", fixture::dosFile());
    const QString c = prefix.writeC("WINDOWS/SYSTEM/gamma.dll", fixture::peFile({}));
    prefix.writeC("WINDOWS/SYSTEM/other.exe", fixture::dosFile());
    const qint64 total = sizeOf(a) + sizeOf(b) + sizeOf(c);

    struct Case {
        bool german;
        const char* header;
        const char* summary;
        const char* dosDescription;
    } cases[] = {
        {true, "\t\t|Dateigröße|\t|Dateiname|\t|Version|\t|Modulname|\t|Beschreibung|",
         "3 [*.DLL]-Dateien  (", "<DOS-Applikation>"},
        {false, "\t\t|File Size|\t|File Name|\t|Version|\t|Module Name|\t|Description|", "3 [*.DLL]-Files  (",
         "<DOS application>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.german ? "German" : "English");
        setGermanLanguage(k.german);
        ListingEngine engine;
        ListingRequest rq;
        rq.directory = "C:\\WINDOWS\\SYSTEM";
        rq.pattern = "*.dll";
        const ListingResult r = engine.run(rq);
        // The header line comes first, so file number n stands at lines[n] and three files make
        // four lines. The ASSERT protects the indexing below.
        ASSERT_EQ(r.lines.size(), 4);
        EXPECT_EQ(r.lines[0], QString::fromUtf8(k.header));
        EXPECT_EQ(r.locationLine, " C:\\WINDOWS\\SYSTEM\\*.DLL");
        EXPECT_EQ(r.totalBytes, uint32_t(total));

        const QStringList first = columns(r.lines[1]);
        ASSERT_EQ(first.size(), 7);
        EXPECT_EQ(first[0], "    1");
        EXPECT_EQ(first[1], "o");
        EXPECT_EQ(first[2], sizeText(uint64_t(sizeOf(a)), false));
        EXPECT_EQ(first[3], "ALPHA.DLL");
        EXPECT_EQ(first[4], "3.10.0.103");
        EXPECT_EQ(first[5], "TOOLBOX");
        // An NE file with both texts shows its own description first and the FileDescription of
        // the version resource after it in brackets.
        EXPECT_EQ(first[6], "Toolbox library [(VerInfo) --> Toolbox]");

        const QStringList second = columns(r.lines[2]);
        EXPECT_EQ(second[0], "    2");
        EXPECT_EQ(second[1], "  ");
        EXPECT_EQ(second[3], "BETA.DLL");
        EXPECT_EQ(second[4], "--");
        EXPECT_EQ(second[5], "--");
        EXPECT_EQ(second[6], QString::fromUtf8(k.dosDescription));

        const QStringList third = columns(r.lines[3]);
        EXPECT_EQ(third[3], "GAMMA.DLL");
        // The PE file was built from an empty spec, so it has neither a module name nor a version.
        // The placeholder for the name is the same in both languages, the one for the version is
        // translated.
        EXPECT_EQ(third[5], "<?>");
        EXPECT_EQ(third[4], k.german ? "<Version fehlt>" : "<no version>");

        const QString expectedSummary =
            QString::fromUtf8(k.summary) + formatGrouped(uint64_t(total), false) + " Bytes)";
        EXPECT_EQ(r.summary(), expectedSummary);
        // The result holds both summaries; summary() has to pick the one of the current language.
        EXPECT_EQ(k.german ? r.summaryGerman : r.summaryEnglish, expectedSummary);
        EXPECT_FALSE(r.nothingFound);
        ASSERT_EQ(r.facts.size(), 3u);
        // The path keeps the spelling on disk, although the name column shows ALPHA.DLL.
        EXPECT_EQ(r.facts[0].path, "C:\\WINDOWS\\SYSTEM\\alpha.dll");
        EXPECT_EQ(r.facts[0].hostPath, a);
        EXPECT_EQ(r.facts[0].kind, "NE");
    }
}

// The version column asks the version reader for NE, PE and LE files (virtual device
// drivers among them) and shows "--" for every other kind, whatever resource it holds.
TEST_F(ListingTest, TheVersionColumnReadsNePeAndLeFiles) {
    fixture::VersionInfo v;
    v.fileVersionMS = (4u << 16) | 3;
    v.fileVersionLS = (2u << 16) | 1;
    fixture::NeSpec ne;
    ne.version = v;
    fixture::PeSpec pe;
    pe.versions = {{0x0409, v}};
    // The copy keeps the version resource and changes only the signature, so the expected "--"
    // must come from the file's kind and not from a missing version. D.VXD is the counterpart: a
    // kind whose version is read, built without one, shows "<no version>".
    fixture::PeSpec lx = pe;
    lx.newSignature = "LX";
    fixture::LeSpec le;
    le.version = v;
    fixture::NeSpec behindDos = ne; // 0 at 0x18: a DOS program to the probe
    behindDos.relocationTableOffset = 0;
    const struct {
        const char* name;
        fixture::Bytes file;
        const char* kind;
        const char* version;
    } cases[] = {
        {"A.DRV", fixture::neFile(ne), "NE", "4.3.2.1"}, {"B.DLL", fixture::peFile(pe), "PE", "4.3.2.1"},
        {"C.386", fixture::leFile(le), "LE", "4.3.2.1"}, {"D.VXD", fixture::leFile({}), "LE", "<no version>"},
        {"E.DLL", fixture::peFile(lx), "LX", "--"},      {"F.DRV", fixture::neFile(behindDos), "MZ", "--"},
        {"G.EXE", fixture::dosFile(), "MZ", "--"},
    };
    for (const auto& c : cases)
        prefix.writeC(QString("WINDOWS/KINDS/") + c.name, c.file);
    setGermanLanguage(false);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS\\KINDS";
    rq.pattern = "*.*";
    const ListingResult r = engine.run(rq);
    // The comparison below goes by index. It works because the list is alphabetical and the names
    // run from A to G in the order of the table; a new row has to keep that order.
    ASSERT_EQ(r.facts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(r.facts[i].name, cases[i].name);
        EXPECT_EQ(r.facts[i].kind, cases[i].kind);
        EXPECT_EQ(r.facts[i].version, cases[i].version);
    }
}

// The rows with a message expect no match, the others exactly one file and therefore the singular
// "Datei" or "File". The directory is given with a trailing backslash here, unlike in the other
// tests, and must be accepted that way too.
TEST_F(ListingTest, OneFileHasNoPluralAndNoneGivesTheMessage) {
    prefix.writeC("WINDOWS/SYSTEM/only.dll", fixture::dosFile());
    struct Case {
        bool german;
        const char* pattern;
        const char* summaryStart;
        const char* message;
    } cases[] = {
        {true, "*.dll", "1 [*.DLL]-Datei  (", ""},
        {false, "*.dll", "1 [*.DLL]-File  (", ""},
        {true, "*.drv", "", "Keine '*.DRV'-Datei gefunden."},
        {false, "*.drv", "", "No '*.DRV'-file found."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pattern);
        setGermanLanguage(k.german);
        ListingEngine engine;
        ListingRequest rq;
        rq.directory = "C:\\WINDOWS\\SYSTEM\\";
        rq.pattern = k.pattern;
        const ListingResult r = engine.run(rq);
        // An empty message marks a row whose file is found. When nothing is found the list stays
        // wholly empty, without even the header line; otherwise it has the header and one file.
        if (*k.message) {
            EXPECT_TRUE(r.nothingFound);
            EXPECT_TRUE(r.lines.isEmpty());
            EXPECT_EQ(r.notFoundMessage, QString::fromUtf8(k.message));
        } else {
            EXPECT_FALSE(r.nothingFound);
            EXPECT_EQ(r.lines.size(), 2);
            EXPECT_TRUE(r.summary().startsWith(QString::fromUtf8(k.summaryStart)))
                << r.summary().toStdString();
        }
    }
}

// The order must run across both patterns and not one pattern after the other: A.DLL comes first
// although *.EXE is named first. d.txt matches neither pattern and has to be absent, while the
// location line shows the list of patterns as a whole.
TEST_F(ListingTest, PatternListGivesOneAlphabeticalRun) {
    for (const char* name : {"b.exe", "a.dll", "C.EXE", "d.txt"})
        prefix.writeC(QString("WINDOWS/") + name, fixture::dosFile());
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS";
    rq.pattern = "*.EXE; *.DLL";
    const ListingResult r = engine.run(rq);
    QStringList names;
    for (const FileFacts& f : r.facts)
        names << f.name;
    EXPECT_EQ(names, QStringList({"A.DLL", "B.EXE", "C.EXE"}));
    EXPECT_EQ(r.locationLine, " C:\\WINDOWS\\*.EXE; *.DLL");
}

// Names and descriptions are treated differently. In the file name and the module name a control
// character becomes "?", so "tab\tand\nline.dll" shows as TAB?AND?LINE.DLL. In the description
// each one becomes a space, so the CR LF after "stays," leaves two spaces.
TEST_F(ListingTest, ControlCharactersCannotSplitALineOrAColumn) {
    fixture::NeSpec s;
    s.moduleName = "MOD\tX";
    s.description = "Tab\tstays,\r\nbreaks do not";
    const QString host = prefix.writeC("WINDOWS/tab\tand\nline.dll", fixture::neFile(s));
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS";
    // Without a linked client the export text is a short prompt with no line breaks, and the count
    // of CR LF at the end would have nothing to count.
    rq.ddeLinked = true;
    const ListingResult r = engine.run(rq);
    ASSERT_EQ(r.facts.size(), 1u);
    EXPECT_EQ(r.facts[0].name, "TAB?AND?LINE.DLL");
    EXPECT_EQ(r.facts[0].moduleName, "MOD?X");
    EXPECT_EQ(r.facts[0].description, "Tab stays,  breaks do not");
    // The path still names the file, and the line keeps its seven columns up to the
    // description, which is the rest of the line.
    EXPECT_EQ(r.facts[0].hostPath, host);
    EXPECT_EQ(r.lines[1].section('\t', 0, 5).split('\t').size(), 6);
    EXPECT_EQ(r.lines[1].section('\t', 3, 3), "TAB?AND?LINE.DLL");
    EXPECT_EQ(r.lines[1].section('\t', 5, 5), "MOD?X");
    EXPECT_EQ(r.exportText.count("\r\n"), 4); // location, empty line, header, one file
}

// In sorted order the files are ONE, THREE, TWO, so the one that disappears would have been number
// 3. The others keep the numbers 1 and 2 from their place in that order, and the entry count
// covers only the files that could still be read.
TEST_F(ListingTest, VanishedFileLeavesAGapInTheNumbers) {
    prefix.writeC("WINDOWS/one.dll", fixture::dosFile());
    const QString two = prefix.writeC("WINDOWS/two.dll", fixture::dosFile());
    prefix.writeC("WINDOWS/three.dll", fixture::dosFile());
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS";
    // The names are read before the first pause; the file goes away during it.
    bool removed = false;
    rq.processEvents = [&] {
        // The flag stops further attempts once the file is gone. If the removal fails it stays
        // false and the next pause tries again; the ASSERT after the run catches the case that it
        // never worked.
        if (!removed) removed = QFile::remove(two);
    };
    const ListingResult r = engine.run(rq);
    ASSERT_TRUE(removed);
    ASSERT_EQ(r.facts.size(), 2u);
    EXPECT_EQ(r.facts[0].name, "ONE.DLL");
    EXPECT_EQ(r.facts[0].number, 1);
    EXPECT_EQ(r.facts[1].name, "THREE.DLL");
    EXPECT_EQ(r.facts[1].number, 2); // "three" sorts before "two"
    EXPECT_EQ(r.entryCount(), 2);
}

TEST_F(ListingTest, ProgressIsShownForMoreThanOneEntry) {
    for (const char* name : {"a.dll", "b.dll", "c.dll"})
        prefix.writeC(QString("WINDOWS/") + name, fixture::dosFile());
    setGermanLanguage(false);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS";
    int shown = 0, closed = 0;
    std::vector<std::tuple<int, int, QString>> steps;
    rq.showProgress = [&] { ++shown; };
    rq.closeProgress = [&] { ++closed; };
    rq.progress = [&](int i, int count, const QString& text) { steps.emplace_back(i, count, text); };
    engine.run(rq);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(steps.size(), 3u);
    // The index passed to the callback counts from 0, but the text counts from 1: index 0 of 3
    // reads "1 [*.DLL]-Files". The plural stays even at 1, because the text names a position in a
    // run of several files.
    EXPECT_EQ(steps[0], std::make_tuple(0, 3, QString("1 [*.DLL]-Files")));
    EXPECT_EQ(steps[2], std::make_tuple(2, 3, QString("3 [*.DLL]-Files")));

    // A single entry shows no progress window.
    QFile::remove(prefix.driveC() + "/WINDOWS/b.dll");
    QFile::remove(prefix.driveC() + "/WINDOWS/c.dll");
    // The callback still counts into this variable, so it has to go back to 0 before the second
    // run with the same request.
    shown = 0;
    engine.run(rq);
    EXPECT_EQ(shown, 0);
}

TEST_F(ListingTest, EventsGoThroughWhileALargeFolderIsRead) {
    // Reading and sorting a folder of thousands of names is the longest stretch before the
    // first line: the run lets events through during it as well, not only after it.
    constexpr int files = 3000;
    // The value -1 means that no line has been reported yet. Zero would not do as a mark, since it
    // is a possible count and the very failure this test looks for.
    int turns = 0, turnsBeforeFirstLine = -1;
    ListingRequest rq = manyFilesRequest(files, turns);
    ListingEngine engine;
    // Called for each line, but only the first call stores the counter, which by then holds the
    // turns given while the folder was read and sorted. For 3000 files the check below asks for at
    // least 3000 / 500 = 6.
    rq.progress = [&](int, int, const QString&) {
        if (turnsBeforeFirstLine < 0) turnsBeforeFirstLine = turns;
    };
    const ListingResult r = engine.run(rq);
    EXPECT_EQ(r.entryCount(), files);
    // At least one turn for every few hundred names read.
    EXPECT_GE(turnsBeforeFirstLine, files / 500);
}

TEST_F(ListingTest, EventsGoThroughWhileTheRunFreesItsEntries) {
    // After the last line the run still holds an entry for every file it read; freeing
    // thousands of them is a stretch of its own, and events go through during it too.
    constexpr int files = 5000;
    int turns = 0, turnsAtLastLine = -1, turnsAtClose = -1;
    ListingRequest rq = manyFilesRequest(files, turns);
    ListingEngine engine;
    // The last line is the one whose index plus one equals the count. The turns between it and
    // closeProgress are those given while the entries are freed; with integer division at least
    // 5000 / 1024 = 4 are expected.
    rq.progress = [&](int index, int count, const QString&) {
        if (index + 1 == count) turnsAtLastLine = turns;
    };
    rq.closeProgress = [&] { turnsAtClose = turns; };
    const ListingResult r = engine.run(rq);
    EXPECT_EQ(r.entryCount(), files);
    // Still -1 would mean that the last line was never reported, and the difference below would
    // then be too large and could pass wrongly.
    ASSERT_GE(turnsAtLastLine, 0);
    // At least one turn for every thousand or so entries freed.
    EXPECT_GE(turnsAtClose - turnsAtLastLine, files / 1024);
}

TEST(ReleaseInPieces, ListsOfTheirOwnGoInPiecesSharedOnesAtOnce) {
    // A list of its own is emptied with a turn for every thousand or so elements and its
    // room given back; one that shares its elements with another copy is only let go of
    // (emptying it piece by piece would first copy every element), and the copy keeps all.
    struct Case {
        // The bounds fit one turn for every 1024 elements: 1023 elements stay below the first
        // turn, and 5000 hold four full pieces with a rest that may or may not earn a fifth. The
        // shared list has to give none, however long it is.
        int size;
        bool shared;
        int fewestTurns, mostTurns;
    };
    for (const Case c :
         {Case{0, false, 0, 0}, Case{1023, false, 0, 0}, Case{5000, false, 4, 5}, Case{5000, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.size << " lines, shared " << c.shared);
        QStringList lines;
        for (int i = 0; i < c.size; ++i)
            lines.append(QString::number(i));
        QStringList copy;
        // QStringList is implicitly shared, so this assignment copies no elements; both lists now
        // refer to the same data. That is the state in which releaseInPieces must not empty the
        // list bit by bit.
        if (c.shared) copy = lines;
        int turns = 0;
        releaseInPieces(lines, [&] { ++turns; });
        EXPECT_TRUE(lines.isEmpty());
        // A capacity of 0 shows that the memory was given back. A list that was only cleared could
        // be empty and still hold its room.
        EXPECT_EQ(lines.capacity(), 0);
        EXPECT_GE(turns, c.fewestTurns);
        EXPECT_LE(turns, c.mostTurns);
        if (c.shared) {
            ASSERT_EQ(copy.size(), c.size);
            EXPECT_EQ(copy.last(), QString::number(c.size - 1));
        }
    }
    // The same function has to serve a std::vector, which never shares its elements. 3000 elements
    // hold two full pieces of 1024, hence exactly two turns.
    std::vector<FileFacts> facts(3000);
    int turns = 0;
    releaseInPieces(facts, [&] { ++turns; });
    EXPECT_TRUE(facts.empty());
    EXPECT_EQ(facts.capacity(), 0u);
    EXPECT_EQ(turns, 2);
}

// The measuring function is a stand-alone rule of 100 twips a character, so every width can be
// worked out by hand. The description of 100 characters measures at least 10000 twips and is meant
// to be by far the widest text.
TEST_F(ListingTest, TabStopsAndExtentFollowTheWidestTexts) {
    fixture::NeSpec s;
    s.moduleName = "M";
    s.description = std::string(100, 'd');
    prefix.writeC("WINDOWS/x.dll", fixture::neFile(s));
    setGermanLanguage(false);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS";
    rq.measureTwips = [](const QString& text) { return int(text.size()) * 100; }; // 100 twips a character
    rq.twipsPerPixel = 15;
    const ListingResult r = engine.run(rq);
    // size "000,000,nnn" is 11 characters = 1100 twips > 840; the name X.DLL is 500 < 850.
    EXPECT_EQ(r.widestSize, 1100);
    EXPECT_EQ(r.widestName, 850);
    EXPECT_EQ(r.widestModuleName, 920);
    EXPECT_EQ(r.widestVersion, 1200); // "<no version>"
    EXPECT_GE(r.widestDescription, 10000);
    // From the third stop on, each step is 4 * (width / 100 + 1) in whole numbers. Size 1100 gives
    // 4 * 12 = 48, name 850 gives 4 * 9 = 36, version 1200 gives 4 * 13 = 52 and module name 920
    // gives 4 * 10 = 40. Starting from 33 the stops are therefore 81, 117, 169 and 209.
    const std::array<int, 6> expected = {
        18, 33, 33 + 4 * 12, 33 + 48 + 4 * 9, 33 + 48 + 36 + 4 * 13, 33 + 48 + 36 + 52 + 4 * 10};
    EXPECT_EQ(r.tabStops, expected);
    // With the last stop at 209 the first part is (209 / 4 + 1) * 100 / 15 = 53 * 100 / 15 = 353
    // pixels, dropping fractions at each division. The description's width is then converted to
    // pixels on its own and added.
    EXPECT_EQ(r.horizontalExtent, int((expected[5] / 4 + 1) * 100 / 15) + r.widestDescription / 15);

    // The description width carries over to the next run, the others start again.
    prefix.writeC("WINDOWS/x.dll", fixture::dosFile());
    // This must be the same engine, because the description width is kept there between runs. The
    // new file shows only the short "<DOS application>", so an equal width can come only from the
    // run before.
    const ListingResult again = engine.run(rq);
    EXPECT_EQ(again.widestDescription, r.widestDescription);
}

// Three runs with one engine: unlinked in German, unlinked in English, then linked. The first two
// give a prompt in the current language. The linked one gives the location without its leading
// space, an empty line, and then the header and the file, both without their first column.
TEST_F(ListingTest, ExportTextNeedsALinkedClient) {
    prefix.writeC("WINDOWS/a.dll", fixture::dosFile());
    setGermanLanguage(true);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS";
    EXPECT_EQ(engine.run(rq).exportText, "Bitte klicken Sie 'Auffrischen!'");
    setGermanLanguage(false);
    EXPECT_EQ(engine.run(rq).exportText, "Please click 'Update!'");
    rq.ddeLinked = true;
    const ListingResult r = engine.run(rq);
    EXPECT_EQ(r.exportText, "C:\\WINDOWS\\*.DLL\r\n\r\n" + withoutFirstColumn(r.lines[0]) + "\r\n" +
                                withoutFirstColumn(r.lines[1]) + "\r\n");
}

#ifdef HAVE_PROC_TREE
// gdi.exe is mapped by both processes and must show 002, while user.exe is mapped by one and shows
// 001. longmodulename.dll is loaded as well, but with its 14-letter base name it is expected to
// stay off the list, which leaves two entries.
TEST_F(ListingTest, LoadedModulesModeShowsUsageCountsAndFullPaths) {
    const QString user = prefix.writeC("WINDOWS/SYSTEM/user.exe", neWithVersion());
    const QString gdi = prefix.writeC("WINDOWS/SYSTEM/gdi.exe", fixture::dosFile());
    const QString longName = prefix.writeC("WINDOWS/SYSTEM/longmodulename.dll", fixture::dosFile());
    fixture::ProcTree proc;
    proc.addProcess(100, user, {user, gdi, longName});
    proc.addProcess(101, gdi, {gdi});
    // The module reader is pointed at the made-up process tree first, and then its snapshot is
    // dropped, since one taken earlier would still describe other processes.
    setProcRoot(proc.root());
    invalidateModuleSnapshot();

    setGermanLanguage(false);
    ListingEngine engine;
    ListingRequest rq;
    rq.modulesMode = true;
    const ListingResult r = engine.run(rq);
    // Put back before the first check, so that a failing ASSERT cannot leave the made-up tree in
    // force for later tests.
    setProcRoot(QString());
    invalidateModuleSnapshot();

    EXPECT_TRUE(r.locationLine.isEmpty());
    ASSERT_EQ(r.facts.size(), 2u);
    EXPECT_EQ(r.facts[0].name, "C:\\WINDOWS\\SYSTEM\\GDI.EXE");
    EXPECT_EQ(r.facts[0].marker, "002");
    EXPECT_EQ(r.facts[1].name, "C:\\WINDOWS\\SYSTEM\\USER.EXE");
    EXPECT_EQ(r.facts[1].marker, "001");
    EXPECT_EQ(r.facts[1].version, "3.10.0.103");
    EXPECT_TRUE(r.summary().startsWith("2 Loaded Modules  (")) << r.summary().toStdString();
    // Section 2 is the third line of the clipboard text. An empty location line selects this
    // heading in place of a directory.
    EXPECT_EQ(clipboardText(windowTitleText(), r.locationLine, r.lines).section("\r\n", 2, 2),
              "Loaded Module / Running Applications");
}
#endif

TEST(ListLineTest, NumbersSizesAndBars) {
    // Two spaces stand in for each digit missing from three: 1 gets four spaces, 10 gets two, and
    // 100 gets none. Longer numbers such as 1000 are neither padded nor cut.
    struct NumberCase {
        int number;
        const char* text;
    } numbers[] = {{1, "    1"}, {9, "    9"}, {10, "  10"}, {99, "  99"}, {100, "100"}, {1000, "1000"}};
    for (const NumberCase& k : numbers)
        EXPECT_EQ(paddedNumber(k.number), k.text) << k.number;

    // The bar count fits length / 20000 + 1, rounded with halves going to the even number. So
    // 10000 gives 1.5 and two bars, 30000 gives 2.5 and also two, 45000 gives 3.25 and three, and
    // 50000 gives 3.5 and four. An ordinary round-half-up would break the 30000 row.
    struct SizeCase {
        uint64_t length;
        bool graphical;
        const char* text;
    } sizes[] = {
        {1234, false, "000,001,234"},
        {0, false, "000,000,000"},
        {123456789, false, "123,456,789"},
        {0, true, "|"},
        {9999, true, "|"},
        {10000, true, "||"},
        {30000, true, "||"},
        {45000, true, "|||"},
        {50000, true, "||||"},
    };
    for (const SizeCase& k : sizes)
        EXPECT_EQ(sizeText(k.length, k.graphical), k.text) << k.length;

    // Sparse files can claim any length; the bar stops at the count of the largest length
    // the list's 32-bit sizes know, instead of asking for gigabytes of bars.
    struct BarCountCase {
        uint64_t length;
        qsizetype bars;
    } barCounts[] = {
        {4294967295u, 214749},
        {uint64_t(1) << 32, 214749},
        {uint64_t(1) << 50, 214749},
        {UINT64_MAX, 214749},
    };
    for (const BarCountCase& k : barCounts) {
        const QString bars = sizeText(k.length, true);
        EXPECT_EQ(bars.size(), k.bars) << k.length;
        EXPECT_EQ(bars.count(u'|'), bars.size()) << k.length;
    }
}

// The command line prints the clipboard text in UTF-8 with LF line ends; it makes those
// bytes itself, which must be the clipboard text's with every CR LF an LF, whatever the
// lines hold: other scripts, characters beyond the BMP, a lone surrogate, CRs of their
// own, lines without a first column, the loaded-modules heading.
TEST(ListLineTest, CommandLineTextIsTheClipboardTextWithLfLineEnds) {
    const QString title = QString::fromUtf8("Tessaly für Windows");
    // A lone surrogate has no valid UTF-8 form, so it cannot be written in a literal for fromUtf8
    // and is built from its code unit.
    const QChar lone[] = {QChar(0xD800)};
    const QStringList lines{
        headerLine(),
        "    1\to\t000,004,912\tCOURE.FON\t<no version>\tCourier\tFONTRES 100,96,96",
        QString::fromUtf8("   2\t  \t000,000,001\tÄÖÜ.DLL\t1.0\tΑΒΓ\t日本語 \U0001F600 [(VerInfo) --> é]"),
        "   3\t\tCR at the end\r",
        "   4\tCR LF\r\ninside\r\r\n",
        "\rCR in the first column\tonly",
        "no first column",
        "",
        "   5\t" + QString(lone, 1) + " lone",
        "   6\t\n\tstarts with LF",
    };
    // The empty location makes the text carry the heading of the loaded modules, so both forms of
    // the clipboard text are compared.
    for (const QString& location : {QString(" C:\\WINDOWS\\*.DLL"), QString()}) {
        // The replacement runs over the finished text, because a line's own characters can meet
        // the line end. A line ending in CR gives CR CR LF, of which only the last two become LF
        // and the first CR stays. Code that converts line by line has to come out the same.
        QString expected = clipboardText(title, location, lines);
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(clipboardTextUtf8(title, location, lines), expected.toUtf8()) << location.toStdString();
        // Each line on its own too: a CR or LF at a line's edge meets the line end.
        for (const QString& line : lines) {
            QString one = clipboardText(title, location, {line});
            one.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(clipboardTextUtf8(title, location, {line}), one.toUtf8()) << line.toStdString();
        }
    }
}

} // namespace

namespace {

// No character of the C0 set, DEL or the C1 set.
bool hasControl(const QString& text) {
    // Tab, CR and LF count as controls here too, so texts that use them as separators must have
    // them removed first. The test works on UTF-16 units; surrogates lie far above the C1 range
    // and pass.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
}

fixture::Bytes neNamed(const std::string& moduleName, const std::string& description) {
    fixture::NeSpec s;
    s.moduleName = moduleName;
    s.description = description;
    return fixture::neFile(s);
}

} // namespace

TEST_F(ListingTest, NamesThatAreNoUtf8AreListedCountedAndReadAgain) {
    struct Case {
        const char* what;
        // Some of the literals are split after an escape such as "\xDC", because the following "b"
        // or "e" is a hex digit and would otherwise be read as part of the escape.
        QByteArray bytes; // the name on disk
        QString shown;    // the list's name column
    };
    // A single invalid byte makes the whole name read as Windows-1252, not just that byte. The
    // valid pair C3 A9 before an FF therefore shows as "Ã©" and not as "é". Bytes that 1252 leaves
    // undefined, such as 0x81, and control characters show as "?". Upper-casing must keep "ß" and
    // "µ" as they are.
    const std::vector<Case> cases = {
        {"Latin-1 U umlaut",
         "\xDC"
         "ber.dll",
         QString::fromUtf8("ÜBER.DLL")},
        {"y diaeresis", "\xFF.dll", QString::fromUtf8("Ÿ.DLL")},
        {"undefined in 1252", "x\x81.dll", "X?.DLL"},
        {"valid then invalid UTF-8", "caf\xC3\xA9\xFF.dll", QString::fromUtf8("CAFÃ©Ÿ.DLL")},
        {"escape and tab", "esc\x1B\t.dll", "ESC??.DLL"},
        {"sharp s",
         "stra\xC3\x9F"
         "e.dll",
         QString::fromUtf8("STRAßE.DLL")},
        {"micro sign", "\xC2\xB5.dll", QString::fromUtf8("µ.DLL")},
    };
    uint64_t total = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each file gets its own number in module name and description, so a row found by its
        // shown name can be tied to the very file that was written for it.
        const fixture::Bytes file = neNamed("MOD" + std::to_string(i), "Description " + std::to_string(i));
        total += file.size();
        prefix.writeCRaw("Names/" + cases[i].bytes, file);
    }
    setGermanLanguage(false);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\NAMES";
    const ListingResult r = engine.run(rq);
    ASSERT_EQ(r.entryCount(), int(cases.size()));
    EXPECT_EQ(r.totalBytes, total);
    EXPECT_TRUE(r.summaryEnglish.startsWith(QString::number(cases.size()) + " [*.DLL]-Files"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Looked up by the shown name, since the list is sorted and the table is not.
        const auto f = std::find_if(r.facts.begin(), r.facts.end(),
                                    [&](const FileFacts& x) { return x.name == c.shown; });
        ASSERT_NE(f, r.facts.end());
        // The probe read the file by its own bytes.
        EXPECT_EQ(f->kind, "NE");
        EXPECT_EQ(f->moduleName, "MOD" + QString::number(i));
        EXPECT_TRUE(f->description.startsWith("Description " + QString::number(i)));
        EXPECT_EQ(f->hostPath.toUtf8().isEmpty(), false);
        // Both spellings must open the file again, the DOS path as well as the host path, even
        // where the shown name has lost a byte to "?".
        EXPECT_TRUE(openFileReader(f->path).valid());
        EXPECT_TRUE(openFileReader(f->hostPath).valid());
    }
}

// Full upper-casing, as QString::toUpper does it, turns "ß" into "SS". The pattern "*ß*" would
// then become "*SS*" and match strasse.dll in place of straße.dll. Exactly one match, with "ß"
// kept in name, location and summary, shows that each character maps to one character.
TEST_F(ListingTest, ThePatternAndTheFolderAreUpperCasedOneCharacterAtATime) {
    prefix.writeC(QString::fromUtf8("WINDOWS/Straße/straße.dll"), fixture::dosFile());
    prefix.writeC(QString::fromUtf8("WINDOWS/Straße/strasse.dll"), fixture::dosFile());
    setGermanLanguage(true);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = QString::fromUtf8("C:\\WINDOWS\\Straße");
    rq.pattern = QString::fromUtf8("*ß*");
    const ListingResult r = engine.run(rq);
    ASSERT_EQ(r.entryCount(), 1);
    EXPECT_EQ(r.facts[0].name, QString::fromUtf8("STRAßE.DLL"));
    EXPECT_EQ(r.locationLine, QString::fromUtf8(" C:\\WINDOWS\\STRAßE\\*ß*"));
    EXPECT_TRUE(r.summaryGerman.startsWith(QString::fromUtf8("1 [*ß*]-Datei")));
    // The shown name names the file.
    EXPECT_TRUE(openFileReader(QString::fromUtf8("C:\\WINDOWS\\STRAßE\\") + r.facts[0].name).valid());
}

TEST_F(ListingTest, NoControlCharacterOfAFileReachesTheList) {
    fixture::VersionInfo v;
    v.tables.push_back({"040904E4", {{"FileDescription", "Ver\x1B[2Jsion\x81\x9D\tdesc"}}});
    v.translations.push_back({0x0409, 0x04E4});
    fixture::NeSpec withVersion;
    withVersion.moduleName = "VER\x07";
    withVersion.description = "Plain";
    withVersion.version = v;
    fixture::PeSpec pe;
    pe.versions.push_back({0x0409, v});
    struct Case {
        const char* name;
        fixture::Bytes bytes;
        // Without this check a reader that dropped the whole text would pass, since an empty
        // description holds no control character either.
        const char* kept; // a visible part that must survive
    };
    // Each row puts control characters into another source of text: the NE description, the
    // version resource of an NE and of a PE file, the name records of a TrueType font, a group
    // file and a title at the start of a file. A new source of descriptions needs a row of its
    // own.
    const std::vector<Case> cases = {
        {"NEDESC.DLL", neNamed("MOD", "Title\x1B]0;owned\x07\x08\x7F|\r\n\tend"), "owned"},
        {"NEVER.DLL", fixture::neFile(withVersion), "sion"},
        {"PEVER.DLL", fixture::peFile(pe), "desc"},
        {"FONT.DLL",
         fixture::trueTypeFile({{3, 1, 0x0409, 1,
                                 fixture::utf16be("Fam\x1B"
                                                  "ily\x9B"
                                                  "2J")},
                                {3, 1, 0x0409, 2, fixture::utf16be("Bo\x85ld")},
                                {3, 1, 0x0409, 4, fixture::utf16be("Full\tName\x07")}}),
         "ily"},
        {"GROUP.DLL", fixture::groupFile("Zubeh\xF6r\x1B[31m\x9D"), "Zubeh"},
        {"TITLE.DLL", fixture::hashBangTitleFile("#!2x", 77 + 5, "Ti\x1Btle", "Hello"), "Hello"},
    };
    for (const Case& c : cases)
        prefix.writeC(QString("WINDOWS/Ctl/") + c.name, c.bytes);
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\WINDOWS\\CTL";
    rq.ddeLinked = true;
    const ListingResult r = engine.run(rq);
    ASSERT_EQ(r.entryCount(), int(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = std::find_if(r.facts.begin(), r.facts.end(),
                                    [&](const FileFacts& x) { return x.name == c.name; });
        ASSERT_NE(f, r.facts.end());
        for (const QString& text :
             {f->name, f->marker, f->sizeText, f->version, f->moduleName, f->description})
            EXPECT_FALSE(hasControl(text)) << text.toStdString();
        EXPECT_TRUE(f->description.contains(QLatin1String(c.kept))) << f->description.toStdString();
        // Seven columns, the description last: no tab of a file adds one.
        EXPECT_EQ(listLine(*f).count('\t'), 6);
    }
    // Three lines come before the files: the location, an empty line and the header. A line feed
    // from any of the files would raise the count.
    EXPECT_EQ(r.exportText.count('\n'), 3 + int(cases.size()));
    // CR LF and tab are the text's own separators and are removed first. CR LF goes as a pair, so
    // a CR or LF standing alone would remain and be found.
    EXPECT_FALSE(hasControl(QString(r.exportText).remove("\r\n").remove('\t')));
}

TEST_F(ListingTest, TotalsCountFilesOf4GiBAndMore) {
    struct Case {
        const char* what;
        std::vector<uint64_t> sizes;
        uint64_t total;
    };
    // In 32 bits these totals would wrap: 4 GiB to 0 and 16 GiB + 1 to 1. The third row has no
    // file of 4 GiB or more, so there only the adding can overflow.
    const uint64_t gib = 1024ull * 1024 * 1024;
    const std::vector<Case> cases = {
        {"one file of 4 GiB", {4 * gib}, 4 * gib},
        {"16 GB together", {4 * gib, 4 * gib, 4 * gib, 4 * gib + 1}, 16 * gib + 1},
        {"past 4 GiB together", {3 * gib, 2 * gib, 7}, 5 * gib + 7},
    };
    setGermanLanguage(false);
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const QString dir = prefix.driveC() + "/Big" + QString::number(k);
        QDir().mkpath(dir);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // Sparse: the length costs no disk space.
            QFile f(dir + "/f" + QString::number(i) + ".bin");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(qint64(c.sizes[i])));
        }
        ListingEngine engine;
        ListingRequest rq;
        rq.directory = "C:\\BIG" + QString::number(k);
        rq.pattern = "*.bin";
        const ListingResult r = engine.run(rq);
        ASSERT_EQ(r.entryCount(), int(c.sizes.size()));
        EXPECT_EQ(r.totalBytes, c.total);
        EXPECT_TRUE(r.summaryEnglish.endsWith("  (" + formatGrouped(c.total, false) + " Bytes)"))
            << r.summaryEnglish.toStdString();
        // 4 GiB is 4,294,967,296, which takes 13 characters with its separators, while nine
        // grouped digits take 11.
        EXPECT_TRUE(formatGrouped(c.total, false).size() > 11); // more than 32 bits of digits
    }
}

TEST_F(ListingTest, AFolderThatCannotBeReadSaysSo) {
    prefix.writeC("WINDOWS/Locked/a.dll", fixture::dosFile());
    ASSERT_EQ(::chmod(QFile::encodeName(prefix.driveC() + "/WINDOWS/Locked").constData(), 0), 0);
    // The other user has to be able to pass through the prefix to reach the locked folder;
    // otherwise the run would fail further up and not at the folder under test.
    ASSERT_EQ(::chmod(QFile::encodeName(prefix.root()).constData(), 0755), 0);
    struct Case {
        bool german;
        const char* message;
    };
    const std::vector<Case> cases = {
        {true, "Das Verzeichnis 'C:\\WINDOWS\\LOCKED' kann nicht gelesen werden."},
        {false, "The directory 'C:\\WINDOWS\\LOCKED' cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Root reads a folder of mode 000 all the same, so the listing runs as another user.
        const int code = fixture::inChild({.asOtherUser = true}, [&] {
            setGermanLanguage(c.german);
            ListingEngine engine;
            ListingRequest rq;
            rq.directory = "C:\\WINDOWS\\LOCKED";
            const ListingResult r = engine.run(rq);
            // The body runs in a child process, where a failed EXPECT would not reach this test's
            // result. The conditions are therefore gathered into one flag that travels back as the
            // exit code, 0 for success, and the message is printed to help when it fails.
            const bool ok = r.directoryUnreadable && r.nothingFound && r.lines.isEmpty() &&
                            r.notFoundMessage == QString::fromUtf8(c.message);
            if (!ok) std::fprintf(stderr, "%s\n", qPrintable(r.notFoundMessage));
            return ok ? 0 : 1;
        });
        if (code == fixture::kNoOtherUser) GTEST_SKIP() << "root cannot become another user here";
        EXPECT_EQ(code, 0);
    }
    ::chmod(QFile::encodeName(prefix.driveC() + "/WINDOWS/Locked").constData(), 0755);
}

namespace {

// quillmar --list over the test prefix, with the arguments passed byte for byte.
fixture::RawRun runList(const fixture::TestPrefix& prefix, const std::vector<QByteArray>& more,
                        const fixture::ChildOptions& options = {}) {
    std::vector<QByteArray> args{"--list", "--prefix", QFile::encodeName(prefix.root())};
    args.insert(args.end(), more.begin(), more.end());
    // A fixed environment keeps the run independent of the machine: a UTF-8 locale, and a home
    // directory inside the prefix so that the user's own files play no part.
    const std::vector<QByteArray> env{"LANG=C.UTF-8", "HOME=" + QFile::encodeName(prefix.root())};
    return fixture::runRaw(QUILLMAR_BINARY, args, env, options);
}

// Control bytes a terminal acts on: C0 but line feed and tab, DEL, and the C1 controls
// as UTF-8 writes them (0xC2 0x80..0x9F).
bool hasTerminalControl(const QByteArray& out) {
    // The C1 controls are looked for as the pair 0xC2 and 0x80..0x9F, not as single bytes. A byte
    // in that range is also the second half of ordinary letters, such as "ß" with C3 9F, which
    // must pass. CR counts as a control here, since the output ends its lines with LF alone.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const uint8_t b = uint8_t(out[i]);
        if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < out.size() && uint8_t(out[i + 1]) >= 0x80 && uint8_t(out[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

} // namespace

TEST_F(ListingTest, CommandLineListsHostileNamesAndPrintsNoControlCharacter) {
    const std::vector<std::pair<QByteArray, QString>> names = {
        {"\xDC"
         "ber.dll",
         QString::fromUtf8("ÜBER.DLL")},
        {"\xFF.dll", QString::fromUtf8("Ÿ.DLL")},
        {"x\x81.dll", "X?.DLL"},
        {"esc\x1B]0;t\x07\t.dll", "ESC?]0;T??.DLL"},
        {"stra\xC3\x9F"
         "e.dll",
         QString::fromUtf8("STRAßE.DLL")},
    };
    // The files share one content, itself full of control characters, so that the rows differ only
    // in their names.
    for (const auto& [bytes, shown] : names)
        prefix.writeCRaw("Names/" + bytes, neNamed("MOD", "Desc\x1B[2J\x9B"
                                                          "1m\x07\tend"));
    prefix.writeCRaw("Names/title.dll", fixture::hashBangTitleFile("#!2x", 77 + 5, "Ti\x1Btle", "Hello"));
    // The same folder through a host path that is no UTF-8 on the command line.
    const QByteArray latinFolder = QFile::encodeName(prefix.driveC()) + "/Gr\xFC\xDF"
                                                                        "e";
    // The link gives the same folder a second name in Latin-1 bytes, so both cases must list the
    // same files and differ only in the location line, which shows C:\GRÜßE for the link.
    ASSERT_EQ(::symlink((QFile::encodeName(prefix.driveC()) + "/Names").constData(), latinFolder.constData()),
              0);

    struct Case {
        const char* what;
        std::vector<QByteArray> args;
        QString location;
    };
    const std::vector<Case> cases = {
        {"DOS path", {"--lang", "en", "C:\\NAMES"}, "C:\\NAMES\\*.DLL"},
        {"host path in Latin-1 bytes", {"--lang", "en", latinFolder}, QString::fromUtf8("C:\\GRÜßE\\*.DLL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fixture::RawRun text = runList(prefix, c.args);
        ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
        const QString out = QString::fromUtf8(text.out);
        EXPECT_TRUE(out.contains(c.location)) << text.out.toStdString();
        for (const auto& [bytes, shown] : names)
            EXPECT_TRUE(out.contains('\t' + shown + '\t')) << shown.toStdString();
        // The first four lines are the title, an empty line, the location and another empty line.
        // With the header, the five names and title.dll that makes eleven line feeds.
        EXPECT_EQ(out.count('\n'), 4 + 1 + int(names.size()) + 1); // title, location, header, files
        EXPECT_FALSE(hasTerminalControl(text.out));
        for (const QString& line : out.split('\n').mid(4, int(names.size()) + 1))
            EXPECT_EQ(line.count('\t'), 5) << line.toStdString(); // the first column is not exported

        std::vector<QByteArray> json = c.args;
        json.push_back("--json");
        const fixture::RawRun js = runList(prefix, json);
        ASSERT_EQ(js.exitCode, 0) << js.err.toStdString();
        EXPECT_FALSE(js.out.contains("\\u00"));
        const QList<QByteArray> lines = js.out.split('\n');
        // There is one object for each name and one for title.dll; the last line feed leaves an
        // empty piece behind the split, which makes the count two more than the names.
        ASSERT_EQ(lines.size(), qsizetype(names.size()) + 2); // one line per file, then the end
        EXPECT_TRUE(lines.last().isEmpty());
        for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
            QJsonParseError error;
            const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            for (const char* key : {"name", "marker", "sizeText", "version", "moduleName", "description",
                                    "path", "hostPath", "kind"})
                EXPECT_FALSE(hasControl(o[key].toString())) << key << " " << o[key].toString().toStdString();
            // The host path's bytes name the file again: in base64 where the text cannot.
            const QByteArray host = o.contains("hostPathBase64")
                                        ? QByteArray::fromBase64(o["hostPathBase64"].toString().toLatin1())
                                        : o["hostPath"].toString().toUtf8();
            struct stat st;
            EXPECT_EQ(::stat(host.constData(), &st), 0) << line.toStdString();
            // So does the DOS path of a name without control characters.
            if (!o["hostPath"].toString().contains('?')) {
                EXPECT_TRUE(openFileReader(o["path"].toString()).valid()) << line.toStdString();
            }
        }
    }
}

TEST_F(ListingTest, CommandLineFailsWithTheMessageForAFolderThatCannotBeRead) {
    prefix.writeC("WINDOWS/Locked/a.dll", fixture::dosFile());
    ASSERT_EQ(::chmod(QFile::encodeName(prefix.driveC() + "/WINDOWS/Locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(prefix.root()).constData(), 0755), 0);
    // Root reads a folder of mode 000 all the same, so the program runs as another user.
    const fixture::RawRun r = runList(prefix, {"--lang", "de", "C:\\WINDOWS\\LOCKED"}, {.asOtherUser = true});
    ::chmod(QFile::encodeName(prefix.driveC() + "/WINDOWS/Locked").constData(), 0755);
    // The skip comes after the folder's mode has been put back, so leaving early cannot leave a
    // locked folder behind.
    if (r.exitCode == fixture::kNoOtherUser) GTEST_SKIP() << "root cannot become another user here";
    // An unreadable folder has to end with code 2, the message on the error stream and nothing on
    // standard output, so that a script cannot take it for an empty listing.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(
        QString::fromUtf8(r.err),
        QString::fromUtf8("quillmar: Das Verzeichnis 'C:\\WINDOWS\\LOCKED' kann nicht gelesen werden.\n"));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(ListingTest, LoadedModulesWhoseNamesAreNoUtf8AreListedAndRead) {
    const QByteArray latin = prefix.writeCRaw("WINDOWS/\xDC"
                                              "ber.dll",
                                              neNamed("UEBER", "Translator"));
    const QByteArray sharp = prefix.writeCRaw("WINDOWS/stra\xC3\x9F"
                                              "e.exe",
                                              neWithVersion());
    fixture::ProcTree proc;
    // The Latin-1 file is mapped by processes 100 and 101 and the other one by 100 alone, which is
    // why the marker of ÜBER.DLL must be 002. The lines are written as raw bytes because the path
    // itself is not valid UTF-8.
    proc.addRawMapsLines(100, {fixture::ProcTree::rawMapsLine(1, "r-xp", latin),
                               fixture::ProcTree::rawMapsLine(2, "r-xp", sharp)});
    proc.addRawMapsLines(101, {fixture::ProcTree::rawMapsLine(1, "r-xp", latin)});
    setProcRoot(proc.root());
    invalidateModuleSnapshot();
    ListingEngine engine;
    ListingRequest rq;
    rq.modulesMode = true;
    const ListingResult r = engine.run(rq);
    setProcRoot(QString());
    invalidateModuleSnapshot();

    ASSERT_EQ(r.entryCount(), 2);
    EXPECT_EQ(r.facts[0].name, QString::fromUtf8("C:\\WINDOWS\\STRAßE.EXE"));
    EXPECT_EQ(r.facts[0].version, "3.10.0.103");
    EXPECT_EQ(r.facts[1].name, QString::fromUtf8("C:\\WINDOWS\\ÜBER.DLL"));
    EXPECT_EQ(r.facts[1].marker, "002");
    EXPECT_EQ(r.facts[1].moduleName, "UEBER");
    EXPECT_TRUE(r.facts[1].description.startsWith("Translator"));
    // Each module counts once in the total, however many processes use it. The size of the Latin-1
    // file is taken from its builder, because its name may not survive a trip through QString.
    EXPECT_EQ(r.totalBytes, uint64_t(QFileInfo(QFile::decodeName(sharp)).size()) +
                                uint64_t(neNamed("UEBER", "Translator").size()));
}

// The folder holds "ß" once in UTF-8 and once as a Latin-1 byte. A pattern in either encoding has
// to find both files and show the same location. "*SS*" must find only strasse.dll, which shows
// that "ß" and "SS" are kept apart in both directions.
TEST_F(ListingTest, CommandLinePatternsKeepTheirBytes) {
    for (const char* name : {"stra\xC3\x9F"
                             "e.dll",
                             "strasse.dll", "\xDF.dll"})
        prefix.writeCRaw(QByteArray("Sharp/") + name, fixture::dosFile());
    struct Case {
        const char* what;
        QByteArray pattern;
        QString location;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"UTF-8",
         "*\xC3\x9F*",
         QString::fromUtf8("C:\\SHARP\\*ß*"),
         {QString::fromUtf8("STRAßE.DLL"), QString::fromUtf8("ß.DLL")}},
        {"Latin-1",
         "*\xDF*",
         QString::fromUtf8("C:\\SHARP\\*ß*"),
         {QString::fromUtf8("STRAßE.DLL"), QString::fromUtf8("ß.DLL")}},
        {"SS", "*SS*", "C:\\SHARP\\*SS*", {"STRASSE.DLL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fixture::RawRun r = runList(prefix, {"--lang", "en", "C:\\SHARP", c.pattern});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        // value() gives an empty string when the output is too short, so the comparison fails
        // where an index would run past the end.
        EXPECT_EQ(lines.value(2), c.location);
        QStringList shown;
        // Skips the title, the location with the empty lines around it, and the header. Section 2
        // is the name because the first column is not exported, leaving the marker and the size
        // ahead of it.
        for (const QString& line : lines.mid(5))
            if (!line.isEmpty()) shown << line.section('\t', 2, 2);
        EXPECT_EQ(shown, c.shown);
    }
}
