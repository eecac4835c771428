// The search for unused libraries over a fixture prefix: which libraries of one or more
// folders nothing refers to, by every kind of reference, and quillmar --orphans end to end.
#include "listing/Orphans.h"
#include "common/Language.h"
#include "listing/Listing.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

fixture::NeSpec ne(const std::string& module, std::vector<std::string> references, bool library = true) {
    fixture::NeSpec s;
    s.moduleName = module;
    s.moduleReferences = std::move(references);
    s.library = library;
    return s;
}

// C:\APPS holds programs and libraries of both kinds; C:\MORE a program that uses one
// library of C:\APPS.
class OrphansTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    void SetUp() override {
        setGermanLanguage(false);
        auto write = [&](const char* name, const fixture::Bytes& b) {
            prefix.writeC(QString("APPS/") + name, b);
        };
        // 16-bit: the program names USED16 by the module name of a library whose file is
        // LIBA16.DLL; ORPHAN16 names itself and CHAIN16, which counts as used by it.
        write("APP16.EXE", fixture::neFile(ne("APP16", {"KERNEL", "used16"}, false)));
        write("LIBA16.DLL", fixture::neFile(ne("USED16", {"KERNEL"})));
        write("ORPHAN16.DLL", fixture::neFile(ne("ORPHAN16", {"ORPHAN16", "CHAIN16"})));
        write("CHAIN16.DLL", fixture::neFile(ne("CHAIN16", {})));
        // 32-bit: imports in another letter case, a delay import, an import of a library
        // by its export name (REALNAME.dll, in the file RENAMED.DLL).
        fixture::PeModuleSpec prog32;
        prog32.library = false;
        prog32.imports = {"Kernel32.dll", "used32.DLL", "realname.dll"};
        prog32.delayImports = {"DELAY32.dll"};
        write("PROG32.EXE", fixture::peModuleFile(prog32));
        write("USED32.DLL", fixture::peModuleFile({}));
        write("DELAY32.DLL", fixture::peModuleFile({}));
        fixture::PeModuleSpec renamed;
        renamed.exportName = "REALNAME.dll";
        write("RENAMED.DLL", fixture::peModuleFile(renamed));
        fixture::PeModuleSpec lonely32;
        lonely32.exportName = "LONELY32.dll";
        lonely32.imports = {"LONELY32.dll"}; // itself only
        write("LONELY32.DLL", fixture::peModuleFile(lonely32));
        // 64-bit: the program imports FWD64 and delay-loads OLD64 by the older descriptor
        // form; FWD64 forwards to TARGET64 by name and to ORD64 by ordinal.
        fixture::PeModuleSpec prog64;
        prog64.pe32plus = true;
        prog64.library = false;
        prog64.imports = {"FWD64.DLL"};
        prog64.delayImports = {"OLD64.DLL"};
        prog64.oldDelayForm = true;
        write("PROG64.EXE", fixture::peModuleFile(prog64));
        fixture::PeModuleSpec fwd64;
        fwd64.pe32plus = true;
        fwd64.exportName = "FWD64.dll";
        fwd64.forwarders = {"TARGET64.Function", "ORD64.#12"};
        write("FWD64.DLL", fixture::peModuleFile(fwd64));
        fixture::PeModuleSpec lib64;
        lib64.pe32plus = true;
        write("TARGET64.DLL", fixture::peModuleFile(lib64));
        write("ORD64.DLL", fixture::peModuleFile(lib64));
        write("OLD64.DLL", fixture::peModuleFile(lib64));
        write("LONELY64.DLL", fixture::peModuleFile(lib64));
        // Used from the other folder only.
        write("SHARED.DLL", fixture::peModuleFile({}));
        write("README.TXT", fixture::Bytes().text("not a module\r\n"));
        write("OLD.EXE", fixture::dosFile());
        fixture::PeModuleSpec other;
        other.library = false;
        other.imports = {"shared.dll"};
        prefix.writeC("MORE/OTHER.EXE", fixture::peModuleFile(other));
    }

    static QStringList names(const OrphanSearch& s) {
        QStringList out;
        for (const OrphanFile& f : s.orphans)
            out << f.name;
        return out;
    }
};

using fixture::ProgramRun;

// The program without any display, so that --orphans prints instead of opening a window.
// platform: QT_QPA_PLATFORM, for a run where a display exists.
ProgramRun runQuillmar(const QStringList& args, const QString& platform = QString()) {
    fixture::ProgramEnvironment env;
    env.withoutDisplay = true;
    env.platform = platform;
    return fixture::runProgram(QStringLiteral(QUILLMAR_BINARY), args, env);
}

} // namespace

TEST_F(OrphansTest, ListsTheLibrariesNoOtherFileNames) {
    const struct {
        QStringList folders;
        QStringList orphans;
    } cases[] = {
        {{"C:\\APPS"}, {"LONELY32.DLL", "LONELY64.DLL", "ORPHAN16.DLL", "SHARED.DLL"}},
        // The references of every folder count together.
        {{"C:\\APPS", "C:\\MORE"}, {"LONELY32.DLL", "LONELY64.DLL", "ORPHAN16.DLL"}},
        {{"C:\\MORE", "C:\\APPS"}, {"LONELY32.DLL", "LONELY64.DLL", "ORPHAN16.DLL"}},
        // A folder given twice is read once: its files do not name themselves.
        {{"C:\\APPS", "c:\\apps\\"}, {"LONELY32.DLL", "LONELY64.DLL", "ORPHAN16.DLL", "SHARED.DLL"}},
        {{"C:\\MORE"}, {}},
    };
    for (const auto& c : cases) {
        const OrphanSearch s = findOrphans(c.folders);
        QStringList found = names(s);
        found.sort(Qt::CaseInsensitive);
        EXPECT_EQ(found, c.orphans) << c.folders.join(' ').toStdString();
        EXPECT_TRUE(s.unreadable.isEmpty());
    }
    const OrphanSearch one = findOrphans({"C:\\APPS"});
    EXPECT_EQ(one.modulesRead, 16); // every NE and PE file, none of the others
    EXPECT_EQ(one.libraries, 13);
    for (const OrphanFile& f : one.orphans) {
        EXPECT_EQ(f.directory, "C:\\APPS");
        EXPECT_EQ(f.hostPath, prefix.driveC() + "/APPS/" + f.name);
        EXPECT_EQ(f.hostBytes, f.hostPath.toUtf8());
    }
}

// The listing of exactly those files: the lines the directory mode makes, the folders on
// the location line, the summary counting unused libraries.
TEST_F(OrphansTest, TheListingShowsExactlyTheGivenFiles) {
    const OrphanSearch s = findOrphans({"C:\\APPS", "C:\\MORE"});
    ListingRequest files;
    files.filesMode = true;
    files.directories = {"C:\\APPS", "C:\\MORE"};
    files.files = s.hostFiles();
    ListingEngine engine;
    const ListingResult r = engine.run(files);
    ASSERT_EQ(r.entryCount(), 3);
    EXPECT_EQ(r.locationLine, " C:\\APPS\\; C:\\MORE\\");
    EXPECT_TRUE(r.summaryEnglish.startsWith("3 unused libraries")) << r.summaryEnglish.toStdString();
    EXPECT_TRUE(r.summaryGerman.startsWith("3 unbenutzte Bibliotheken")) << r.summaryGerman.toStdString();

    ListingRequest directory;
    directory.directory = "C:\\APPS";
    directory.pattern = "LONELY*.DLL;ORPHAN16.DLL";
    const ListingResult d = engine.run(directory);
    ASSERT_EQ(d.entryCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.facts[size_t(i)].path, d.facts[size_t(i)].path);
        EXPECT_EQ(r.facts[size_t(i)].identity.inode, d.facts[size_t(i)].identity.inode);
        EXPECT_EQ(r.lines[i + 1], d.lines[i + 1]);
    }

    // A folder named twice lists its files once.
    ListingRequest twice = files;
    twice.directories = {"C:\\APPS", "c:\\apps\\", "C:\\MORE"};
    EXPECT_EQ(engine.run(twice).entryCount(), 3);

    files.files.clear();
    const ListingResult none = engine.run(files);
    EXPECT_TRUE(none.nothingFound);
    EXPECT_EQ(none.notFoundMessage, "No unused library found.");
    ListingRequest one = files;
    one.files = {(prefix.driveC() + "/APPS/LONELY64.DLL").toUtf8()};
    const QString single = engine.run(one).summaryEnglish;
    EXPECT_TRUE(single.startsWith("1 unused library") && !single.startsWith("1 unused libraries"))
        << single.toStdString();
}

TEST_F(OrphansTest, CommandLinePrintsTheListAndTheNote) {
    const QStringList base{"--orphans", "--prefix", prefix.root(), "--lang", "en"};
    const ProgramRun text = runQuillmar(QStringList(base) << "C:\\APPS" << prefix.driveC() + "/MORE");
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split('\n');
    ASSERT_EQ(lines.size(), 9) << text.out.toStdString();
    EXPECT_EQ(lines[0], "Tessaly for Windows");
    EXPECT_EQ(lines[2], "C:\\APPS\\; C:\\MORE\\");
    EXPECT_TRUE(lines[5].contains("\tLONELY32.DLL\t")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].contains("\tLONELY64.DLL\t")) << lines[6].toStdString();
    EXPECT_TRUE(lines[7].contains("\tORPHAN16.DLL\t")) << lines[7].toStdString();
    EXPECT_EQ(text.err, "Note: a library that a program loads by name at run time (LoadLibrary) is not seen "
                        "this way; it is listed here as unused.\n");

    const ProgramRun json = runQuillmar(QStringList(base) << "--json"
                                                          << "C:\\APPS");
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QStringList records = json.out.trimmed().split('\n');
    ASSERT_EQ(records.size(), 4);
    const QJsonObject first = QJsonDocument::fromJson(records[0].toUtf8()).object();
    EXPECT_EQ(first["name"].toString(), "LONELY32.DLL");
    EXPECT_EQ(first["path"].toString(), "C:\\APPS\\LONELY32.DLL");
    EXPECT_EQ(first["directory"].toString(), "C:\\APPS");
    EXPECT_EQ(first["libraryName"].toString(), "LONELY32.dll");
    EXPECT_EQ(first["kind"].toString(), "PE");
    const QJsonObject ne16 = QJsonDocument::fromJson(records[2].toUtf8()).object();
    EXPECT_EQ(ne16["moduleName"].toString(), "ORPHAN16");
    EXPECT_TRUE(json.err.startsWith("Note: ")) << json.err.toStdString();

    const struct {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{"C:\\MORE"}, 1, "No unused library found.\nNote: "},
        {{"C:\\NOWHERE"}, 2, "quillmar: the directory 'C:\\NOWHERE' does not exist\n"},
        {{}, 2, "quillmar: --orphans needs at least one directory; usage:"},
        {{"--list", "C:\\APPS"}, 2, "quillmar: --orphans goes alone"},
        {{"--modules", "C:\\APPS"}, 2, "quillmar: --orphans goes alone"},
        {{"--bogus", "C:\\APPS"}, 2, "quillmar: unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runQuillmar(QStringList(base) + c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.err)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        if (c.code != 0) {
            EXPECT_EQ(r.out, "") << c.args.join(' ').toStdString();
        }
    }
}

// Where a display exists, --json still prints, and the window mode checks its folders
// before any window opens.
TEST_F(OrphansTest, WithADisplayJsonPrintsAndTheWindowChecksItsFolders) {
    const QStringList base{"--orphans", "--prefix", prefix.root()};
    const ProgramRun json = runQuillmar(QStringList(base) << "--json"
                                                          << "C:\\APPS",
                                        "offscreen");
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(json.out.count('\n'), 4) << json.out.toStdString();
    // The value of a Qt option is no folder.
    const ProgramRun none = runQuillmar(QStringList(base) << "-style"
                                                          << "fusion"
                                                          << "/no3d",
                                        "offscreen");
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.startsWith("quillmar: --orphans needs at least one directory; usage:"))
        << none.err.toStdString();
    const ProgramRun window = runQuillmar(QStringList(base) << "C:\\NOWHERE", "offscreen");
    EXPECT_EQ(window.exitCode, 2);
    EXPECT_EQ(window.out, "");
    EXPECT_TRUE(window.err.endsWith("quillmar: the directory 'C:\\NOWHERE' does not exist\n"))
        << window.err.toStdString();
}

// The folders among the window's words (Qt's options already taken off): the words that
// are no options, as the command line takes them.
TEST(OrphanWindowFolders, AreTheWordsThatAreNoOptions) {
    const struct {
        QStringList args;
        std::optional<QStringList> folders;
    } cases[] = {
        {{"quillmar"}, std::nullopt},
        {{"quillmar", "C:\\A"}, std::nullopt},
        {{"quillmar", "--", "--orphans"}, std::nullopt},
        {{"quillmar", "--orphans"}, QStringList{}},
        {{"quillmar", "--orphans", "--prefix", "p"}, QStringList{}},
        {{"quillmar", "C:\\A", "--orphans", "/tmp/b", "--prefix", "p", "C:\\C"},
         QStringList{"C:\\A", "/tmp/b", "C:\\C"}},
        {{"quillmar", "/no3d", "--orphans", "C:\\A", "/NO3D", "--prefix=p", "C:\\B"},
         QStringList{"C:\\A", "C:\\B"}},
        {{"quillmar", "--orphans", "C:\\A", "--", "-odd", "/NO3D"}, QStringList{"C:\\A", "-odd", "/NO3D"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orphanWindowFolders(c.args), c.folders) << c.args.join(' ').toStdString();
}

// A name that is no UTF-8 is found, matched and listed by its own bytes; a twin whose
// name reads as the same text is a file of its own.
TEST_F(OrphansTest, NamesThatAreNoUtf8KeepTheirBytes) {
    const QByteArray latin1 = prefix.writeCRaw("LATIN/\xC4LT.DLL", fixture::peModuleFile({}));
    const QByteArray utf8 = prefix.writeCRaw("LATIN/\xC3\x84LT.DLL", fixture::peModuleFile({}));
    fixture::PeModuleSpec user;
    user.library = false;
    user.imports = {"\xC4lt.dll"}; // code page 1252, as the tables hold names
    prefix.writeC("LATIN/USER.EXE", fixture::peModuleFile(user));
    const OrphanSearch s = findOrphans({"C:\\LATIN"});
    // Both names read as "ÄLT.DLL": the import names both.
    EXPECT_TRUE(s.orphans.empty()) << names(s).join(' ').toStdString();

    QFile::remove(prefix.driveC() + "/LATIN/USER.EXE");
    const OrphanSearch unused = findOrphans({"C:\\LATIN"});
    ASSERT_EQ(unused.orphans.size(), size_t(2));
    QSet<QByteArray> bytes{unused.orphans[0].hostBytes, unused.orphans[1].hostBytes};
    EXPECT_EQ(bytes, (QSet<QByteArray>{latin1, utf8}));
    ListingRequest rq;
    rq.filesMode = true;
    rq.directories = {"C:\\LATIN"};
    rq.files = {latin1};
    ListingEngine engine;
    const ListingResult r = engine.run(rq);
    ASSERT_EQ(r.entryCount(), 1);
    EXPECT_EQ(r.facts[0].hostFileBytes(), latin1);
}
