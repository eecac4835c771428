// Tasks: the stat line of a process, the processes that run a program file (its own
// executable, or a Windows program under Wine), and the ending of a task with the
// processes that are never signalled and the check of the start time.
#include "platform/Kernel.h"
#include "platform/Modules.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/SleepingChild.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A stat line as the kernel writes it, with the name and the fields 4 and 22 given.
QByteArray statLine(const QByteArray& name, const QByteArray& ppid, const QByteArray& start) {
    // The parent number lands in field 4 and the start time in field 22, counted with the process
    // number as field 1 and the name as field 2. Both come in as text, so that a row can hold a
    // sign or a number too large for any integer type.
    return "321 (" + name + ") S " + ppid + " 321 321 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 " + start +
           " 5726208 247 18446744073709551615\n";
}

// A name may itself hold blanks and parentheses. In "a) b (c) d" a count from the first closing
// parenthesis would take b for the state and shift every later field; only the last one ends the
// name for certain.
TEST(ProcessStatTest, FieldsAreCountedFromTheLastParenthesis) {
    const struct {
        const char* what;
        QByteArray line;
        bool parsed;
        QString name;
        qint64 ppid;
        quint64 start;
    } cases[] = {
        {"plain", statLine("sleep", "17", "123456"), true, "sleep", 17, 123456},
        {"blanks and parentheses in the name", statLine("a) b (c) d", "2", "99"), true, "a) b (c) d", 2, 99},
        {"an empty name", statLine("", "5", "7"), true, "", 5, 7},
        {"the largest start time", statLine("x", "1", "18446744073709551615"), true, "x", 1,
         18446744073709551615ull},
        {"a start time past 64 bits", statLine("x", "1", "18446744073709551616"), false, {}, 0, 0},
        {"a parent number past int", statLine("x", "4294967296", "1"), false, {}, 0, 0},
        {"a sign in a number", statLine("x", "-3", "1"), false, {}, 0, 0},
        {"cut before field 22", "321 (x) S 1 321 321 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1", false, {}, 0, 0},
        {"no closing parenthesis", "321 (x S 1 2 3", false, {}, 0, 0},
        {"nothing", "", false, {}, 0, 0},
    };
    // The numbers just past the limits are 2 to the power of 64 and of 32, which would both wrap
    // to 0 if they were cut to size. They must make the whole line fail, as must a line that ends
    // at field 20, before the start time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ProcessStat> stat = parseProcessStat(c.line);
        ASSERT_EQ(stat.has_value(), c.parsed);
        // A rejected line has no fields to compare.
        if (!stat) continue;
        EXPECT_EQ(stat->name, c.name);
        EXPECT_EQ(stat->ppid, c.ppid);
        EXPECT_EQ(stat->startTime, c.start);
    }
}

// Neither byte forms valid UTF-8 with the x after it. A plain decoding would turn both into the
// same replacement character, and two different names would compare equal.
TEST(ProcessStatTest, NameBytesThatAreNoUtf8StayApart) {
    const std::optional<ProcessStat> a = parseProcessStat(statLine("\xE4x", "1", "1"));
    const std::optional<ProcessStat> b = parseProcessStat(statLine("\xF6x", "1", "1"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->name, b->name);
}

// The program files are real files in a test prefix, while the processes exist only as entries of
// a made-up /proc tree that setProcRoot() puts in place of the real one. Tests add processes, then
// ask tasksRunning() which of them run a given file. TearDown must go back to the default root, or
// later tests would keep looking into a tree that is gone.
struct TasksRunningTest : ::testing::Test {
    fixture::TestPrefix prefix;
    fixture::ProcTree proc;
    QString tool, other, wine;
    QByteArray inOurPrefix;

    void SetUp() override {
        tool = prefix.writeC("APPS/TOOL.EXE", QByteArray("MZ"));
        other = prefix.writeC("APPS/OTHER.EXE", QByteArray("MZ"));
        // The literal is split because E is a hexadecimal digit and would otherwise be read as
        // part of the escape before it.
        wine = prefix.writeC("usr/bin/wine64-preloader", QByteArray("\x7f"
                                                                    "ELF"));
        inOurPrefix = "WINEPREFIX=" + QFile::encodeName(prefix.root());
        setProcRoot(proc.root());
    }
    void TearDown() override { setProcRoot(QString()); }

    // Name and start time are derived from the process number, so that pidsRunning() can tell
    // whether an entry carries the data of its own process.
    void add(int pid, const QString& exe, QList<QByteArray> commandLine = {}, unsigned uid = unsigned(-1),
             QList<QByteArray> environment = {}, const QStringList& mapped = {}) {
        proc.addProcess(pid, exe, mapped);
        fixture::ProcTree::Task task;
        task.name = QStringLiteral("p%1").arg(pid);
        task.startTime = 1000 + pid;
        task.uid = uid;
        task.commandLine = std::move(commandLine);
        // A command line without an environment gets the prefix in use, which lets the Wine rows
        // leave it out. The test looks at task.commandLine because the parameter has already been
        // moved from. With neither given, the environment stays empty.
        task.environment = environment.isEmpty() && !task.commandLine.isEmpty()
                               ? QList<QByteArray>{"PATH=/usr/bin", inOurPrefix}
                               : std::move(environment);
        proc.describeProcess(pid, task);
    }

    // Returns the numbers in the order tasksRunning() gives them, and the callers compare whole
    // lists: a missing, doubled or misplaced process fails the test.
    std::vector<qint64> pidsRunning(const QString& path) {
        std::vector<qint64> pids;
        for (const TASKENTRY& t : tasksRunning(path)) {
            EXPECT_EQ(t.startTime, quint64(1000 + t.pid));
            EXPECT_EQ(t.name, QStringLiteral("p%1").arg(t.pid));
            pids.push_back(t.pid);
        }
        return pids;
    }
};

// Each process stands for one way of running the program or of only seeming to. The two lists at
// the end are exact, so a process that must not count is tested by its absence.
TEST_F(TasksRunningTest, ByExecutableAndByTheWineCommandLine) {
    const QByteArray dosTool = "C:\\APPS\\TOOL.EXE";
    add(300, tool);                                             // runs it directly
    add(301, tool);                                             // a second instance
    add(302, other);                                            // another program
    add(303, wine, {"wine64-preloader", dosTool, "/arg"});      // Wine, the program as a DOS path
    add(304, wine, {"wine", "c:\\apps\\tool.exe"});             // written in other case
    add(305, wine, {"/usr/bin/wine", QFile::encodeName(tool)}); // an absolute host path
    add(306, wine, {"wine64", "TOOL.EXE"});                     // relative to the current folder
    // The bare name TOOL.EXE means a file only together with the folder the process is in; process
    // 306 is put beside the program.
    proc.setCurrentFolder(306, prefix.driveC() + "/APPS");
    // The word after the loader is the program and the rest are its arguments, so 307 belongs to
    // OTHER.EXE although it mentions the tool.
    add(307, wine, {"wine64-preloader", "C:\\APPS\\OTHER.EXE", dosTool}); // only an argument names it
    add(308, wine, {"wine", QByteArray(5000, 'a')});                      // a word longer than any path
    add(309, other, {"other", dosTool});          // no Wine loader: the arguments do not count
    add(310, tool, {}, unsigned(::getuid()) + 1); // another user's process
    proc.addUnreadableProcess(311);
    add(312, tool);
    // Without the stat file there is no start time, and terminateTask() needs that to be sure of
    // the process. Process 312 is left out even though its executable matches.
    QFile::remove(proc.root() + "/312/stat");      // cannot be told from a later process of that number
    // Wine maps the program it runs from its own folder.
    add(313, wine, {}, unsigned(-1), {inOurPrefix}, {tool});
    add(314, other, {}, unsigned(-1), {}, {tool}); // as does any process that maps it executable
    add(315, other);
    // A file mapped without the execute right is only being read as data, so 315 counts for its
    // own executable alone.
    proc.addRawMapsLines(315,
                         {fixture::ProcTree::rawMapsLine(90, "r--p", QFile::encodeName(tool))}); // read only
    add(316, other, {}, unsigned(::getuid()) + 1, {}, {tool}); // another user's process that maps it

    // Process 314 is in both lists: OTHER.EXE is its executable, and it also maps the tool as
    // code. The processes of another user, 310 and 316, are in neither.
    EXPECT_EQ(pidsRunning(tool), (std::vector<qint64>{300, 301, 303, 304, 305, 306, 313, 314}));
    EXPECT_EQ(pidsRunning(other), (std::vector<qint64>{302, 307, 309, 314, 315}));
    EXPECT_TRUE(pidsRunning(prefix.driveC() + "/APPS/MISSING.EXE").empty());
}

TEST_F(TasksRunningTest, AWineProcessNamesItsProgramThroughItsOwnPrefix) {
    // Two prefixes hold a program of the same DOS path; Wine runs each in the prefix of
    // its environment, else in ~/.wine of its home folder.
    const fixture::TestPrefix second(fixture::TestPrefix::Beside);
    // Both files answer to C:\APPS\TOOL.EXE, each in its own prefix, so the DOS path alone cannot
    // tell which one a process runs.
    const QString secondTool = second.writeC("APPS/TOOL.EXE", QByteArray("MZ other"));
    const QByteArray inSecond = "WINEPREFIX=" + QFile::encodeName(second.root());
    const QTemporaryDir homes;
    QDir(homes.path()).mkpath("ours");
    QDir(homes.path()).mkpath("theirs");
    // The home folders reach the two prefixes through symbolic links named .wine, so the default
    // place leads to the same files as WINEPREFIX does.
    QFile::link(prefix.root(), homes.path() + "/ours/.wine");
    QFile::link(second.root(), homes.path() + "/theirs/.wine");
    const QByteArray ourHome = "HOME=" + QFile::encodeName(homes.path() + "/ours");
    const QByteArray theirHome = "HOME=" + QFile::encodeName(homes.path() + "/theirs");

    const struct {
        const char* what;
        QList<QByteArray> environment;
        bool ours, second;
    } cases[] = {
        {"the prefix in use", {"PATH=/bin", inOurPrefix}, true, false},
        {"another prefix", {inSecond, "PATH=/bin"}, false, true},
        {"no WINEPREFIX: .wine of its home", {ourHome}, true, false},
        {"no WINEPREFIX: .wine of another home", {theirHome}, false, true},
        {"an empty WINEPREFIX counts as none", {"WINEPREFIX=", theirHome}, false, true},
        {"the first of two entries counts", {inSecond, inOurPrefix}, false, true},
        {"a relative prefix names no file", {"WINEPREFIX=drive", ourHome}, false, false},
        {"an environment that cannot be read", {}, false, false},
    };
    int pid = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // add() will not do here: given a command line and an empty environment it fills in the
        // prefix in use, and the row with the unreadable environment would then find the tool.
        proc.addProcess(pid, wine, {});
        fixture::ProcTree::Task task;
        task.name = QStringLiteral("p%1").arg(pid);
        task.startTime = 1000 + pid;
        // Here no loader word comes first; the command line begins with the program itself.
        task.commandLine = {"C:\\APPS\\TOOL.EXE", "/x"};
        task.environment = c.environment;
        proc.describeProcess(pid, task);
        const std::vector<qint64> just{pid};
        // Both files are asked for in every row. A process whose prefix is relative or unknown
        // must be found for neither, instead of being credited to the prefix in use.
        EXPECT_EQ(pidsRunning(tool), c.ours ? just : std::vector<qint64>{});
        EXPECT_EQ(pidsRunning(secondTool), c.second ? just : std::vector<qint64>{});
        // The entry is removed so that the next row's lists can hold nothing but its own process.
        QDir(proc.root() + QStringLiteral("/%1").arg(pid)).removeRecursively();
        ++pid;
    }
}

TEST_F(TasksRunningTest, AWineProcessThatMapsAProgramRunsItOnlyInThePrefixInUse) {
    // Wine's own copy of a program serves every prefix: each prefix's process maps it.
    const fixture::TestPrefix second(fixture::TestPrefix::Beside);
    const QTemporaryDir home;
    QFile::link(prefix.root(), home.path() + "/.wine");
    const QByteArray ourHome = "HOME=" + QFile::encodeName(home.path());
    const struct {
        const char* what;
        bool wineProcess;
        QList<QByteArray> environment;
        QList<QByteArray> commandLine;
        bool runs, elsewhere;
    } cases[] = {
        {"Wine, the prefix in use", true, {"PATH=/bin", inOurPrefix}, {"C:\\WINDOWS\\X.EXE"}, true, false},
        {"Wine, ~/.wine is the prefix in use", true, {ourHome}, {}, true, false},
        {"Wine, another prefix", true, {"WINEPREFIX=" + QFile::encodeName(second.root())}, {}, false, true},
        {"Wine, its prefix cannot be told", true, {}, {}, false, true},
        {"Wine, another prefix, started by the file's host path",
         true,
         {"WINEPREFIX=" + QFile::encodeName(second.root())},
         {"wine", QFile::encodeName(tool)},
         true,
         false},
        {"no Wine process: a program that maps it",
         false,
         {"WINEPREFIX=" + QFile::encodeName(second.root())},
         {},
         true,
         false},
    };
    int pid = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The process maps the tool in every row; what varies is whether it is a Wine process and
        // which prefix it belongs to. A host path on the command line names the file without any
        // prefix, and a process that is not Wine's is judged by the mapping alone.
        proc.addProcess(pid, c.wineProcess ? wine : other, {tool});
        fixture::ProcTree::Task task;
        task.name = QStringLiteral("p%1").arg(pid);
        task.startTime = 1000 + pid;
        task.commandLine = c.commandLine;
        task.environment = c.environment;
        proc.describeProcess(pid, task);
        std::vector<TASKENTRY> elsewhere;
        std::vector<qint64> running;
        // The second argument collects the Wine processes that map the file but belong to another
        // prefix, or to one that cannot be told. They are reported there instead of in the result,
        // so a caller can tell them from the tasks it asked about.
        for (const TASKENTRY& t : tasksRunning(tool, &elsewhere))
            running.push_back(t.pid);
        const std::vector<qint64> just{pid};
        EXPECT_EQ(running, c.runs ? just : std::vector<qint64>{});
        // This has to be fatal, because the first element is read right after it.
        ASSERT_EQ(elsewhere.size(), c.elsewhere ? 1u : 0u);
        if (c.elsewhere) {
            EXPECT_EQ(elsewhere[0].pid, pid);
            EXPECT_EQ(elsewhere[0].startTime, quint64(1000 + pid));
        }
        QDir(proc.root() + QStringLiteral("/%1").arg(pid)).removeRecursively();
        ++pid;
    }
}

// On Linux QFile::link makes a symbolic link, so the process shows a path that differs from the
// one asked for. Comparing the texts of the paths would miss it; the file behind them is what
// counts.
TEST_F(TasksRunningTest, AnotherLinkToTheSameFileCounts) {
    const QString link = prefix.driveC() + "/APPS/link.exe";
    ASSERT_TRUE(QFile::link(tool, link));
    add(400, link);
    EXPECT_EQ(pidsRunning(tool), (std::vector<qint64>{400}));
}

TEST(TerminateTaskTest, NeverSignalsTheFirstProcessQuillmarOrItsAncestors) {
    // To kill(), 0 and -1 are not single processes but the caller's group and everything it may
    // signal. INT_MAX + 1 does not fit a 32-bit process number and would turn negative if cut down
    // to one.
    std::vector<qint64> pids{0, -1, 1, qint64(::getpid()), qint64(::getppid()), qint64(INT_MAX) + 1};
    // Every ancestor up the tree, as far as /proc shows them.
    for (qint64 p = ::getppid(); p > 1;) {
        const std::optional<ProcessStat> stat = readProcessStat(QStringLiteral("/proc"), p);
        // Where /proc does not show an ancestor, the walk ends with those found so far.
        if (!stat) break;
        pids.push_back(p);
        p = stat->ppid;
    }
    // Every one is protected before any is handed to terminateTask, which then gets a start
    // time that is not the process's own: should its own check of the protection fail,
    // the start time still keeps the signal from the test runner and the shells above it.
    for (const qint64 pid : pids) {
        SCOPED_TRACE(pid);
        // The fatal check ends the test before the second loop, so terminateTask() is never called
        // here while one of these processes is unprotected.
        ASSERT_TRUE(isProtectedProcess(pid));
    }
    for (const qint64 pid : pids) {
        SCOPED_TRACE(pid);
        const std::optional<ProcessStat> stat = readProcessStat(QStringLiteral("/proc"), pid);
        // Numbers without a stat entry, such as 0 and -1, get 1, as there is no start time to
        // differ from.
        const quint64 notItsStart = stat ? stat->startTime + 1 : 1;
        EXPECT_EQ(terminateTask(pid, notItsStart).result, ProcessEnd::Protected);
    }
}

// The tests work on a real process in the real /proc. dir is declared before child because the
// child's path lies inside it; members are destroyed in reverse, so the child goes before its
// folder does.
struct RealChildTest : ::testing::Test {
    QTemporaryDir dir;
    fixture::SleepingChild child{dir.path() + "/sleeper"};
    quint64 start = 0;

    void SetUp() override {
        // GoogleTest does not run the test body after a fatal failure in SetUp, so no test goes on
        // with an invalid process number or without a start time.
        ASSERT_GT(child.pid(), 0);
        const std::optional<ProcessStat> stat = readProcessStat(QStringLiteral("/proc"), child.pid());
        ASSERT_TRUE(stat);
        start = stat->startTime;
        EXPECT_FALSE(isProtectedProcess(child.pid()));
    }
};

TEST_F(RealChildTest, EndsWithSigtermWhenTheStartTimeMatches) {
    EXPECT_EQ(terminateTask(child.pid(), start).result, ProcessEnd::Ended);
    // The result alone could be wrong about the cause; the signal seen from the child's side shows
    // that it was SIGTERM that ended it.
    EXPECT_EQ(child.endingSignal(), std::optional<int>(SIGTERM));
}

TEST_F(RealChildTest, AChangedStartTimeIsAnotherProcessAndIsLeftAlone) {
    // A later time, an earlier one and zero must all count as another process, so the comparison
    // has to be for equality. The child still running afterwards shows that none of the three
    // calls signalled it.
    for (const quint64 other : {start + 1, start - 1, quint64(0)}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(terminateTask(child.pid(), other).result, ProcessEnd::Gone);
    }
    EXPECT_TRUE(child.running());
}

TEST_F(RealChildTest, AReapedProcessIsGone) {
    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    // kill() returns without waiting for the process to end. Asking for the ending signal first
    // makes sure the child is gone before terminateTask() looks for it.
    EXPECT_EQ(child.endingSignal(), std::optional<int>(SIGKILL));
    EXPECT_EQ(terminateTask(child.pid(), start).result, ProcessEnd::Gone);
}

TEST_F(RealChildTest, TheKernelsRefusalIsReportedWithItsError) {
    // Only root may change to another user, so an ordinary run skips the test.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const pid_t pid = child.pid();
    const quint64 startTime = start;
    // As another user, the kernel refuses the signal.
    const int code = fixture::inChild({.asOtherUser = true}, [&] {
        const ProcessEnd end = terminateTask(pid, startTime);
        // The outcome has to come back as a number, with 0 for success. Both the result and EPERM
        // are required, so that a process not found cannot pass for a refusal.
        return end.result == ProcessEnd::Refused && end.error == EPERM ? 0 : 1;
    });
    // A failed change of user has its own code and skips the test, because the refusal was then
    // never put to the test.
    if (code == fixture::kNoOtherUser) GTEST_SKIP() << "could not become another user";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(child.running());
}

} // namespace
