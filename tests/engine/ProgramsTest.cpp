// Tests of program starts: how command lines split, which program runs for an MZ file, a
// Linux program, a document and "Notepad", the error results, and that no argument is
// ever interpreted on its way to the program.
#include "platform/Programs.h"
#include "platform/Seam.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/QuietSeam.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/ToolsOnPath.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds command lines and file names to the start functions and checks what would have been
// started, without starting anything. The fixture writes programs and a document into a test
// prefix, puts the only findable tools into a bin folder, and its recorder collects each start as
// program, arguments and environment. Tests then compare that record with the returned code: 33
// started, 2 not found, 8 start failed or refused by the seam, 11 a kind of file that must not
// start, 31 no association. The recorder accumulates, so a test clears its starts before counting
// again.
fixture::Bytes mzFile() {
    fixture::Bytes b;
    // 2 + 2 + 60 bytes make 64, the length of a DOS header. The content has to be right because a
    // name ending in .EXE alone does not make a Windows program, as BIN/TOOL.EXE shows below.
    b.text("MZ").u16le(0x0090).zeros(60);
    return b;
}

class Programs : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    // Only the programs this test provides are found on the path.
    fixture::ToolsOnPath bin{"wine", "xdg-open"};
    // No test registers it: a seam receives the starts from its construction on, and one
    // constructed later takes over, as PlainSeam does below.
    fixture::StartRecorder recorder;
    fixture::ScopedEnv visual{"VISUAL"};

    void SetUp() override {
        // A VISUAL inherited from the environment of the test run would win over the editors on
        // the path and change what a bare "Notepad" starts.
        visual.unset();
        prefix.writeC("WINDOWS/APP.EXE", mzFile());
        // Lies only in the SYSTEM folder, so finding the bare name SYSAPP proves that the search
        // goes on beyond WINDOWS.
        prefix.writeC("WINDOWS/SYSTEM/SYSAPP.EXE", mzFile());
        prefix.writeC("README.TXT", QByteArray("hello\r\n"));
        // A folder that exists, to tell "is a folder" apart from "is missing"; both have to give
        // 2.
        QDir(prefix.driveC()).mkpath("FOLDER");
    }
    // A program in the test's own bin folder; returns its path.
    QString tool(const QString& name) const { return bin.add(name); }
    // Results are compared exactly, so the relative path needs the upper and lower case written to
    // disk, even where the command line spells it otherwise.
    QString c(const QString& relative) const { return prefix.driveC() + "/" + relative; }
};

} // namespace

// Blanks and tabs separate words only outside double quotes. The quotes themselves vanish and may
// open in the middle of a word: a"b c"d becomes the one word "ab cd". An empty pair still yields
// an empty word, and an unclosed quote reaches to the end. Backslashes, single quotes and shell
// characters are ordinary text.
TEST(SplitCommandLine, Table) {
    const struct {
        const char* line;
        QStringList words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"app", {"app"}},
        {"  app   one\ttwo  ", {"app", "one", "two"}},
        {"\"C:\\My Programs\\APP.EXE\" -s", {"C:\\My Programs\\APP.EXE", "-s"}},
        {"a\"b c\"d", {"ab cd"}},
        {"app \"\" x", {"app", "", "x"}},
        {"app \"open to the end", {"app", "open to the end"}},
        {"app ;rm -rf $(id) `x` a|b >f", {"app", ";rm", "-rf", "$(id)", "`x`", "a|b", ">f"}},
        {"app it's", {"app", "it's"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitCommandLine(QString::fromUtf8(c.line)), c.words);
    }
}

// The program is found in any case, without its .EXE, by bare name or by host path, and reaches
// wine as a host path. The words after it stay as typed: C:\README.TXT is not translated here,
// unlike for Linux programs.
TEST_F(Programs, WindowsProgramRunsUnderWineWithItsHostPath) {
    const QString host = c("WINDOWS/APP.EXE");
    const struct {
        QString line;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"C:\\WINDOWS\\APP.EXE", host, {}},
        {"c:\\windows\\app.exe /s C:\\README.TXT", host, {"/s", "C:\\README.TXT"}},
        {"C:\\WINDOWS\\APP -c", host, {"-c"}},
        {"APP.EXE x", host, {"x"}},
        {"app", host, {}},
        {"SYSAPP", c("WINDOWS/SYSTEM/SYSAPP.EXE"), {}},
        {"\"" + host + "\" y", host, {"y"}},
    };
    // wine runs in the prefix the program lives in, not in one Quillmar's environment names.
    const fixture::ScopedEnv otherPrefix("WINEPREFIX", QFile::encodeName(bin.path() + "/other-prefix"));
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.line.toStdString());
        // Without this the count of one below would fail from the second case on.
        recorder.starts.clear();
        EXPECT_EQ(WinExec(cs.line, SW_SHOWNORMAL), 33u);
        // ASSERT rather than EXPECT, because reading starts[0] of an empty vector would be
        // undefined.
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].program, bin.path() + "/wine");
        EXPECT_EQ(recorder.starts[0].arguments, QStringList{cs.program} + cs.arguments);
        // Comparing the whole list also proves that nothing but WINEPREFIX is set, and that it
        // names the root of the prefix, not its drive C.
        EXPECT_EQ(recorder.starts[0].environment, QStringList{"WINEPREFIX=" + prefix.root()});
    }
    // Starts of Linux programs and documents keep the environment as it is.
    recorder.starts.clear();
    EXPECT_EQ(WinExec(tool("viewer") + " x", SW_SHOWNORMAL), 33u);
    EXPECT_EQ(WinExec("C:\\README.TXT", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 2u);
    EXPECT_TRUE(recorder.starts[0].environment.isEmpty());
    EXPECT_TRUE(recorder.starts[1].environment.isEmpty());
}

TEST_F(Programs, AStartThatCannotCarryThePrefixIsRefused) {
    // A seam that knows only the plain start cannot set WINEPREFIX: wine is not started
    // in whatever prefix its environment would give.
    struct PlainSeam : fixture::StartRecorder {
        bool startTrackedProcess(const ProcessStart& start, qint64& pid) override {
            // The qualified call goes to the base class's version, whatever StartRecorder
            // overrides. It refuses a start that brings its own environment, while one without
            // still arrives in plain.starts.
            return Seam::startTrackedProcess(start, pid);
        }
    } plain;
    EXPECT_EQ(WinExec("C:\\WINDOWS\\APP.EXE", SW_SHOWNORMAL), 8u);
    EXPECT_TRUE(plain.starts.empty());
    // A document needs no WINEPREFIX, so the same seam can still open it.
    EXPECT_EQ(WinExec("C:\\README.TXT", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(plain.starts.size(), 1u);
    EXPECT_EQ(plain.starts[0].program, bin.path() + "/xdg-open");
}

// What a file names (the shown file of Run, a group's command) starts only as a Windows
// program or a document, never as a program of the host.
TEST_F(Programs, FilesStartOnlyWindowsProgramsAndDocuments) {
    // The literal is split because E is a hex digit and would be read as part of the escape \x7f.
    // The length is explicit, and 7 + 57 bytes give 64, the size of a 64-bit ELF header.
    const QByteArray elf = QByteArray("\x7f"
                                      "ELF\x02\x01\x01",
                                      7) +
                           QByteArray(57, '\0');
    const QString elfHost = prefix.writeC("BIN/SH", elf);
    // Made executable so that the refusal rests on the kind of file, not on a missing permission.
    QFile::setPermissions(elfHost, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString scriptHost = prefix.writeC("BIN/TOOL.EXE", QByteArray("#!/bin/sh\ntouch /tmp/x\n"));
    QFile::setPermissions(scriptHost, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    prefix.writeC("DESKTOP/RUN.DESKTOP", QByteArray("[Desktop Entry]\nExec=sh -c x\n"));
    prefix.writeC("WINDOWS/A\"B.EXE", mzFile());
    // The name that remains if the quote in A"B.EXE is dropped. As it exists, such a mistake would
    // start the wrong file and show in the arguments.
    prefix.writeC("WINDOWS/AB.EXE", mzFile());
    // Really on the path, so the 2 expected for this name proves that the path is not searched.
    tool("onthepath");
    const QString wine = bin.path() + "/wine";
    const QString opener = bin.path() + "/xdg-open";
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        unsigned code;
        QString started; // empty: nothing starts
        QStringList startedArguments;
    } cases[] = {
        {"a Windows program",
         "C:\\WINDOWS\\APP.EXE",
         {"-s", "a b"},
         33,
         wine,
         {c("WINDOWS/APP.EXE"), "-s", "a b"}},
        {"a quote in the name is part of it", "C:\\WINDOWS\\A\"B.EXE", {}, 33, wine, {c("WINDOWS/A\"B.EXE")}},
        {"a bare name in the Windows directory", "app", {"x"}, 33, wine, {c("WINDOWS/APP.EXE"), "x"}},
        {"a document", "c:\\readme.txt", {"dropped"}, 33, opener, {c("README.TXT")}},
        {"Notepad is the desktop's editor", "notepad.exe", {"C:\\README.TXT"}, 33, opener, {c("README.TXT")}},
        {"a Linux program", "C:\\BIN\\SH", {"-c", "touch /tmp/x"}, 11, {}, {}},
        {"a script named as a Windows program", "C:\\BIN\\TOOL.EXE", {}, 11, {}, {}},
        {"a desktop entry", "C:\\DESKTOP\\RUN.DESKTOP", {}, 11, {}, {}},
        {"a host path to a Linux program", elfHost, {}, 11, {}, {}},
        {"the host PATH is not searched", "onthepath", {}, 2, {}, {}},
        {"a missing file", "C:\\NOPE.EXE", {}, 2, {}, {}},
        {"a folder", "C:\\FOLDER", {}, 2, {}, {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        recorder.starts.clear();
        // Program and arguments come separately and are not split again: "a b" arrives as one
        // argument. For a document the arguments are dropped.
        EXPECT_EQ(startFileProgram(cs.program, cs.arguments), cs.code);
        if (cs.started.isEmpty()) {
            EXPECT_TRUE(recorder.starts.empty());
            continue;
        }
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].program, cs.started);
        EXPECT_EQ(recorder.starts[0].arguments, cs.startedArguments);
        // Only starts through wine carry the prefix; the opener gets no environment entries.
        EXPECT_EQ(recorder.starts[0].environment,
                  cs.started == wine ? QStringList{"WINEPREFIX=" + prefix.root()} : QStringList{});
    }
}

TEST_F(Programs, NotepadOpensTheFileThroughTheDesktop) {
    // Three spellings, one result: the command's case, its .EXE and quotes around the path make no
    // difference, and the document arrives under its name on disk.
    for (const char* line :
         {"Notepad C:\\README.TXT", "NOTEPAD.EXE c:\\readme.txt", "notepad.exe \"C:\\README.TXT\""}) {
        SCOPED_TRACE(line);
        recorder.starts.clear();
        EXPECT_EQ(WinExec(QString::fromUtf8(line), SW_SHOWNORMAL), 33u);
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].program, bin.path() + "/xdg-open");
        EXPECT_EQ(recorder.starts[0].arguments, QStringList{c("README.TXT")});
    }
    // A missing file starts nothing.
    recorder.starts.clear();
    // The file is checked first, so the opener is not called with a path that leads nowhere.
    EXPECT_EQ(WinExec("Notepad C:\\NOPE.TXT", SW_SHOWNORMAL), 2u);
    EXPECT_TRUE(recorder.starts.empty());
}

TEST_F(Programs, NotepadWithoutFileStartsTheEditor) {
    // No editor on the path at all.
    EXPECT_EQ(WinExec("Notepad", SW_SHOWNORMAL), 2u);
    EXPECT_TRUE(recorder.starts.empty());

    // Added after the first call failed, so this also shows that the path is searched anew on each
    // call.
    const QString mousepad = tool("mousepad");
    EXPECT_EQ(WinExec("notepad", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, mousepad);
    EXPECT_TRUE(recorder.starts[0].arguments.isEmpty());

    // $VISUAL comes first, with its own words.
    const QString mine = tool("myeditor");
    // The value is split into words: the first is looked up on the path, the rest become
    // arguments. Since mousepad is still there, the result proves that VISUAL has precedence.
    qputenv("VISUAL", "myeditor --new-window");
    recorder.starts.clear();
    EXPECT_EQ(WinExec("NOTEPAD", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, mine);
    EXPECT_EQ(recorder.starts[0].arguments, QStringList{"--new-window"});
}

TEST_F(Programs, NotFoundAndFailedStarts) {
    // Covers a line without any word, a missing file, an unknown bare name, a folder, a drive the
    // prefix lacks and a missing host path. All give the same 2.
    for (const char* line :
         {"", "   ", "C:\\NOPE.EXE", "nosuchprogram", "C:\\FOLDER", "Q:\\APP.EXE", "/no/such/file"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(WinExec(QString::fromUtf8(line), SW_SHOWNORMAL), 2u);
    }
    EXPECT_TRUE(recorder.starts.empty());

    // The recorder still notes the attempt but reports failure. So 8 means found but not started,
    // while 2 above means that no start was tried.
    recorder.succeed = false;
    EXPECT_EQ(WinExec("C:\\WINDOWS\\APP.EXE", SW_SHOWNORMAL), 8u);
    EXPECT_EQ(recorder.starts.size(), 1u);
}

TEST_F(Programs, ArgumentsArriveUnchangedAndNeverThroughAShell) {
    const QString script = tool("report");
    // Only double quotes are taken away: "a; rm -rf ~" stays one argument, say"hi"there becomes
    // sayhithere, and the final & is an argument like the others.
    const QString line = script + " \"a; rm -rf ~\" $(id) \"it's\" `x` \"a|b\" say\"hi\"there &";
    EXPECT_EQ(WinExec(line, SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, script);
    EXPECT_EQ(recorder.starts[0].arguments,
              (QStringList{"a; rm -rf ~", "$(id)", "it's", "`x`", "a|b", "sayhithere", "&"}));

    // A bare name on the path is found and started itself, not a shell around it.
    recorder.starts.clear();
    // A shell would put the home folder in place of $HOME; the literal text must arrive.
    EXPECT_EQ(WinExec("report $HOME", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, script);
    EXPECT_EQ(recorder.starts[0].arguments, QStringList{"$HOME"});
}

TEST_F(Programs, LinuxProgramsGetHostPathsForDosPaths) {
    const QString script = tool("viewer");
    // A Linux program cannot open DOS paths, so a word naming an existing file becomes its host
    // path. C:\MISSING.TXT matches no file and stays as typed, as does -x.
    EXPECT_EQ(WinExec(script + " C:\\README.TXT C:\\MISSING.TXT -x", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].arguments, (QStringList{c("README.TXT"), "C:\\MISSING.TXT", "-x"}));
}

TEST_F(Programs, DocumentsOpenThroughTheirAssociation) {
    // The words after a document's name are dropped; the opener gets the one path.
    EXPECT_EQ(WinExec("C:\\README.TXT extra words", SW_SHOWNORMAL), 33u);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, bin.path() + "/xdg-open");
    EXPECT_EQ(recorder.starts[0].arguments, QStringList{c("README.TXT")});
}

// A document yields the program that opens it, a Windows program yields its own DOS path, and a
// relative name is looked up in the given directory.
TEST_F(Programs, FindExecutable) {
    const QString opener = bin.path() + "/xdg-open";
    const struct {
        const char* file;
        const char* directory;
        unsigned code;
        QString result;
    } cases[] = {
        {"C:\\README.TXT", "", 33, opener},
        {"README.TXT", "C:\\", 33, opener},
        {"APP.EXE", "C:\\WINDOWS", 33, "C:\\WINDOWS\\APP.EXE"},
        {"C:\\WINDOWS\\APP.EXE", "", 33, "C:\\WINDOWS\\APP.EXE"},
        {"C:\\NOPE.TXT", "", 2, ""},
        {"", "C:\\", 2, ""},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.file);
        // Starts out filled so that the failing cases prove the result is emptied, not merely left
        // alone.
        QString result = "stale";
        EXPECT_EQ(FindExecutable(cs.file, cs.directory, result), cs.code);
        EXPECT_EQ(result, cs.result);
    }
    // No desktop association at all.
    QFile::remove(opener);
    QString result;
    // The file exists but nothing can open it, which is told apart from a missing file's 2.
    EXPECT_EQ(FindExecutable("C:\\README.TXT", "", result), 31u);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(recorder.starts.empty());
}
