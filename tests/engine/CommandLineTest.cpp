// quillmar --list end to end: the real program over a fixture prefix.
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/resource.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

ProgramRun runQuillmar(const QStringList& args, const QString& home = QString(),
                       const QString& stdoutFile = QString(), const QString& lang = "C.UTF-8") {
    QProcess p;
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"QUILLMAR_PREFIX", "WINEPREFIX", "LC_ALL", "LANG", "LC_MESSAGES", "LC_NUMERIC"})
        env.remove(v);
    env.insert("LANG", lang);
    if (!home.isEmpty()) {
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/.local/share");
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLMAR_BINARY), args);
    p.waitForFinished(60000);
    ProgramRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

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
    QStringList base() const { return {"--list", "--prefix", prefix.root()}; }
};

TEST_F(CommandLineTest, TextOutputIsTheClipboardTextWithLineFeeds) {
    const ProgramRun r = runQuillmar(base() << "--lang"
                                            << "en");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString size1 = QString::number(QFileInfo(prefix.driveC() + "/WINDOWS/SYSTEM/dos.dll").size());
    const QStringList lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "Tessaly for Windows");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "C:\\WINDOWS\\SYSTEM\\*.DLL");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "\t|File Size|\t|File Name|\t|Version|\t|Module Name|\t|Description|");
    EXPECT_TRUE(lines[5].startsWith("  \t000,000,")) << lines[5].toStdString();
    EXPECT_TRUE(lines[5].endsWith("\tDOS.DLL\t--\t--\t<DOS application>")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith("o\t")) << lines[6].toStdString();
    EXPECT_TRUE(lines[6].endsWith("\tKRNL.DLL\t<no version>\tKRNL\tKernel of the day"))
        << lines[6].toStdString();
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

    const ProgramRun js = runQuillmar(base() << "--json"
                                             << "c:\\windows\\system");
    ASSERT_EQ(js.exitCode, 0) << js.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(js.out.toUtf8()).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject krnl = array[1].toObject();
    for (const char* key : {"number", "marker", "sizeText", "name", "version", "moduleName", "description",
                            "path", "hostPath", "kind", "size"})
        EXPECT_TRUE(krnl.contains(key)) << key;
    EXPECT_EQ(krnl["number"].toInt(), 2);
    EXPECT_EQ(krnl["kind"].toString(), "NE");
    EXPECT_EQ(krnl["moduleName"].toString(), "KRNL");
    EXPECT_EQ(krnl["path"].toString(),
              "c:\\windows\\system\\krnl.dll"); // as typed, resolved without regard to case
    EXPECT_EQ(krnl["hostPath"].toString(), prefix.driveC() + "/WINDOWS/SYSTEM/krnl.dll");
    EXPECT_EQ(qint64(krnl["size"].toDouble()),
              QFileInfo(prefix.driveC() + "/WINDOWS/SYSTEM/krnl.dll").size());
}

TEST_F(CommandLineTest, HostPathsAreShownThroughTheirDrive) {
    prefix.mapDrive('Z', "/");
    const ProgramRun r = runQuillmar(base() << "--lang"
                                            << "en" << prefix.driveC() + "/WINDOWS/SYSTEM"
                                            << "*.*");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // drive_c lies deeper under C: than under Z:, so C: names it.
    EXPECT_EQ(r.out.split('\n')[2], "C:\\WINDOWS\\SYSTEM\\*.*");
}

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
        {{"a", "b", "c"}, 2, "too many arguments"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const ProgramRun r = runQuillmar(base() + k.args);
        EXPECT_EQ(r.exitCode, k.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.errContains))) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
    }
}

// Words that look like options but are none, and positional words beside --modules, are
// refused with the usage line; after "--" every word is a directory or pattern.
TEST_F(CommandLineTest, OptionsAndPositionalWords) {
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
        const ProgramRun r = runQuillmar(base() << "--lang"
                                                << "en" << k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err.toStdString();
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
        const ProgramRun r = runQuillmar(base() + k.args, QString(), QString(), k.hostLang);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.errContains))) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
    }
}

TEST_F(CommandLineTest, OutputThatCannotBeWrittenIsNoSuccess) {
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Enough files that the listing outgrows a 1-byte file-size limit at once.
    for (int i = 0; i < 40; ++i)
        prefix.writeC(QString("WINDOWS/SYSTEM/lib%1.dll").arg(i), fixture::dosFile());
    const QString limited = prefix.root() + "/limited.txt";
    struct Case {
        const char* name;
        QString target;
        bool fileSizeLimit;
        const char* reason; // what the one line names after "cannot write the listing: "
    };
    const Case cases[] = {
        {"full disk", "/dev/full", false, "No space left on device"},
        // Without the signal ignored, SIGXFSZ would end the program with the file cut.
        {"file-size limit", limited, true, "File too large"},
    };
    const QStringList forms[] = {{}, {"--json"}};
    for (const Case& c : cases) {
        for (const QStringList& form : forms) {
            SCOPED_TRACE(std::string(c.name) + " " + form.join(' ').toStdString());
            QProcess p;
            p.setStandardOutputFile(c.target);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* v : {"QUILLMAR_PREFIX", "WINEPREFIX", "LC_ALL", "LANG", "LC_MESSAGES"})
                env.remove(v);
            env.insert("LANG", "C.UTF-8");
            p.setProcessEnvironment(env);
            if (c.fileSizeLimit)
                p.setChildProcessModifier([] {
                    const rlimit one{1024, 1024};
                    ::setrlimit(RLIMIT_FSIZE, &one);
                });
            p.start(QStringLiteral(QUILLMAR_BINARY), base() << "--lang"
                                                            << "en" << form);
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 2);
            const QString err = QString::fromUtf8(p.readAllStandardError());
            EXPECT_TRUE(err.contains(QString("cannot write the listing: ") + c.reason)) << err.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
        }
    }
}

TEST_F(CommandLineTest, HostFolderOutsideEveryDriveCannotBeReached) {
    // Without Z: nothing maps /tmp's neighbours; the folder exists but no drive shows it.
    const ProgramRun r = runQuillmar(base() << "/usr");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("cannot be reached through a drive")) << r.err.toStdString();
}

} // namespace

namespace {

// quillmar --copies over a prefix with C: (copies in two folders and one in the root) and
// D: (one copy), and E: whose medium is missing.
class CopiesCommandTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    QTemporaryDir other;
    void SetUp() override {
        prefix.writeC("USER.EXE", QByteArray("root"));
        prefix.writeC("WINDOWS/SYSTEM/user.exe", QByteArray(1500, 'x'));
        prefix.writeC("Apps/Old/User.Exe", QByteArray("y"));
        QDir().mkpath(other.path() + "/bak");
        QFile f(other.path() + "/bak/USER.EXE");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("z");
        f.close();
        prefix.mapDrive('D', other.path());
        prefix.mapDrive('E', other.path() + "/no-medium");
    }
    QStringList base() const { return {"--prefix", prefix.root(), "--lang", "en"}; }
};

TEST_F(CopiesCommandTest, PrintsTheCopyListReportOfTheDrivesNamed) {
    const ProgramRun r = runQuillmar(base() << "--copies"
                                            << "USER.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    // Title, empty line, header, the copies of the hard drives C: and D:, the end.
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString();
    EXPECT_EQ(lines[0], "Directories holding the file USER.exe:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "|Directory|\t|Attr.|\t|Size|\t|Date/Time|\t|Version|");
    EXPECT_TRUE(lines[3].startsWith("c:\\apps\\old\\\ta\t1\t")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("c:\\windows\\system\\\ta\t1,500\t")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("\t<no version>"));
    EXPECT_TRUE(lines[5].startsWith("d:\\bak\\\t"));
    EXPECT_EQ(lines[6], "");
    EXPECT_FALSE(r.out.contains('\r'));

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
        for (const QString& line : d.out.split('\n').mid(3))
            if (!line.isEmpty()) dirs << line.section('\t', 0, 0);
        EXPECT_EQ(dirs, k.directories);
    }
}

TEST_F(CopiesCommandTest, JsonGivesOneObjectPerCopy) {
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
    EXPECT_EQ(first["hostPath"].toString(), QFileInfo(prefix.driveC() + "/Apps/Old/User.Exe").canonicalFilePath());
    EXPECT_EQ(first["attributes"].toString(), "a");
    EXPECT_EQ(first["size"].toString(), "1");
    EXPECT_EQ(first["version"].toString(), "<Version fehlt>");
    EXPECT_FALSE(first["dateTime"].toString().isEmpty());
    // The separators are regional (the C locale here), not those of the language.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object()["size"].toString(), "1,500");
}

TEST_F(CopiesCommandTest, NamesThatReadAsOneTextAreTwoCopies) {
    // The byte 0xDC of an old archive and the UTF-8 spelling of the same letter.
    prefix.writeCRaw("TWINS/\xDC.DLL", fixture::Bytes().text("first"));
    prefix.writeCRaw("TWINS/\xC3\x9C.DLL", fixture::Bytes().text("the second"));
    const ProgramRun r = runQuillmar(base() << "--copies" << QString::fromUtf8("\xC3\xBC.dll") << "--drives"
                                            << "c");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList sizes;
    for (const QString& line : r.out.split('\n').mid(3))
        if (!line.isEmpty()) sizes << line.section('\t', 2, 2);
    sizes.sort();
    EXPECT_EQ(sizes, QStringList({"10", "5"})) << r.out.toStdString();
    const QByteArray folder = QFile::encodeName(prefix.driveC()) + "/TWINS/";
    ::unlink((folder + "\xDC.DLL").constData());
}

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
        {"a drive that does not exist", {"--copies", "user.exe", "--drives", "q"}, 2, "drive Q: does not exist"},
        {"a drive without medium", {"--copies", "user.exe", "--drives", "E"}, 2, "drive E: is not ready"},
        {"a word that is no drive", {"--copies", "user.exe", "--drives", "floppy"}, 2, "unknown drive 'floppy'"},
        {"German errors", {"--lang", "de", "--copies", "user.exe", "--drives", "q"}, 2, "Laufwerk Q: gibt es nicht"},
        {"--drives without --copies", {"--list", "--drives", "c"}, 2, "--drives goes with --copies only"},
        {"with --list", {"--list", "--copies", "user.exe"}, 2, "exclude each other"},
        {"with a directory", {"--copies", "user.exe", "C:\\"}, 2, "takes no directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ProgramRun r = runQuillmar(base() + k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.err))) << r.err.toStdString();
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
    QProcess p;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", QDir::tempPath() + "/quillmar-no-home");
    for (auto it = vars.begin(); it != vars.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLMAR_BINARY), args);
    p.waitForFinished(60000);
    ProgramRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(ProgramConventionsTest, HelpPrintsTheUsageAndSucceeds) {
    struct Case {
        QStringList args;
        const char* lang;
        const char* firstLine;
    } cases[] = {
        {{"--help"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR]"},
        {{"-h"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR]"},
        {{"--help", "--lang", "de"}, "C.UTF-8", "Aufruf: quillmar [/NO3D] [--prefix ORDNER]"},
        {{"--help"}, "de_DE.UTF-8", "Aufruf: quillmar [/NO3D] [--prefix ORDNER]"},
        // Help wins over any other word, even a bad one.
        {{"--list", "--bogus", "--help"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR]"},
        {{"--copies", "USER.EXE", "--help", "--version"}, "C.UTF-8", "usage: quillmar [/NO3D] [--prefix DIR]"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runBare(c.args, {{"LANG", c.lang}});
        const std::string name = c.args.join(' ').toStdString() + " " + c.lang;
        EXPECT_EQ(r.exitCode, 0) << name << r.err.toStdString();
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out.section('\n', 0, 0), c.firstLine) << name;
        for (const char* form : {"quillmar --list ", "quillmar --copies NAME", "quillmar --version-info ", "--help"})
            EXPECT_TRUE(r.out.contains(form)) << name << " lacks " << form;
        EXPECT_TRUE(r.out.endsWith('\n')) << name;
    }
}

TEST(ProgramConventionsTest, VersionPrintsTheVersion) {
    for (const QStringList& args : {QStringList{"--version"}, QStringList{"--list", "--version"},
                                    QStringList{"/NO3D", "--version", "--prefix", "/nonexistent"}}) {
        const ProgramRun r = runBare(args, {{"LANG", "C.UTF-8"}});
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, QStringLiteral("quillmar" QUILLMAR_VERSION_TEXT "\n"));
        EXPECT_TRUE(QRegularExpression("^quillmar \\d+\\.\\d+\n$").match(r.out).hasMatch()) << r.out.toStdString();
        EXPECT_EQ(r.err, "");
    }
}

TEST(ProgramConventionsTest, WindowModeWithoutADisplaySaysSoInOneLine) {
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
        EXPECT_TRUE(r.err.contains("quillmar --list")) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.contains("keine Anzeige"), c.german) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Qt")) << c.name << ": " << r.err.toStdString();
    }
}

TEST(ProgramConventionsTest, AMissingWindowLibraryIsNamedNotACrash) {
    // The program alone, without the window library beside it or in ../lib/quillmar.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("bin");
    const QString program = dir.path() + "/bin/quillmar";
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMAR_BINARY), program));
    QProcess p;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("LANG", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, {});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.startsWith("quillmar: cannot load the window library ")) << err.toStdString();
    EXPECT_TRUE(err.contains("/lib/quillmar/quillmar-window.so")) << err.toStdString();
    // The command line needs no window library at all.
    p.start(program, {"--version"});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("quillmar" QUILLMAR_VERSION_TEXT "\n"));
}

// The libraries the dynamic loader brings in, as LD_DEBUG=libs names them on standard error.
QStringList loadedLibraries(const QString& debugOutput) {
    QStringList names;
    for (const QString& line : debugOutput.split('\n'))
        if (line.contains("calling init:")) names << line.section('/', -1).trimmed();
    return names;
}

TEST(ProgramConventionsTest, CommandLineLoadsNoGuiLibrary) {
    fixture::TestPrefix prefix;
    QTemporaryDir empty;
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
        EXPECT_TRUE(libraries.join(' ').contains("libQt6Core.so")) << name << r.err.left(2000).toStdString();
        for (const char* unwanted : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libQt6Network", "libQt6Multimedia",
                                     "quillmar-window", "libX11", "libxcb", "libGL", "libEGL"})
            EXPECT_FALSE(libraries.join(' ').contains(unwanted)) << name << " loads " << unwanted;
    }
}

} // namespace
