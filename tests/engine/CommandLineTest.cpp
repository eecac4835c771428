// quillmar --list end to end: the real program over a fixture prefix.
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/PermissionsApply.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/TextBuilder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using fixture::ProgramRun;

// JSON Lines: every line one object, the output ended by a line feed; an empty array
// (and a failure) when a line is anything else.
QJsonArray jsonLines(const QString& out) {
    QJsonArray objects;
    // No output counts as no records and records no failure here, so a caller that expects objects
    // has to check the size itself.
    if (out.isEmpty()) return objects;
    EXPECT_TRUE(out.endsWith('\n')) << out.toStdString();
    // The final line feed is cut before splitting; otherwise split would give an empty last piece
    // that fails to parse. For example, "{}\n{}\n" becomes "{}\n{}" and yields two pieces.
    for (const QString& line : out.chopped(1).split('\n')) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        // The EXPECT lines above record the failure but do not stop, so one bad line throws away
        // the objects gathered so far. The caller then sees size 0 and its own size check stops
        // the test before it indexes into half a result.
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return QJsonArray();
        objects.append(doc.object());
    }
    return objects;
}

// Runs the built program, whose path is compiled in as QUILLMAR_BINARY, and waits for its result.
// The locale defaults to C.UTF-8, so a test that gives no --lang gets English messages whatever
// the desktop's language is; the language tests pass another locale as the last argument.
ProgramRun runQuillmar(const QStringList& args, const QString& home = QString(),
                       const QString& stdoutFile = QString(), const QString& lang = "C.UTF-8") {
    fixture::ProgramEnvironment env;
    env.lang = lang;
    env.home = home;
    env.stdoutFile = stdoutFile;
    return fixture::runProgram(QStringLiteral(QUILLMAR_BINARY), args, env);
}

// Each test gets a new fixture object from googletest, hence a prefix of its own, so files that
// one test writes are not seen by the next. The two libraries of SetUp are part of what the tests
// count: a third *.dll in WINDOWS/SYSTEM would shift the row numbers and record counts expected
// below.
class CommandLineTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    void SetUp() override {
        fixture::NeSpec s;
        s.moduleName = "KRNL";
        s.description = "Kernel of the day";
        prefix.writeC("WINDOWS/SYSTEM/krnl.dll", fixture::neFile(s));
        prefix.writeC("WINDOWS/SYSTEM/dos.dll", fixture::dosFile());
    }
    // Returned by value, so a test can append to it with << or + without changing it for the next
    // run. Later words win over earlier ones: a test that appends a second --prefix expects that
    // one to be used.
    QStringList base() const { return {"--list", "--prefix", prefix.root()}; }
};

// No directory and no pattern are given, so this also fixes the defaults: the heading shows
// C:\WINDOWS\SYSTEM and *.DLL. The layout is title, empty line, heading, empty line, column names,
// then one row per file.
TEST_F(CommandLineTest, TextOutputIsTheClipboardTextWithLineFeeds) {
    const ProgramRun r = runQuillmar(base() << "--lang"
                                            << "en");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString size1 = QString::number(QFileInfo(prefix.driveC() + "/WINDOWS/SYSTEM/dos.dll").size());
    const QStringList lines = r.out.split('\n');
    // Guards the fixed indexes up to lines[6]: five lines of head and the rows of the two
    // libraries. An ASSERT is needed, as reading past the end of the list would end the whole test
    // program.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "Tessaly for Windows");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "C:\\WINDOWS\\SYSTEM\\*.DLL");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "\t|File Size|\t|File Name|\t|Version|\t|Module Name|\t|Description|");
    // Rows are sorted by name, so DOS.DLL comes before KRNL.DLL. The first column is the marker,
    // two blanks here and "o" for the NE library. The size is padded with zeros to nine digits, so
    // a file below 1000 bytes starts with "000,000,".
    EXPECT_TRUE(lines[5].startsWith("  \t000,000,")) << lines[5].toStdString();
    EXPECT_TRUE(lines[5].endsWith("\tDOS.DLL\t--\t--\t<DOS application>")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith("o\t")) << lines[6].toStdString();
    EXPECT_TRUE(lines[6].endsWith("\tKRNL.DLL\t<no version>\tKRNL\tKernel of the day"))
        << lines[6].toStdString();
    // Text that ends with a line feed leaves an empty last piece after split; anything else here
    // means that the last row was not ended.
    EXPECT_EQ(lines.last(), "");
    EXPECT_FALSE(r.out.contains('\r'));
}

TEST_F(CommandLineTest, GermanAndJson) {
    const ProgramRun de = runQuillmar(base() << "--lang"
                                             << "de"
                                             << "C:\\WINDOWS\\SYSTEM"
                                             << "*.DLL");
    ASSERT_EQ(de.exitCode, 0);
    EXPECT_TRUE(de.out.startsWith(QString::fromUtf8("Tessaly für Windows\n")));
    EXPECT_TRUE(de.out.contains(QString::fromUtf8("|Dateigröße|")));
    EXPECT_TRUE(de.out.contains("<DOS-Applikation>"));

    // Only a directory is given: the pattern falls back to *.DLL, which is why exactly the two
    // libraries of SetUp come back.
    const ProgramRun js = runQuillmar(base() << "--json"
                                             << "c:\\windows\\system");
    ASSERT_EQ(js.exitCode, 0) << js.err.toStdString();
    const QJsonArray array = jsonLines(js.out);
    ASSERT_EQ(array.size(), 2);
    // Records keep the sort order of the text listing, with DOS.DLL at index 0 and KRNL.DLL at
    // index 1. The "number" field counts from 1, so this record carries 2.
    const QJsonObject krnl = array[1].toObject();
    for (const char* key : {"number", "marker", "sizeText", "name", "version", "moduleName", "description",
                            "path", "hostPath", "kind", "size"})
        EXPECT_TRUE(krnl.contains(key)) << key;
    EXPECT_FALSE(krnl.contains("hostPathBase64")); // the text names the file
    EXPECT_EQ(krnl["number"].toInt(), 2);
    EXPECT_EQ(krnl["kind"].toString(), "NE");
    EXPECT_EQ(krnl["moduleName"].toString(), "KRNL");
    EXPECT_EQ(krnl["path"].toString(),
              "c:\\windows\\system\\krnl.dll"); // as typed, resolved without regard to case
    EXPECT_EQ(krnl["hostPath"].toString(), prefix.driveC() + "/WINDOWS/SYSTEM/krnl.dll");
    // JSON numbers reach Qt as doubles, so the value is converted back to an integer before it is
    // compared with the size on disk.
    EXPECT_EQ(qint64(krnl["size"].toDouble()),
              QFileInfo(prefix.driveC() + "/WINDOWS/SYSTEM/krnl.dll").size());
}

TEST_F(CommandLineTest, HostPathsAreShownThroughTheirDrive) {
    // With Z: at the root of the file system, the same folder can be reached through two drives.
    // Without this mapping C: would be the only candidate, and the choice between drives would not
    // be tested.
    prefix.mapDrive('Z', "/");
    const ProgramRun r = runQuillmar(base() << "--lang"
                                            << "en" << prefix.driveC() + "/WINDOWS/SYSTEM"
                                            << "*.*");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // drive_c lies deeper under C: than under Z:, so C: names it.
    EXPECT_EQ(r.out.split('\n')[2], "C:\\WINDOWS\\SYSTEM\\*.*");
}

// The codes kept here are 1 for a valid request that matches no file and 2 for a request that
// cannot be carried out. In both cases standard error holds exactly one line, so scripts can log
// it as it is.
TEST_F(CommandLineTest, ExitCodes) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* errContains;
    } cases[] = {
        {{"--lang", "en", "C:\\WINDOWS\\SYSTEM", "*.386"}, 1, "No '*.386'-file found."},
        {{"--lang", "de", "C:\\WINDOWS\\SYSTEM", "*.386"}, 1, "Keine '*.386'-Datei gefunden."},
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--lang", "fr"}, 2, "unknown language"},
        {{"C:\\NOWHERE"}, 2, "does not exist"},
        {{"Q:\\"}, 2, "does not exist"},
        {{"/nonexistent-folder-of-quillmar"}, 2, "does not exist"},
        // A name's control characters are not sent to the terminal, and the message
        // stays one line.
        {{"/nonexistent\nfolder\x1b[31m"}, 2, "the directory '/nonexistent?folder?[31m' does not exist"},
        {{"a", "b", "c"}, 2, "too many arguments"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const ProgramRun r = runQuillmar(base() + k.args);
        EXPECT_EQ(r.exitCode, k.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.errContains))) << r.err.toStdString();
        // This count also proves the control character case: the name holds a line feed, which
        // would give a second line if it were printed unchanged. It becomes "?", as does the
        // escape character, while the printable rest "[31m" stays.
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
    }
}

// Words that look like options but are none, and positional words beside --modules, are
// refused with the usage line; after "--" every word is a directory or pattern.
TEST_F(CommandLineTest, OptionsAndPositionalWords) {
    // A file whose name starts with a dash: the pattern -*.DLL can match it only when the word is
    // not taken for an option. The same words without "--" must fail with 2, and -*.EXE after "--"
    // gives 1, as an ordinary pattern without a match does.
    prefix.writeC("WINDOWS/SYSTEM/-old.dll", fixture::dosFile());
    struct Case {
        QStringList args;
        int exitCode;
        const char* errContains; // nullptr: nothing on standard error
        const char* outContains; // nullptr: nothing on standard output
    } cases[] = {
        {{"-x"}, 2, "unknown option -x; usage: quillmar --list", nullptr},
        {{"-"}, 2, "unknown option -; usage: quillmar --list", nullptr},
        {{"-OLD"}, 2, "unknown option -OLD; usage: quillmar --list", nullptr},
        {{"C:\\WINDOWS\\SYSTEM", "-*.DLL"}, 2, "unknown option -*.DLL; usage: quillmar --list", nullptr},
        {{"--", "C:\\WINDOWS\\SYSTEM", "-*.DLL"}, 0, nullptr, "\t-OLD.DLL\t--\t--\t<DOS application>\n"},
        {{"--", "C:\\WINDOWS\\SYSTEM", "-*.EXE"}, 1, "No '-*.EXE'-file found.", nullptr},
        {{"--", "--json"}, 2, "the directory '--json' does not exist", nullptr},
        {{"--", "--list"}, 2, "the directory '--list' does not exist", nullptr},
        {{"--modules", "C:\\WINDOWS\\SYSTEM"},
         2,
         "--modules takes no directory or pattern: C:\\WINDOWS\\SYSTEM; usage: quillmar --list",
         nullptr},
        {{"C:\\WINDOWS\\SYSTEM", "*.DLL", "--modules"},
         2,
         "--modules takes no directory or pattern",
         nullptr},
        {{"--modules", "--", "*.DLL"}, 2, "--modules takes no directory or pattern: *.DLL", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        // --lang stands before the words of the case, because some cases contain "--", after which
        // it would be read as a directory or pattern instead of an option.
        const ProgramRun r = runQuillmar(base() << "--lang"
                                                << "en" << k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err.toStdString();
        // A nullptr in the table is a demand, not a gap: the stream must then be empty. A success
        // that also prints a warning fails, and so does an error that also prints a part of the
        // listing.
        if (k.errContains) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.errContains))) << r.err.toStdString();
            EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
        } else {
            EXPECT_EQ(r.err, "");
        }
        if (k.outContains)
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(k.outContains))) << r.out.toStdString();
        else
            EXPECT_EQ(r.out, "");
    }
}

// Messages about the command line come in the language of --lang, wherever it stands,
// else of the host locale; those about the directory in the listing's language.
TEST_F(CommandLineTest, MessagesInTheUsersLanguage) {
    // base() gives no --lang, so the host locale decides unless the case names a language. The
    // pairs cover both directions: --lang after the bad word still wins over the locale, and the
    // unusable value "fr" falls back to the locale, where de_AT counts as German just as de_DE
    // does.
    struct Case {
        QStringList args;
        const char* hostLang;
        const char* errContains;
    } cases[] = {
        {{"--lang", "de", "-x"},
         "C.UTF-8",
         "quillmar: unbekannte Option -x; Aufruf: quillmar --list [--modules]"},
        {{"-x", "--lang=de"}, "C.UTF-8", "quillmar: unbekannte Option -x; Aufruf:"},
        {{"-x"}, "de_DE.UTF-8", "quillmar: unbekannte Option -x; Aufruf:"},
        {{"-x", "--lang", "en"}, "de_DE.UTF-8", "quillmar: unknown option -x; usage:"},
        {{"--lang", "fr"}, "de_AT.UTF-8", "unbekannte Sprache 'fr' (de oder en); Aufruf:"},
        {{"--lang", "de", "--modules", "*.DLL"},
         "C.UTF-8",
         "quillmar: --modules nimmt kein Verzeichnis und kein Muster: *.DLL; Aufruf:"},
        {{"--lang", "de", "a", "b", "c"}, "C.UTF-8", "quillmar: zu viele Argumente: c; Aufruf:"},
        {{"--lang", "de", "--prefix", "/nonexistent-prefix-of-quillmar"},
         "C.UTF-8",
         "quillmar: der Präfix-Ordner '/nonexistent-prefix-of-quillmar' existiert nicht"},
        {{"--lang", "de", "C:\\NOWHERE"},
         "C.UTF-8",
         "quillmar: das Verzeichnis 'C:\\NOWHERE' existiert nicht"},
        {{"--lang", "de", "/usr"}, "C.UTF-8", "quillmar: das Verzeichnis '/usr' liegt auf keinem Laufwerk"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString() + " LANG=" + k.hostLang);
        // The two empty strings keep the defaults for the home folder and the standard output
        // file; only the locale differs from an ordinary run.
        const ProgramRun r = runQuillmar(base() + k.args, QString(), QString(), k.hostLang);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.errContains))) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
    }
}

// The window is asked for with a prefix folder that is not there: it says so in the
// desktop's language, as the command line does, before any window opens.
TEST_F(CommandLineTest, AMissingPrefixOfTheWindowIsNamedInTheDesktopsLanguage) {
    const struct {
        const char* lang;
        const char* says;
    } cases[] = {
        {"C.UTF-8", "quillmar: the prefix folder '/nonexistent-prefix-of-quillmar?' does not exist\n"},
        {"de_DE.UTF-8", "quillmar: der Präfix-Ordner '/nonexistent-prefix-of-quillmar?' existiert nicht\n"},
    };
    // The program is started with no variables but those set below, so the folder for Qt has to be
    // supplied too. It must outlive both runs, hence its place outside the loop.
    QTemporaryDir runtime; // as a desktop session has it, so that Qt has nothing to say
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lang);
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", prefix.root());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("LANG", k.lang);
        // The offscreen platform takes the place of a display. Without it the run would end with
        // the message about the missing display, which comes before the prefix folder is looked
        // at, and the text compared below would not be reached.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const ProgramRun r = fixture::runProgramIn(QStringLiteral(QUILLMAR_BINARY),
                                                   {"--prefix", "/nonexistent-prefix-of-quillmar\x1b"}, env);
        EXPECT_EQ(r.exitCode, 2);
        // The whole of standard error is compared, so an additional line from Qt fails the test as
        // well. The escape character at the end of the folder's name must appear as "?".
        EXPECT_EQ(r.err, QString::fromUtf8(k.says));
    }
}

TEST_F(CommandLineTest, OutputThatCannotBeWrittenIsNoSuccess) {
    // /dev/full is a Linux device on which each write fails as on a full disk. Where it is
    // missing, the whole test is skipped, including the part with the size limit.
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Enough files that the listing outgrows a 1-byte file-size limit at once.
    for (int i = 0; i < 40; ++i)
        prefix.writeC(QString("WINDOWS/SYSTEM/lib%1.dll").arg(i), fixture::dosFile());
    // The file-size limit acts on regular files, so this case needs a real target file and cannot
    // use a device.
    const QString limited = prefix.root() + "/limited.txt";
    struct Case {
        const char* name;
        QString target;
        bool fileSizeLimit;
        const char* reason; // what the one line names after "cannot write the listing: "
    };
    const Case cases[] = {
        {"full disk", "/dev/full", false, "no space left on the medium"},
        // Without the signal ignored, SIGXFSZ would end the program with the file cut.
        {"file-size limit", limited, true, "the file grows too large"},
    };
    // Plain and recursive listings, each as text and as JSON. All four forms have to notice the
    // failed write and turn it into exit code 2 instead of reporting success over a cut listing.
    const QStringList forms[] = {{}, {"--json"}, {"--recursive"}, {"--recursive", "--json"}};
    for (const Case& c : cases) {
        for (const QStringList& form : forms) {
            SCOPED_TRACE(std::string(c.name) + " " + form.join(' ').toStdString());
            // The limit is handed to the runner as a function and not set here, because setrlimit
            // acts on the calling process and would otherwise restrict the test program itself.
            const std::function<void()> limitFileSize = [] {
                // Soft and hard limit are both 1024 bytes. The folder holds 42 libraries, the 40
                // from above and the two of SetUp, and a text row takes nearly 50 bytes, so even
                // the shortest form comes to about 2000 bytes and must run into the limit.
                const rlimit one{1024, 1024};
                ::setrlimit(RLIMIT_FSIZE, &one);
            };
            const fixture::ProgramBytesRun r = fixture::runProgramForBytes(
                QStringLiteral(QUILLMAR_BINARY),
                base() << "--lang"
                       << "en" << form,
                fixture::testEnvironment({}), c.fileSizeLimit ? limitFileSize : nullptr, c.target);
            // Code -1 stands for a run that did not end by itself. It is told apart first, since a
            // program killed by a signal or hanging on the failed write is another error than a
            // wrong exit code.
            ASSERT_NE(r.exitCode, -1) << "did not end normally within a minute";
            EXPECT_EQ(r.exitCode, 2);
            const QString& err = r.err;
            EXPECT_TRUE(err.endsWith(QString("cannot write the listing: ") + c.reason + "\n"))
                << err.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
        }
    }
}

// --copies NAME and --version-info FILE are modes with an operand: options may stand
// before or after it, and between the mode and its operand.
TEST_F(CommandLineTest, OptionsComeInAnyOrderAroundTheModesOperand) {
    // The library carries a version block, even though it is built from defaults, so that
    // --version-info has something to report and the good cases can end with 0.
    fixture::NeSpec quill;
    quill.version = fixture::VersionInfo{};
    // The path returned by writeC serves as the operand of --version-info. The second file exists
    // as well, so the case with two files fails because of their number and not because one is
    // missing.
    const QString file = prefix.writeC("WINDOWS/SYSTEM/quill.dll", fixture::neFile(quill));
    const QString other = prefix.writeC("WINDOWS/other.dll", fixture::neFile(quill));
    // What standard output must look like: JSON records, a text report, or nothing at all. The
    // cases without output are those that end with 1 or 2.
    enum Output { Json, Text, None };
    struct Case {
        QStringList args;
        int exitCode;
        Output output;
        const char* errContains; // nullptr: nothing on standard error
    } cases[] = {
        {{"--version-info", "--json", file}, 0, Json, nullptr},
        {{"--json", "--version-info", file}, 0, Json, nullptr},
        {{file, "--version-info", "--json"}, 0, Json, nullptr},
        {{"--version-info", file, "--lang", "de", "--json"}, 0, Json, nullptr},
        {{"--version-info=" + file, "--json"}, 0, Json, nullptr},
        {{"--version-info", "--lang", "en", file}, 0, Text, nullptr},
        {{"--copies", "--json", "quill.dll"}, 0, Json, nullptr},
        {{"--json", "--copies", "quill.dll", "--drives", "c"}, 0, Json, nullptr},
        {{"quill.dll", "--drives", "c", "--copies", "--json"}, 0, Json, nullptr},
        {{"--copies", "--drives", "c", "quill.dll"}, 0, Text, nullptr},
        {{"--copies=quill.dll", "--json"}, 0, Json, nullptr},
        {{"--version-info", "--json"}, 2, None, "--version-info needs a file;"},
        {{"--version-info=", "--json"}, 2, None, "--version-info needs a file;"},
        {{"--version-info", "--json", file, other}, 2, None, "--version-info takes one file only: "},
        {{"--copies", "--json", "--drives", "c"}, 2, None, "--copies needs a file name;"},
        {{"--copies=", "--json"}, 2, None, "--copies needs a file name;"},
        {{"--copies", "quill.dll", "--json", "other.dll"},
         2,
         None,
         "--copies takes no directory or pattern: other.dll"},
        {{"--copies", "quill.dll", "--copies", "other.dll"},
         2,
         None,
         "--copies takes no directory or pattern: other.dll"},
        {{"--copies", "quill.dll", "--list"}, 2, None, "exclude each other"},
        {{"--copies", "quill.dll", "--hash"}, 2, None, "--hash goes with --list only;"},
        {{"--version-info", file, "--recursive"}, 2, None, "--recursive goes with --list only;"},
        {{"--list", "--modules", "--recursive"}, 2, None, "--recursive and --modules exclude each other"},
        {{"--list", "--recursive", "--json", "C:\\WINDOWS", "quill.dll"}, 0, Json, nullptr},
        {{"--recursive", "C:\\WINDOWS", "--list"}, 0, Text, nullptr},
        {{"--list", "--recursive", "C:\\WINDOWS", "none.zzz"}, 1, None, "No 'NONE.ZZZ'-file found."},
        {{"--list", "--recursive", "C:\\NOWHERE"}, 2, None, "the directory 'C:\\NOWHERE' does not exist"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        // base() is not used here, because it brings --list along, and that would clash with
        // --copies or --version-info in nearly every case. The mode comes from the case itself.
        // The leading --lang en keeps the messages English; one case overrides it with a later
        // --lang.
        const ProgramRun r = runQuillmar(QStringList{"--prefix", prefix.root(), "--lang", "en"} + k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err.toStdString();
        if (k.errContains)
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.errContains))) << r.err.toStdString();
        else
            EXPECT_EQ(r.err, "");
        switch (k.output) {
        case Json:
            // An empty result stands for two things, no output at all and a line that is no JSON
            // object; in the second case jsonLines has already recorded which line it was.
            EXPECT_FALSE(jsonLines(r.out).isEmpty()) << r.out.toStdString();
            break;
        case Text:
            EXPECT_FALSE(r.out.startsWith('{'));
            // Either title is accepted for any text case, as the modes start differently: the copy
            // report opens with the directories line, the others with the program's title. This
            // proves that a report was printed, not which mode printed it.
            EXPECT_TRUE(r.out.startsWith("Tessaly for Windows\n") ||
                        r.out.startsWith("Directories holding the file quill.dll:\n"))
                << r.out.toStdString();
            break;
        case None:
            EXPECT_EQ(r.out, "");
            break;
        }
    }
}

// --list --recursive over a tree, end to end: one block per folder after one title, and
// the same bytes with one thread and with many; --hash on a plain --list too.
TEST_F(CommandLineTest, RecursiveListingIsTheSameWithOneThreadAndMany) {
    // Both %1 are replaced by the same number, so the paths run from TREE/d00/s/lib00.dll to
    // TREE/d39/s/lib39.dll. The folders d00 to d39 hold no library themselves. Every third file is
    // an NE library and the others are DOS programs, so the rows differ in kind.
    for (int i = 0; i < 40; ++i)
        prefix.writeC(QString("TREE/d%1/s/lib%1.dll").arg(i, 2, 10, QChar('0')),
                      i % 3 ? fixture::dosFile() : fixture::neFile(fixture::NeSpec{}));
    prefix.writeC("TREE/top.dll", fixture::dosFile());
    QByteArray one;
    for (const char* threads : {"1", "3", "32"}) {
        SCOPED_TRACE(threads);
        // The variable is set just for this run and removed before the first ASSERT. A failed
        // ASSERT leaves the function at once, and the thread count would otherwise stay set for
        // the tests that follow.
        qputenv("QUILLMAR_THREADS", threads);
        const ProgramRun r = runQuillmar(base() << "--recursive" << "--hash" << "--lang" << "en" << "C:\\TREE");
        qunsetenv("QUILLMAR_THREADS");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The first pass, with one thread, becomes the reference and has its contents checked; the
        // passes with 3 and 32 threads need only equal it byte for byte. The list must therefore
        // keep "1" in front.
        if (one.isEmpty()) {
            one = r.out.toUtf8();
            const QStringList lines = r.out.split('\n');
            EXPECT_EQ(lines[0], "Tessaly for Windows");
            EXPECT_EQ(lines[2], "C:\\TREE\\*.DLL");
            EXPECT_TRUE(lines[4].endsWith("\t|SHA-256|")) << lines[4].toStdString();
            EXPECT_EQ(r.out.count("Tessaly for Windows"), 1);
            // One header per block: 40 folders named s and TREE itself make 41. The folders d00 to
            // d39 hold no matching file and add none. A larger count would mean empty blocks, a
            // smaller one lost folders.
            EXPECT_EQ(r.out.count("\t|File Name|\t"), 41);
            EXPECT_TRUE(r.out.contains("\nC:\\TREE\\D39\\S\\*.DLL\n")) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.out.toUtf8(), one);
        }
    }

    // Without --recursive the same folder yields only top.dll, since the other libraries lie two
    // levels further down. The hash expected below is computed from the file on disk,
    // independently of the program.
    const ProgramRun plain = runQuillmar(base() << "--hash" << "--json" << "C:\\TREE");
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QJsonArray files = jsonLines(plain.out);
    ASSERT_EQ(files.size(), 1);
    QFile top(prefix.driveC() + "/TREE/top.dll");
    ASSERT_TRUE(top.open(QIODevice::ReadOnly));
    EXPECT_EQ(files[0].toObject()["sha256"].toString(),
              QString::fromLatin1(QCryptographicHash::hash(top.readAll(), QCryptographicHash::Sha256).toHex()));
}

// A folder of the tree that cannot be read is named with its reason in the program's own
// words of the language asked for, and the rest is listed.
TEST_F(CommandLineTest, AnUnreadableFolderIsNamedInTheUsersLanguage) {
    prefix.writeC("TREE/open/a.dll", fixture::dosFile());
    prefix.writeC("TREE/shut/b.dll", fixture::dosFile());
    const QString shut = prefix.driveC() + "/TREE/shut";
    // Write permission alone lets nobody list the folder, so opening it fails with an access
    // error. The folder open beside it shows that the walk goes on.
    ASSERT_TRUE(QFile::setPermissions(shut, QFileDevice::WriteOwner));
    const struct {
        const char* lang;
        QString says;
    } cases[] = {
        {"en", "quillmar: the folder '" + shut + "' cannot be read: access denied (no permission)\n"},
        {"de", "quillmar: der Ordner '" + shut +
                   "' kann nicht gelesen werden: Zugriff verweigert (keine Berechtigung)\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lang);
        // Root may read a folder whatever its permissions say, and then no message would come. The
        // run is therefore started through the fixture's hook for giving up those rights, so that
        // the test also works in a container that runs as root.
        const fixture::ProgramBytesRun r = fixture::runProgramForBytes(
            QStringLiteral(QUILLMAR_BINARY), base() << "--recursive" << "--lang" << k.lang << "C:\\TREE",
            fixture::testEnvironment({}), fixture::startWithoutRootRights);
        // Skipping a folder is no failure of the listing: the code stays 0 and the message on
        // standard error is the sole sign. That stream is compared as a whole, so the folder must
        // be named exactly once and nothing else may be printed.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, k.says);
        EXPECT_TRUE(r.out.contains("A.DLL"));
    }
    // The permissions are given back so that the removal of the temporary prefix can enter the
    // folder and delete what is in it.
    QFile::setPermissions(shut, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// Every string in a JSON value, at any depth.
void collectStrings(const QJsonValue& v, QStringList& out) {
    // Numbers, booleans and null fall through the three tests and add nothing; a nested array or
    // object is walked by calling this function again with the same list.
    if (v.isString()) out << v.toString();
    if (v.isArray())
        for (const QJsonValue& e : v.toArray())
            collectStrings(e, out);
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Keys are collected like values, because some of them come from the files: the names
            // of the version strings, such as FileDescription, are keys in the report.
            out << it.key();
            collectStrings(it.value(), out);
        }
    }
}

// Control characters here are those below 0x20, DEL at 0x7F and the range 0x80 to 0x9F. A tab or
// line feed counts too, while a no-break space at 0xA0 does not. The escape character 0x1B planted
// in the fixtures is found by the first test.
bool holdsControl(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) return true;
    return false;
}

// The bytes a script opens: hostPathBase64 where it is given, else hostPath.
QByteArray hostBytes(const QJsonObject& o) {
    // The result stays a byte array, because the decoded name need not be valid UTF-8 and would be
    // damaged by a trip through QString. The base64 text itself is plain ASCII, so toLatin1 loses
    // nothing.
    if (o.contains("hostPathBase64"))
        return QByteArray::fromBase64(o["hostPathBase64"].toString().toLatin1());
    return o["hostPath"].toString().toUtf8();
}

} // namespace

// One convention for the three modes: JSON Lines, numbers as numbers, times in ISO 8601
// beside the shown text, no control character in any string, kinds as words, and host
// paths that name the file even where the name is no UTF-8.
TEST_F(CommandLineTest, JsonLinesOfEveryMode) {
    fixture::VersionInfo v;
    // The description holds a carriage return, a line feed and an escape character. In the output
    // the first two become one blank each and the third a "?", so "Line\r\nbreak\x1B[2J" is
    // expected as "Line  break?[2J", with two blanks.
    v.tables.push_back({"040904E4", {{"FileDescription", "Line\r\nbreak\x1B[2J"}, {"InternalName", "CAFE"}}});
    v.translations.push_back({0x0409, 1252});
    fixture::PeSpec pe;
    pe.versions = {{0x0409, v}};
    fixture::LeSpec le;
    le.version = v;
    // A lone byte 0xE9 is no valid UTF-8. The listing reads it as the letter é of the ANSI code
    // page, so the file is shown as CAFÉ.DLL, but that text does not lead back to the name on
    // disk.
    const QByteArray latin = "caf\xE9.dll";
    prefix.writeCRaw("JSON/" + latin, fixture::peFile(pe));
    prefix.writeCRaw("JSON/esc\x1B.dll", fixture::dosFile());
    prefix.writeC("JSON/vxd.386", fixture::leFile(le));
    prefix.writeC("JSON/font.ttf", fixture::trueTypeFile(fixture::fontNames("Fixture Sans")));
    prefix.writeC("JSON/pic.bmp", fixture::bitmapFile(4, 2, 8));
    prefix.writeC("JSON/readme.txt", QByteArray("plain text"));
    prefix.writeC("JSON/clip.wmf", fixture::placeableMetafile(0, 0, 1440, 720, 1440));
    prefix.writeC("JSON/main.grp", fixture::groupFile("Main"));
    prefix.writeC("JSON/ding.wav", fixture::waveFile(1, 11025, 11025, 8, 100));
    prefix.writeC("JSON/title.dat", fixture::hashBangTitleFile("#!2x", 82, "Title", "Hello"));
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break the "e" would be read as part of \xDF. The invalid bytes are in the folder's name this
    // time, while the file's own name is plain.
    prefix.writeCRaw("Gr\xFC\xDF"
                     "e/vxd.386",
                     fixture::leFile(le));

    const ProgramRun list =
        runQuillmar({"--list", "--json", "--prefix", prefix.root(), "--lang", "en", "C:\\JSON", "*.*"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray files = jsonLines(list.out);
    // Keyed by the shown name, which is upper-cased and has "?" for the escape character. The map
    // holds one entry for each file written to JSON, so its size is also the expected number of
    // records.
    const QMap<QString, QString> kinds = {{QString::fromUtf8("CAFÉ.DLL"), "PE"},
                                          {"ESC?.DLL", "MZ"},
                                          {"VXD.386", "LE"},
                                          {"FONT.TTF", "TrueType"},
                                          {"PIC.BMP", "Bitmap"},
                                          {"CLIP.WMF", "Metafile"},
                                          {"MAIN.GRP", "Group"},
                                          {"DING.WAV", "Wave"},
                                          {"TITLE.DAT", "Signature"},
                                          {"README.TXT", "Other"}};
    ASSERT_EQ(files.size(), kinds.size()) << list.out.toStdString();
    for (const QJsonValue& value : files) {
        const QJsonObject o = value.toObject();
        const QString name = o["name"].toString();
        SCOPED_TRACE(name.toStdString());
        // A name that is not in the map yields "<not expected>", which equals no kind. Together
        // with the size check above, this catches a record that appears twice or under a wrong
        // name as long as its name is not one of those listed.
        EXPECT_EQ(o["kind"].toString(), kinds.value(name, "<not expected>"));
        EXPECT_TRUE(o["number"].isDouble());
        // isDouble holds for a JSON number only; a size written as a string such as "1,500" would
        // fail here.
        EXPECT_TRUE(o["size"].isDouble());
        QStringList strings;
        collectStrings(o, strings);
        for (const QString& text : strings)
            EXPECT_FALSE(holdsControl(text)) << text.toStdString();
        const QByteArray bytes = hostBytes(o);
        struct stat st;
        // The file is opened the way a script would do it, by the bytes from the record. If the
        // size on disk equals the one in the record, the path names an existing file of that
        // length and not just a similar text.
        ASSERT_EQ(::stat(bytes.constData(), &st), 0) << bytes.toStdString();
        EXPECT_EQ(qint64(st.st_size), qint64(o["size"].toDouble()));
        // The text names the file where it can; base64 is given exactly where it cannot.
        const bool plain = name != QString::fromUtf8("CAFÉ.DLL") && name != "ESC?.DLL";
        EXPECT_EQ(o.contains("hostPathBase64"), !plain);
        if (name == QString::fromUtf8("CAFÉ.DLL")) {
            EXPECT_TRUE(bytes.endsWith("/JSON/" + latin));
            EXPECT_EQ(o["description"].toString(), "<32-bit application> [(VerInfo) --> Line  break?[2J]");
        }
        if (name == "ESC?.DLL") {
            EXPECT_TRUE(bytes.endsWith("/JSON/esc\x1B.dll"));
        }
    }

    // vxd.386 was written to two folders, JSON and the one with invalid bytes, so two rows are
    // expected. Limiting the search to drive C: keeps other drives out of the count.
    const ProgramRun copies =
        runQuillmar({"--copies", "VXD.386", "--json", "--prefix", prefix.root(), "--drives", "c"});
    ASSERT_EQ(copies.exitCode, 0) << copies.err.toStdString();
    const QJsonArray rows = jsonLines(copies.out);
    ASSERT_EQ(rows.size(), 2) << copies.out.toStdString();
    for (const QJsonValue& value : rows) {
        const QJsonObject o = value.toObject();
        SCOPED_TRACE(o["directory"].toString().toStdString());
        const QByteArray bytes = hostBytes(o);
        struct stat st;
        ASSERT_EQ(::stat(bytes.constData(), &st), 0) << bytes.toStdString();
        EXPECT_TRUE(o["size"].isDouble());
        EXPECT_EQ(qint64(o["size"].toDouble()), qint64(st.st_size));
        // The shown text may group its digits with commas; with these removed it must be the same
        // number as "size".
        EXPECT_EQ(o["sizeText"].toString().remove(','), QString::number(st.st_size)); // the shown text beside
        const QDateTime modified = QDateTime::fromString(o["modified"].toString(), Qt::ISODate);
        ASSERT_TRUE(modified.isValid()) << o["modified"].toString().toStdString();
        // Compared in seconds since the epoch: a time written with the wrong offset would still
        // parse but miss the file's time by that offset.
        EXPECT_EQ(modified.toSecsSinceEpoch(), qint64(st.st_mtime));
        EXPECT_FALSE(o["dateTime"].toString().isEmpty());
        // The extra field depends on the whole path, not on the file name alone: vxd.386 is plain
        // in both rows, and only the row from the folder with invalid bytes has it.
        EXPECT_EQ(o.contains("hostPathBase64"), bytes.contains("Gr\xFC\xDF"
                                                               "e"));
    }

    // The name is typed in UTF-8, while the file on disk has the single byte 0xE9. The program has
    // to find it by its shown text, and the last check confirms that the report gives the real
    // bytes.
    const ProgramRun version = runQuillmar(
        {"--version-info", QString::fromUtf8("C:\\JSON\\café.dll"), "--json", "--prefix", prefix.root()});
    ASSERT_EQ(version.exitCode, 0) << version.err.toStdString();
    const QJsonArray report = jsonLines(version.out);
    ASSERT_EQ(report.size(), 1) << version.out.toStdString();
    const QJsonObject o = report[0].toObject();
    QStringList strings;
    collectStrings(o, strings);
    for (const QString& text : strings)
        EXPECT_FALSE(holdsControl(text)) << text.toStdString();
    // Looking up a missing key in a Qt JSON value gives an undefined value instead of a crash, so
    // a missing part of the report shows up as a failed check here and in the next line.
    EXPECT_TRUE(o["fixed"]["offset"].isDouble());
    EXPECT_EQ(o["translations"][0]["strings"]["FileDescription"].toString(), "Line  break?[2J");
    EXPECT_TRUE(hostBytes(o).endsWith("/JSON/" + latin));
}

// The 16-bit placeholder modules of a Wine prefix (0 at 0x18, the NE header at 0x60)
// keep their version description in the listing and their version information.
TEST_F(CommandLineTest, PlaceholderModulesKeepTheirVersion) {
    fixture::VersionInfo v;
    v.tables.push_back({"040904E4", {{"FileDescription", "Wine mouse driver"}}});
    v.translations.push_back({0x0409, 1252});
    fixture::NeSpec mouse;
    mouse.moduleName = "MOUSE";
    mouse.version = v;
    // These two values make the difference from an ordinary NE file: the header lies at 0x60 and
    // the relocation table offset is 0. A file like this is listed as a DOS program.
    mouse.headerOffset = 0x60;
    mouse.relocationTableOffset = 0;
    prefix.writeC("WINDOWS/SYSTEM/mouse.drv", fixture::neFile(mouse));
    const ProgramRun list = runQuillmar(base() << "--lang"
                                               << "en"
                                               << "C:\\WINDOWS\\SYSTEM"
                                               << "*.drv");
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // The version and module name columns show "--" as for any DOS program, although the fixture
    // sets the name MOUSE. Only the description differs, with the text from the version block put
    // behind the kind.
    EXPECT_TRUE(
        list.out.contains("\tMOUSE.DRV\t--\t--\t<DOS application> [(VerInfo) --> Wine mouse driver]\n"))
        << list.out.toStdString();
    const ProgramRun version = runQuillmar(
        {"--prefix", prefix.root(), "--lang", "en", "--version-info", "C:\\WINDOWS\\SYSTEM\\MOUSE.DRV"});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_TRUE(version.out.contains("\nFileDescription\tWine mouse driver\n")) << version.out.toStdString();
}

// Wine's own modules, its placeholders and native files, with the DLL overrides of the
// prefix's user.reg, in the JSON of the three modes.
TEST_F(CommandLineTest, OriginAndDllOverrideInJson) {
    // Puts the given text into the DOS stub of a finished file. The tests below tell Wine's own
    // modules and its placeholders from native files by this text, as the rest of the file is
    // built in the same way.
    const auto marked = [](fixture::Bytes b, const std::string& mark) {
        return fixture::withDosStubText(b, mark);
    };
    // The offset decides how much room the stub has. The DOS header takes 64 bytes, so a PE header
    // at 0x80 leaves 64 bytes for a mark, 0x60 leaves 32, enough for the 20 characters of the
    // placeholder text, and 0x40 leaves none, which suits the native files.
    const auto pe = [](uint32_t at, bool library) {
        fixture::PeSpec s;
        s.headerOffset = at;
        s.library = library;
        fixture::VersionInfo v;
        v.tables.push_back({"040904E4", {{"FileDescription", "Sample"}}});
        v.translations.push_back({0x0409, 1252});
        s.versions = {{0x0409, v}};
        return fixture::peFile(s);
    };
    fixture::NeSpec ne16;
    ne16.headerOffset = 0x80;
    prefix.writeC("ORIGIN/builtin.dll", marked(pe(0x80, true), "Wine builtin DLL"));
    prefix.writeC("ORIGIN/place.dll", marked(pe(0x60, true), "Wine placeholder DLL"));
    prefix.writeC("ORIGIN/native.dll", pe(0x40, true));
    prefix.writeC("ORIGIN/plain.dll", pe(0x40, true));
    prefix.writeC("ORIGIN/tool.exe", marked(pe(0x80, false), "Wine builtin DLL"));
    prefix.writeC("ORIGIN/krnl16.dll", marked(fixture::neFile(ne16), "Wine builtin DLL"));
    prefix.writeC("ORIGIN/winex.drv", marked(pe(0x80, true), "Wine builtin DLL"));
    prefix.writeC("ORIGIN/old.dll", fixture::dosFile());
    prefix.writeC("ORIGIN/readme.txt", QByteArray("plain text"));
    // The names are spelled in different ways on purpose: with a leading star, in capitals, with
    // and without .dll. The expected results show that each of them reaches its file. In the raw
    // literal \x1b stays four characters, which the reader of the registry text has to turn into
    // the escape character. The first section belongs to one application and must not count for
    // the prefix.
    prefix.writeUserReg(fixture::userReg({
        {"Software\\\\Wine\\\\AppDefaults\\\\game.exe\\\\DllOverrides", {R"("plain"="native")"}},
        {fixture::kDllOverridesKey,
         {R"("*krnl16"="native")", R"("BUILTIN"="native,builtin")", R"("native"="")", R"("old"="builtin")",
          R"("place.dll"="builtin")", R"("readme.txt"="native")", R"("tool.exe"="native")",
          R"("winex.drv"="builtin\x1b[2J")"}},
    }));
    // A null pointer and an empty text mean different things: null stands for no field in the
    // record, "" for a field that is there and empty, as for native.dll, whose override disables
    // it.
    struct Expected {
        const char* origin; // nullptr: no field
        const char* dllOverride;
    };
    const QMap<QString, Expected> expected = {
        {"BUILTIN.DLL", {"wine-builtin", "native,builtin"}},
        {"PLACE.DLL", {"wine-placeholder", "builtin"}},
        {"NATIVE.DLL", {"native", ""}},          // disabled
        {"PLAIN.DLL", {"native", nullptr}},      // only an application's own override
        {"TOOL.EXE", {"wine-builtin", nullptr}}, // a program takes no override
        {"KRNL16.DLL", {"wine-builtin", "native"}},
        {"WINEX.DRV", {"wine-builtin", "builtin?[2J"}},
        {"OLD.DLL", {"native", nullptr}}, // a DOS program is no library
        {"README.TXT", {nullptr, nullptr}},
    };
    // Presence is compared in both directions, so a field that should be absent fails as well as
    // one that is missing. The value is read only where one is expected, because the pointer may
    // be null. All three modes go through this one check.
    const auto check = [](const QJsonObject& o, const Expected& e) {
        EXPECT_EQ(o.contains("origin"), e.origin != nullptr);
        if (e.origin) {
            EXPECT_EQ(o["origin"].toString(), e.origin);
        }
        EXPECT_EQ(o.contains("override"), e.dllOverride != nullptr);
        if (e.dllOverride) {
            EXPECT_EQ(o["override"].toString(), e.dllOverride);
        }
    };

    const ProgramRun list = runQuillmar(base() << "--json"
                                               << "C:\\ORIGIN"
                                               << "*.*");
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray files = jsonLines(list.out);
    ASSERT_EQ(files.size(), expected.size()) << list.out.toStdString();
    for (const QJsonValue& value : files) {
        const QJsonObject o = value.toObject();
        SCOPED_TRACE(o["name"].toString().toStdString());
        // Needed before the lookup: a constant map answers an unknown key with a default entry,
        // whose null pointers would say "no fields" and could let an unexpected file pass.
        ASSERT_TRUE(expected.contains(o["name"].toString()));
        check(o, expected[o["name"].toString()]);
    }
    // The text of the list stays as it was.
    const ProgramRun text = runQuillmar(base() << "--lang"
                                               << "en"
                                               << "C:\\ORIGIN"
                                               << "builtin.dll");
    EXPECT_TRUE(
        text.out.contains("\tBUILTIN.DLL\t1.0.0.0\t<?>\t<32-bit application> [(VerInfo) --> Sample]\n"))
        << text.out.toStdString();

    // A second file of the same name in other case, but a DOS program. The override for place.dll
    // fits both names, yet only the library may carry it, so the two rows must differ.
    prefix.writeC("OTHER/Place.Dll", fixture::dosFile());
    const ProgramRun copies =
        runQuillmar({"--copies", "PLACE.DLL", "--json", "--prefix", prefix.root(), "--drives", "c"});
    ASSERT_EQ(copies.exitCode, 0) << copies.err.toStdString();
    const QJsonArray rows = jsonLines(copies.out);
    ASSERT_EQ(rows.size(), 2) << copies.out.toStdString();
    for (const QJsonValue& value : rows) {
        const QJsonObject o = value.toObject();
        SCOPED_TRACE(o["directory"].toString().toStdString());
        if (o["directory"].toString() == "c:\\origin\\")
            check(o, {"wine-placeholder", "builtin"});
        else
            check(o, {"native", nullptr});
    }

    // One name for each outcome: a library with origin and override, a program with an origin
    // only, and a text file with neither. The exit code is not compared; what counts is that one
    // object comes even for the text file.
    for (const char* name : {"place.dll", "tool.exe", "readme.txt"}) {
        SCOPED_TRACE(name);
        const ProgramRun version = runQuillmar(
            {"--version-info", QString("C:\\ORIGIN\\") + name, "--json", "--prefix", prefix.root()});
        const QJsonArray report = jsonLines(version.out);
        ASSERT_EQ(report.size(), 1) << version.err.toStdString();
        check(report[0].toObject(), expected[QString(name).toUpper()]);
    }
}

TEST_F(CommandLineTest, HostFolderOutsideEveryDriveCannotBeReached) {
    // Without Z: nothing maps /tmp's neighbours; the folder exists but no drive shows it.
    const ProgramRun r = runQuillmar(base() << "/usr");
    EXPECT_EQ(r.exitCode, 2);
    // The folder exists, so the message has to differ from "does not exist": it tells the user
    // that a drive is missing, not the folder. The exit code is 2 in both cases.
    EXPECT_TRUE(r.err.contains("cannot be reached through a drive")) << r.err.toStdString();
}

} // namespace

namespace {

// quillmar --copies over a prefix with C: (copies in two folders and one in the root) and
// D: (one copy), and E: whose medium is missing.
class CopiesCommandTest : public ::testing::Test {
  protected:
    // The prefix serves as drive C: and the second temporary folder as D:. Both live as long as
    // the test object, so the mapped paths stay valid for each run within a test.
    fixture::TestPrefix prefix;
    QTemporaryDir other;
    void SetUp() override {
        // The copy in the root of C: is there to be left out: no directory list expected below
        // contains "c:\". A search that reports it would give one row more.
        prefix.writeC("USER.EXE", QByteArray("root"));
        // 1500 bytes, so that the shown size needs a thousands separator and reads "1,500", while
        // the other copies have a single digit.
        prefix.writeC("WINDOWS/SYSTEM/user.exe", QByteArray(1500, 'x'));
        prefix.writeC("Apps/Old/User.Exe", QByteArray("y"));
        QDir().mkpath(other.path() + "/bak");
        QFile f(other.path() + "/bak/USER.EXE");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("z");
        // QFile buffers its writes; closing it makes sure that the byte is on disk before the
        // program reads the folder.
        f.close();
        prefix.mapDrive('D', other.path());
        // This folder is never created, so E: is a drive that exists but cannot be read. A search
        // over all drives passes over it, while naming it is an error.
        prefix.mapDrive('E', other.path() + "/no-medium");
    }
    // The mode is left out because each test gives it. The language is fixed to English, but a
    // later --lang in a test replaces it.
    QStringList base() const { return {"--prefix", prefix.root(), "--lang", "en"}; }
};

TEST_F(CopiesCommandTest, PrintsTheCopyListReportOfTheDrivesNamed) {
    const ProgramRun r = runQuillmar(base() << "--copies"
                                            << "USER.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    // Title, empty line, header, the copies of the hard drives C: and D:, the end.
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString();
    // The title repeats the name as it was typed, while the search itself ignores case: USER.exe
    // finds user.exe, User.Exe and USER.EXE.
    EXPECT_EQ(lines[0], "Directories holding the file USER.exe:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "|Directory|\t|Attr.|\t|Size|\t|Date/Time|\t|Version|");
    EXPECT_TRUE(lines[3].startsWith("c:\\apps\\old\\\ta\t1\t")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("c:\\windows\\system\\\ta\t1,500\t")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("\t<no version>"));
    EXPECT_TRUE(lines[5].startsWith("d:\\bak\\\t"));
    EXPECT_EQ(lines[6], "");
    EXPECT_FALSE(r.out.contains('\r'));

    // The drives are searched in the order named, so "d,C:\" puts the copy on D: first. Commas and
    // blanks both separate them, and "d", "D:" and "C:\" are accepted spellings. "c all" names C:
    // twice in effect, yet its copies appear once, at the place of the first mention.
    struct Case {
        const char* drives;
        QStringList directories;
    } cases[] = {
        {"d", {"d:\\bak\\"}},
        {"D:", {"d:\\bak\\"}},
        {"all", {"c:\\apps\\old\\", "c:\\windows\\system\\", "d:\\bak\\"}},
        {"d,C:\\", {"d:\\bak\\", "c:\\apps\\old\\", "c:\\windows\\system\\"}},
        {"c all", {"c:\\apps\\old\\", "c:\\windows\\system\\", "d:\\bak\\"}}, // each copy once
        {"local", {"c:\\apps\\old\\", "c:\\windows\\system\\", "d:\\bak\\"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.drives);
        const ProgramRun d = runQuillmar(base() << "--copies"
                                                << "user.exe"
                                                << "--drives" << k.drives);
        EXPECT_EQ(d.exitCode, 0) << d.err.toStdString();
        QStringList dirs;
        // Skips title, empty line and header; the first column of each remaining row is the
        // directory.
        for (const QString& line : d.out.split('\n').mid(3))
            if (!line.isEmpty()) dirs << line.section('\t', 0, 0);
        EXPECT_EQ(dirs, k.directories);
    }
}

TEST_F(CopiesCommandTest, JsonGivesOneObjectPerCopy) {
    // base() already holds --lang en, and the German given here comes later and wins, which the
    // text "<Version fehlt>" below confirms.
    const ProgramRun r = runQuillmar(base() << "--copies"
                                            << "user.exe"
                                            << "--json"
                                            << "--lang"
                                            << "de"
                                            << "--drives"
                                            << "c");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    QJsonParseError error;
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[0].toStdString();
    EXPECT_EQ(first["directory"].toString(), "c:\\apps\\old\\");
    EXPECT_EQ(first["name"].toString(), "User.Exe");
    // The expected path is the canonical one, with symbolic links resolved, because the record
    // does not keep links that lie on the way to the file.
    EXPECT_EQ(first["hostPath"].toString(),
              QFileInfo(prefix.driveC() + "/Apps/Old/User.Exe").canonicalFilePath());
    EXPECT_EQ(first["attributes"].toString(), "a");
    EXPECT_TRUE(first["size"].isDouble());
    EXPECT_EQ(first["size"].toDouble(), 1);
    EXPECT_EQ(first["sizeText"].toString(), "1");
    EXPECT_EQ(first["version"].toString(), "<Version fehlt>");
    EXPECT_FALSE(first["dateTime"].toString().isEmpty());
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(second["size"].toDouble(), 1500);
    // The separators are regional (the C locale here), not those of the language.
    EXPECT_EQ(second["sizeText"].toString(), "1,500");
}

TEST_F(CopiesCommandTest, NamesThatReadAsOneTextAreTwoCopies) {
    // The byte 0xDC of an old archive and the UTF-8 spelling of the same letter.
    prefix.writeCRaw("TWINS/\xDC.DLL", fixture::Bytes().text("first"));
    // On disk these are two different names, the single byte 0xDC and the two bytes 0xC3 0x9C, but
    // both are shown as Ü. The contents differ in length, 5 and 10 bytes, so the size tells which
    // file a row stands for.
    prefix.writeCRaw("TWINS/\xC3\x9C.DLL", fixture::Bytes().text("the second"));
    // The name is typed with the small ü and must match both files. A search that removes
    // duplicates by the shown text would lose one of them.
    const ProgramRun r = runQuillmar(base() << "--copies" << QString::fromUtf8("\xC3\xBC.dll") << "--drives"
                                            << "c");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList sizes;
    for (const QString& line : r.out.split('\n').mid(3))
        if (!line.isEmpty()) sizes << line.section('\t', 2, 2);
    // Sorting makes the check independent of the order of the two rows. The sizes are sorted as
    // text, so "10" comes before "5".
    sizes.sort();
    EXPECT_EQ(sizes, QStringList({"10", "5"})) << r.out.toStdString();
    const QByteArray folder = QFile::encodeName(prefix.driveC()) + "/TWINS/";
    ::unlink((folder + "\xDC.DLL").constData());
}

// Two names that decode to one text: each JSON line of --list and of --copies names its
// own file, so that a script opening hostPathBase64 reads that file's size.
TEST_F(CopiesCommandTest, TwinNamesInJsonNameTheirOwnFiles) {
    prefix.writeCRaw("TWINS/\xDC.DLL", fixture::Bytes().text("first"));
    prefix.writeCRaw("TWINS/\xC3\x9C.DLL", fixture::Bytes().text("the second"));
    // Kept as bytes so that the names with 0xDC can be joined to it without a conversion that
    // would alter them.
    const QByteArray folder = QFile::encodeName(prefix.driveC()) + "/TWINS/";
    const struct {
        const char* mode;
        QStringList args;
    } modes[] = {
        {"list", {"--list", "--json", "--prefix", prefix.root(), "C:\\TWINS", "*.dll"}},
        {"copies",
         {"--copies", QString::fromUtf8("\xC3\xBC.dll"), "--json", "--drives", "c", "--prefix",
          prefix.root()}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        const ProgramRun r = runQuillmar(m.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A set of the paths opened: if both records named the same file, it would hold one entry
        // instead of two. The size comparison in the loop catches the other mistake, a record with
        // the right path but the size of its twin.
        QSet<QByteArray> opened;
        for (const QString& line : r.out.split('\n')) {
            if (line.isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            const QByteArray bytes = hostBytes(o);
            struct stat st;
            ASSERT_EQ(::stat(bytes.constData(), &st), 0) << bytes.toStdString();
            EXPECT_EQ(o["size"].toDouble(), double(st.st_size)) << bytes.toStdString();
            opened.insert(bytes);
        }
        EXPECT_EQ(opened, QSet<QByteArray>({folder + "\xDC.DLL", folder + "\xC3\x9C.DLL"}));
    }
    ::unlink((folder + "\xDC.DLL").constData());
}

// The line between the codes: a search that ran and found nothing gives 1, a request that could
// not be run gives 2. "removable" belongs to the first kind, as it leaves out C: and D:, where the
// copies are, without being a wrong word.
TEST_F(CopiesCommandTest, ExitCodesForNothingFoundAndErrors) {
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* err; // part of standard error
    } cases[] = {
        {"no copy", {"--copies", "missing.dll"}, 1, "no file found."},
        {"only in the root", {"--copies", "user.exe", "--drives", "removable"}, 1, "no file found."},
        {"no copy, German", {"--lang", "de", "--copies", "missing.dll"}, 1, "keine Datei gefunden."},
        {"no name", {"--copies"}, 2, "--copies needs a file name"},
        {"an option for a name", {"--copies", "--json"}, 2, "--copies needs a file name"},
        {"a path for a name", {"--copies", "C:\\USER.EXE"}, 2, "without a directory"},
        {"a drive that does not exist",
         {"--copies", "user.exe", "--drives", "q"},
         2,
         "drive Q: does not exist"},
        {"a drive without medium", {"--copies", "user.exe", "--drives", "E"}, 2, "drive E: is not ready"},
        {"a word that is no drive",
         {"--copies", "user.exe", "--drives", "floppy"},
         2,
         "unknown drive 'floppy'"},
        {"German errors",
         {"--lang", "de", "--copies", "user.exe", "--drives", "q"},
         2,
         "Laufwerk Q: gibt es nicht"},
        {"--drives without --copies", {"--list", "--drives", "c"}, 2, "--drives goes with --copies only"},
        {"with --list", {"--list", "--copies", "user.exe"}, 2, "exclude each other"},
        {"with a directory", {"--copies", "user.exe", "C:\\"}, 2, "takes no directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ProgramRun r = runQuillmar(base() + k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.err))) << r.err.toStdString();
        // After an error standard output must be empty, so that a script never takes half a report
        // for a result. For code 1 this is checked only in the JSON run below, where no copies
        // means no lines.
        if (k.exitCode == 2) {
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
    const ProgramRun json = runQuillmar(base() << "--copies"
                                               << "missing.dll"
                                               << "--json");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(json.out.isEmpty());
}

} // namespace

namespace {

// The program started with an environment of the test's own making: no display variable
// of the test run leaks in.
ProgramRun runBare(const QStringList& args, const QMap<QString, QString>& vars) {
    // A QProcessEnvironment made like this starts empty. PATH is the one value taken from the test
    // run, and HOME points to a folder name of the test's own. The caller's variables go in last,
    // so they replace these two if they use the same names.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", QDir::tempPath() + "/quillmar-no-home");
    for (auto it = vars.begin(); it != vars.end(); ++it)
        env.insert(it.key(), it.value());
    return fixture::runProgramIn(QStringLiteral(QUILLMAR_BINARY), args, env);
}

TEST(ProgramConventionsTest, HelpPrintsTheUsageAndSucceeds) {
    struct Case {
        QStringList args;
        const char* lang;
        const char* firstLine;
    } cases[] = {
        {{"--help"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR] [Qt options]"},
        {{"-h"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR] [Qt options]"},
        {{"--help", "--lang", "de"}, "C.UTF-8", "Aufruf: quillmar [/NO3D] [--prefix ORDNER] [Qt-Optionen]"},
        {{"--help"}, "de_DE.UTF-8", "Aufruf: quillmar [/NO3D] [--prefix ORDNER] [Qt-Optionen]"},
        // Help wins over any other word, even a bad one.
        {{"--list", "--bogus", "--help"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR] [Qt options]"},
        {{"--copies", "USER.EXE", "--help", "--version"},
         "C.UTF-8",
         "usage: quillmar [/NO3D] [--prefix DIR] [Qt options]"},
    };
    // The table covers both ways to choose the language, --lang and the locale. The first line
    // shows which one was used; the loop below then looks for every mode in the output, in German
    // as well, since the option names are not translated.
    for (const Case& c : cases) {
        const ProgramRun r = runBare(c.args, {{"LANG", c.lang}});
        const std::string name = c.args.join(' ').toStdString() + " " + c.lang;
        EXPECT_EQ(r.exitCode, 0) << name << r.err.toStdString();
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out.section('\n', 0, 0), c.firstLine) << name;
        for (const char* form : {"quillmar --list ", "quillmar --copies NAME", "quillmar --version-info ",
                                 "quillmar --orphans ", "--help"})
            EXPECT_TRUE(r.out.contains(form)) << name << " lacks " << form;
        EXPECT_TRUE(r.out.endsWith('\n')) << name;
    }
}

// Every mode and option has an entry of its own in --help, in both languages: a line that
// starts with two blanks and the option, and says what it does beside it.
TEST(ProgramConventionsTest, HelpExplainsEveryOption) {
    // An option added to the program needs a line here too, or the test will not notice that its
    // help text is missing. "--" is listed like the others, as it also has an entry.
    const char* const options[] = {"--list",    "--copies",  "--version-info", "--help",   "-h",
                                   "--version", "--modules", "--drives",       "--json",   "--lang",
                                   "--prefix",  "--",        "/NO3D",          "-platform", "--picture",
                                   "--png",     "--width",   "--height",
                                   "--icons",   "--out",     "--orphans", "--recursive", "--hash"};
    for (const char* lang : {"en", "de"}) {
        const ProgramRun r = runBare({"--help", "--lang", lang}, {{"LANG", "C.UTF-8"}});
        ASSERT_EQ(r.exitCode, 0) << lang;
        QStringList entries;
        // Exactly two blanks mark the start of an entry. Lines with deeper indentation are left
        // out, and the two blanks are cut off.
        for (const QString& line : r.out.split('\n'))
            if (line.startsWith("  ") && !line.startsWith("   ")) entries << line.mid(2);
        for (const char* option : options) {
            bool explained = false;
            for (const QString& entry : entries) {
                // "--help, -h", "--copies NAME", "--lang de|en": the option, then what it does.
                const QString term = entry.section("  ", 0, 0);
                // The term reaches up to the first double blank. Commas become blanks, so "--help,
                // -h" gives the names --help and -h, and "--copies NAME" gives --copies and NAME.
                // Whole words are compared, so "--" is not taken as explained by an entry for
                // "--list".
                const QStringList names = QString(term).replace(',', ' ').split(' ', Qt::SkipEmptyParts);
                if (names.contains(QString::fromLatin1(option)) &&
                    !entry.mid(term.size()).trimmed().isEmpty())
                    explained = true;
            }
            EXPECT_TRUE(explained) << lang << ": no entry explains " << option << "\n" << r.out.toStdString();
        }
    }
}

// The window mode takes /NO3D, --prefix and Qt's own window options; any other option, or
// one of the command-line modes without its mode, is refused before the window opens (and
// before the display is looked for), with the usage and 2, as the command line refuses it.
TEST(ProgramConventionsTest, WindowModeRefusesUnknownOptions) {
    struct Case {
        QStringList args;
        const char* lang;
        const char* err; // the start of the one line; nullptr: the words pass to the window
    } cases[] = {
        {{"--bogus"}, "C.UTF-8", "quillmar: unknown option --bogus; usage: quillmar --list "},
        {{"-x"}, "C.UTF-8", "quillmar: unknown option -x; usage: quillmar --list "},
        {{"/NO3D", "--prefix", "/tmp", "--bogus=1"}, "C.UTF-8", "quillmar: unknown option --bogus=1; usage:"},
        {{"--bogus"}, "de_DE.UTF-8", "quillmar: unbekannte Option --bogus; Aufruf: quillmar --list "},
        {{"--json"}, "C.UTF-8", "quillmar: --json goes with --list, --copies or --version-info only; usage:"},
        {{"--modules"}, "C.UTF-8", "quillmar: --modules goes with --list, --copies or --version-info only;"},
        {{"--lang", "de"}, "C.UTF-8", "quillmar: --lang gilt nur mit --list, --copies oder --version-info;"},
        {{"--drives=c"}, "C.UTF-8", "quillmar: --drives goes with --list, --copies or --version-info only;"},
        {{"--prefix"}, "C.UTF-8", "quillmar: --prefix needs a folder; usage:"},
        {{"--prefix="}, "C.UTF-8", "quillmar: --prefix needs a folder; usage:"},
        {{"-style"}, "C.UTF-8", "quillmar: -style needs a value; usage:"},
        {{"--orphans"}, "C.UTF-8", "quillmar: --orphans needs at least one directory; usage:"},
        {{"--orphans", "--prefix", "/tmp"},
         "C.UTF-8",
         "quillmar: --orphans needs at least one directory; usage:"},
        // The value of an option is no option of its own.
        {{"--prefix", "-odd-folder"}, "C.UTF-8", nullptr},
        {{"-style", "fusion", "-reverse", "--platform", "xcb", "-qwindowtitle=Q"}, "C.UTF-8", nullptr},
        {{"/no3d", "--prefix=/nonexistent"}, "C.UTF-8", nullptr},
        {{"--", "--bogus"}, "C.UTF-8", nullptr},
    };
    // No display variable is set in these runs, so both outcomes end with code 2 and one line.
    // Only the text tells them apart: a refused word gives the message from the table, while
    // accepted words get as far as the check for a display. This lets the test cover accepted
    // options without opening a window.
    for (const Case& c : cases) {
        const std::string name = c.args.join(' ').toStdString() + " " + c.lang;
        const ProgramRun r = runBare(c.args, {{"LANG", c.lang}});
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err.count('\n'), 1) << name << ": " << r.err.toStdString();
        // For refused words just the start of the line is compared; the second check makes sure
        // that the usage also shows the window form and not only the command-line modes.
        if (c.err) {
            EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.err))) << name << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("quillmar [/NO3D]")) << name << ": " << r.err.toStdString();
        } else {
            // Without a display the words that pass reach the display check.
            EXPECT_TRUE(r.err.startsWith("quillmar: no display")) << name << ": " << r.err.toStdString();
        }
    }
}

TEST(ProgramConventionsTest, VersionPrintsTheVersion) {
    // The option wins over a mode given before it and over window options around it. The prefix
    // that does not exist shows that the version is printed without looking at that folder.
    for (const QStringList& args : {QStringList{"--version"}, QStringList{"--list", "--version"},
                                    QStringList{"/NO3D", "--version", "--prefix", "/nonexistent"}}) {
        const ProgramRun r = runBare(args, {{"LANG", "C.UTF-8"}});
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString();
        // The macro is joined directly to the name, so it has to bring its own leading blank. The
        // pattern in the next line checks this from outside: name, one blank, two numbers with a
        // dot between them.
        EXPECT_EQ(r.out, QStringLiteral("quillmar" QUILLMAR_VERSION_TEXT "\n"));
        EXPECT_TRUE(QRegularExpression("^quillmar \\d+\\.\\d+\n$").match(r.out).hasMatch())
            << r.out.toStdString();
        EXPECT_EQ(r.err, "");
    }
}

TEST(ProgramConventionsTest, WindowModeWithoutADisplaySaysSoInOneLine) {
    // Besides runs without any display variable, the cases name displays that cannot be reached:
    // an X server path that nobody serves and a Wayland socket that does not exist. A check that
    // only looks for the variables would let these through to Qt.
    struct Case {
        const char* name;
        QStringList args;
        QMap<QString, QString> vars;
        bool german;
    } cases[] = {
        {"no display variable", {}, {{"LANG", "C.UTF-8"}}, false},
        {"window options", {"/NO3D", "--prefix", "/nonexistent"}, {{"LANG", "C.UTF-8"}}, false},
        {"an X display nobody serves",
         {},
         {{"LANG", "C.UTF-8"}, {"DISPLAY", QDir::tempPath() + "/quillmar-no-x-server:0"}},
         false},
        {"X11 asked for without DISPLAY", {}, {{"LANG", "C.UTF-8"}, {"QT_QPA_PLATFORM", "xcb"}}, false},
        {"a Wayland socket that is gone",
         {},
         {{"LANG", "C.UTF-8"}, {"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", QDir::tempPath()}},
         false},
        {"German desktop", {}, {{"LANG", "de_DE.UTF-8"}}, true},
        // After "--" a --list is no switch: the window mode it is.
        {"--list after --", {"--", "--list"}, {{"LANG", "C.UTF-8"}}, false},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runBare(c.args, c.vars);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.count('\n'), 1) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith('\n')) << c.name;
        // The message has to mention the way that works without a display, so a user on a plain
        // terminal learns of --list.
        EXPECT_TRUE(r.err.contains("quillmar --list")) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.contains("keine Anzeige"), c.german) << c.name << ": " << r.err.toStdString();
        // The word Qt would show that the toolkit's own message came out in place of the program's
        // or beside it.
        EXPECT_FALSE(r.err.contains("Qt")) << c.name << ": " << r.err.toStdString();
    }
}

TEST(ProgramConventionsTest, AMissingWindowLibraryIsNamedNotACrash) {
    // The program alone, without the window library beside it or in ../lib/quillmar.
    QTemporaryDir dir;
    // The program goes into bin below an empty folder, so neither its own folder nor
    // ../lib/quillmar holds a library. Running it from its build folder could find one there.
    QDir(dir.path()).mkpath("bin");
    const QString program = dir.path() + "/bin/quillmar";
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMAR_BINARY), program));
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("LANG", "C.UTF-8");
    // The offscreen platform gets the run past the check for a display, so that it reaches the
    // loading of the window library, which is what is to fail here.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const ProgramRun bare = fixture::runProgramIn(program, {}, env);
    EXPECT_NE(bare.exitCode, -1) << "did not end normally";
    EXPECT_EQ(bare.exitCode, 2);
    const QString& err = bare.err;
    EXPECT_TRUE(err.startsWith("quillmar: cannot load the window library ")) << err.toStdString();
    EXPECT_TRUE(err.contains("/lib/quillmar/quillmar-window.so")) << err.toStdString();
    // The command line needs no window library at all.
    const ProgramRun version = fixture::runProgramIn(program, {"--version"}, env);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("quillmar" QUILLMAR_VERSION_TEXT "\n"));
}

// Without the picture library, --picture names the library it looked for and why it
// could not be loaded, in the language asked for, and writes nothing.
TEST(ProgramConventionsTest, AMissingPictureLibraryIsNamedInTheUsersLanguage) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("bin");
    const QString program = dir.path() + "/bin/quillmar";
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMAR_BINARY), program));
    const QString picture = dir.filePath("in.bmp"), out = dir.filePath("out.png");
    // The input is just two letters and no complete picture. That is enough, because the run has
    // to stop at the missing library before the contents matter.
    ASSERT_TRUE(fixture::writeFile(picture.toStdString(), fixture::Bytes().text("BM")));
    // The program reports the path with symbolic links resolved. The temporary folder may itself
    // lie behind a link, so the expected path is made canonical before it is compared.
    const QString library = QFileInfo(dir.path()).canonicalFilePath() + "/lib/quillmar/quillmar-picture.so";
    const struct {
        const char* lang;
        QString start; // up to the loader's reason
    } cases[] = {
        {"en", "quillmar: cannot load the picture library " + library + ": "},
        {"de", "quillmar: die Bildbibliothek " + library + " kann nicht geladen werden: "},
    };
    for (const auto& c : cases) {
        QProcess p;
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("LANG", "C.UTF-8");
        p.setProcessEnvironment(env);
        p.start(program, {"--picture", picture, "--png", out, "--lang", c.lang});
        // Waits for up to a minute. A run that is still going then has no valid exit code, so the
        // exit status is checked first, and the code after it.
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.lang;
        EXPECT_EQ(p.exitCode(), 2) << c.lang;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.startsWith(c.start)) << err.toStdString();
        // The reason comes from the dynamic loader and its wording is not fixed, so only its
        // presence is checked: the message must be longer than the known start and the final line
        // feed together.
        EXPECT_GT(err.size(), c.start.size() + 1) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << c.lang;
        // A failed run must not leave an empty or partial picture under the name asked for, where
        // a script could take it for a result.
        EXPECT_FALSE(QFile::exists(out)) << c.lang;
    }
}

// The libraries the dynamic loader brings in, as LD_DEBUG=libs names them on standard error.
QStringList loadedLibraries(const QString& debugOutput) {
    QStringList names;
    // The loader writes one "calling init:" line with the full path for each library it sets up.
    // Only the last part of the path is kept, so ".../lib/libQt6Core.so.6" becomes
    // "libQt6Core.so.6". Libraries loaded later at run time appear in the same way.
    for (const QString& line : debugOutput.split('\n'))
        if (line.contains("calling init:")) names << line.section('/', -1).trimmed();
    return names;
}

TEST(ProgramConventionsTest, CommandLineLoadsNoGuiLibrary) {
    fixture::TestPrefix prefix;
    QTemporaryDir empty;
    // One command for each of the modes, the help and the window mode without a display. Some of
    // them find nothing or end with an error, and the exit codes are not compared: what counts is
    // which libraries were loaded on the way.
    const QStringList commands[] = {
        {"--list", "--prefix", prefix.root(), empty.path()},
        {"--copies", "NONE.DLL", "--drives", "c", "--prefix", prefix.root()},
        {"--version-info", prefix.root() + "/nothing.dll", "--prefix", prefix.root()},
        {"--help"},
        {}, // the window mode without a display ends before loading the window either
    };
    for (const QStringList& args : commands) {
        const ProgramRun r = runBare(args, {{"LANG", "C.UTF-8"}, {"LD_DEBUG", "libs"}});
        const QStringList libraries = loadedLibraries(r.err);
        const std::string name = args.join(' ').toStdString();
        // Checked first as proof that the loader's report was there and could be read. With an
        // empty list the checks for unwanted libraries below would pass without having tested
        // anything.
        EXPECT_TRUE(libraries.join(' ').contains("libQt6Core.so")) << name << r.err.left(2000).toStdString();
        // The names are searched as parts of the joined list, without version endings, so
        // "libQt6Gui" also finds libQt6Gui.so.6. The window library of the program is in the list
        // too, since loading it would bring in the others.
        for (const char* unwanted :
             {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libQt6Network", "libQt6Multimedia",
              "quillmar-window", "libX11", "libxcb", "libGL", "libEGL"})
            EXPECT_FALSE(libraries.join(' ').contains(unwanted)) << name << " loads " << unwanted;
    }
}

} // namespace
