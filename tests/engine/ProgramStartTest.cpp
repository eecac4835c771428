// Tests of "&Run" and "S&ettings" and of the started program's window: which command line
// each starts, which start is remembered, that a remembered window counts only while its
// very process runs, and that only such a window is brought back.
#include "details/ProgramStart.h"
#include "platform/Seam.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/QuietSeam.h"
#include "tests/fixtures/SleepingChild.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/ToolsOnPath.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

// Starts nothing; tells the number of a real process as the started one.
struct TrackingSeam : fixture::StartRecorder {
    std::vector<qint64> switches;

    bool switchToProcessWindow(qint64 p) override {
        switches.push_back(p);
        return true;
    }
};

class ProgramStart : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    fixture::ToolsOnPath bin{"wine", "xdg-open"};
    TrackingSeam seam;
    std::unique_ptr<fixture::SleepingChild> child;

    void SetUp() override {
        const fixture::Bytes mz = fixture::Bytes().text("MZ").zeros(62);
        prefix.writeC("WINDOWS/APP.EXE", mz);
        prefix.writeC("WINDOWS/MARQUEE.SCR", mz);
        QDir(prefix.driveC()).mkpath("MY PROGS");
        prefix.writeC("MY PROGS/TOOL.EXE", mz);
        prefix.writeC("README.TXT", QByteArray("text"));
        child = std::make_unique<fixture::SleepingChild>(bin.path() + "/started-program");
        ASSERT_GT(child->pid(), 0);
        seam.pid = child->pid();
    }
    QString c(const QString& relative) const { return prefix.driveC() + "/" + relative; }
    QString wine() const { return bin.path() + "/wine"; }
};

} // namespace

TEST_F(ProgramStart, RunAndSettingsStartTheirCommandLines) {
    const struct {
        const char* name;
        QString path;
        int index;
        bool screenSaver;
        QStringList arguments; // of wine
        bool remembered;
    } cases[] = {
        {"program", "C:\\WINDOWS\\APP.EXE", 0, false, {c("WINDOWS/APP.EXE")}, true},
        {"screen saver runs", "C:\\WINDOWS\\MARQUEE.SCR", 0, true, {c("WINDOWS/MARQUEE.SCR"), "-s"}, false},
        {"screen saver settings",
         "C:\\WINDOWS\\MARQUEE.SCR",
         1,
         true,
         {c("WINDOWS/MARQUEE.SCR"), "-c"},
         true},
        {"a folder with a blank", "C:\\MY PROGS\\TOOL.EXE", 0, false, {c("MY PROGS/TOOL.EXE")}, true},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        seam.starts.clear();
        const TaskWindow window = runProgram(cs.path, cs.index, cs.screenSaver);
        ASSERT_EQ(seam.starts.size(), 1u);
        EXPECT_EQ(seam.starts[0].program, wine());
        EXPECT_EQ(seam.starts[0].arguments, cs.arguments);
        EXPECT_EQ(seam.starts[0].environment, QStringList{"WINEPREFIX=" + prefix.root()});
        EXPECT_EQ(window.pid, cs.remembered ? child->pid() : 0);
        EXPECT_EQ(IsWindow(window), cs.remembered);
    }
}

TEST_F(ProgramStart, NothingIsRememberedWithoutAProgramOfItsOwn) {
    // A missing program, a start that fails, and a document that xdg-open hands on.
    EXPECT_TRUE(runProgram("C:\\WINDOWS\\GONE.EXE", 0, false).isNull());
    EXPECT_TRUE(seam.starts.empty());
    EXPECT_TRUE(runProgram("C:\\README.TXT", 0, false).isNull());
    EXPECT_EQ(seam.starts.size(), 1u);
    seam.succeed = false;
    EXPECT_TRUE(runProgram("C:\\WINDOWS\\APP.EXE", 0, false).isNull());
    EXPECT_TRUE(runProgram("C:\\WINDOWS\\MARQUEE.SCR", 1, true).isNull());
    // A start that fails also forgets the one before.
    seam.succeed = true;
    runProgram("C:\\WINDOWS\\APP.EXE", 0, false);
    EXPECT_FALSE(GetActiveWindow().isNull());
    seam.succeed = false;
    WinExec("C:\\WINDOWS\\APP.EXE", 1);
    EXPECT_TRUE(GetActiveWindow().isNull());
}

TEST_F(ProgramStart, AWindowCountsWhileItsOwnProcessRuns) {
    TaskWindow window = runProgram("C:\\WINDOWS\\APP.EXE", 0, false);
    ASSERT_TRUE(IsWindow(window));
    // The same number with another start time is another process.
    TaskWindow reused = window;
    reused.startTime += 1;
    EXPECT_FALSE(IsWindow(reused));
    EXPECT_FALSE(IsWindow(TaskWindow{}));
    EXPECT_FALSE(IsWindow(TaskWindow{-1, 0}));

    bringBackStartedProgram(window);
    EXPECT_EQ(seam.switches, std::vector<qint64>{child->pid()});
    EXPECT_TRUE(window.isNull());
    // Forgotten: a second close brings nothing back.
    bringBackStartedProgram(window);
    EXPECT_EQ(seam.switches.size(), 1u);

    // A program that has ended is not brought back.
    window = runProgram("C:\\WINDOWS\\APP.EXE", 0, false);
    ::kill(child->pid(), SIGKILL);
    EXPECT_TRUE(child->endingSignal());
    EXPECT_FALSE(IsWindow(window));
    bringBackStartedProgram(window);
    EXPECT_EQ(seam.switches.size(), 1u);
    EXPECT_TRUE(window.isNull());
}

// The shown path is the program, whatever quotes and blanks it holds: no part of it
// becomes a program or an argument of its own.
TEST_F(ProgramStart, ThePathIsOneProgramWhateverItHolds) {
    const fixture::Bytes mz = fixture::Bytes().text("MZ").zeros(62);
    QDir(prefix.driveC()).mkpath("APPS/x \"y");
    prefix.writeC("APPS/x \"y/prog.exe", mz);
    prefix.writeC("APPS/a\"b.exe", mz);
    // What a split of the path would start instead.
    prefix.writeC("APPS/ab.exe", mz);
    const QString native = prefix.writeC("APPS/x", QByteArray("#!/bin/sh\n"));
    QFile::setPermissions(native, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString script = prefix.writeC("APPS/SCRIPT.EXE", QByteArray("#!/bin/sh\ntouch /tmp/x\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const struct {
        const char* path;
        int index;
        bool screenSaver;
        QStringList arguments; // of wine; empty: nothing starts
    } cases[] = {
        {"C:\\APPS\\x \"y\\prog.exe", 0, false, {c("APPS/x \"y/prog.exe")}},
        {"C:\\APPS\\x \"y\\prog.exe", 1, true, {c("APPS/x \"y/prog.exe"), "-c"}},
        {"C:\\APPS\\a\"b.exe", 0, true, {c("APPS/a\"b.exe"), "-s"}},
        // A program of the host named as a Windows program is not started.
        {"C:\\APPS\\SCRIPT.EXE", 0, false, {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.path);
        seam.starts.clear();
        runProgram(QString::fromUtf8(cs.path), cs.index, cs.screenSaver);
        if (cs.arguments.isEmpty()) {
            EXPECT_TRUE(seam.starts.empty());
            continue;
        }
        ASSERT_EQ(seam.starts.size(), 1u);
        EXPECT_EQ(seam.starts[0].program, wine());
        EXPECT_EQ(seam.starts[0].arguments, cs.arguments);
    }
}
