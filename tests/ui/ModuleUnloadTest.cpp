// The unload flow over a fixture module list: the questions by usage count, the ending
// of every process that runs a program, the processes that are never signalled, the
// kernel's refusal, libraries that stay loaded, and one real child process ended.
#include "details/window/ModuleUnload.h"
#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "platform/Kernel.h"
#include "platform/Modules.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/SleepingChild.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// The extension decides how loadModule() builds a fixture: a path ending in .DLL is mapped by its
// processes, any other path is what they run. init() writes a file for each of the three, in the
// same upper case, because hostOf() keeps the case as it stands.
const QString kLibrary = QStringLiteral("C:\\WINDOWS\\SYSTEM\\SHARED.DLL");
const QString kProgram = QStringLiteral("C:\\APPS\\TOOL.EXE");
const QString kSaver = QStringLiteral("C:\\WINDOWS\\STARS.SCR");

// Fixture process numbers: above any number the kernel gives, so that none is this test
// or one of its ancestors by chance.
constexpr int kFirstPid = 2000000000;

// Keeps the order in which the boxes came, so comparing with a full list catches a missing, an
// extra and a misplaced box alike.
QStringList titlesOf(const RecordingSeam& r) {
    QStringList titles;
    for (const RecordingSeam::Box& b : r.boxes)
        titles << b.title;
    return titles;
}

// The types are Win32 MB_ flags added up. Like titlesOf() this keeps the order, so a row of the
// table lines up title by title and type by type.
QList<unsigned> typesOf(const RecordingSeam& r) {
    QList<unsigned> types;
    for (const RecordingSeam::Box& b : r.boxes)
        types << b.type;
    return types;
}

// Every box of the unload belongs to the details window that asked for it.
bool allOwnedBy(const RecordingSeam& r, const QWidget* owner) {
    // No boxes at all would pass as well, so the tests that call this also compare the titles or
    // the number of boxes.
    return std::all_of(r.boxes.begin(), r.boxes.end(),
                       [owner](const RecordingSeam::Box& b) { return b.owner == owner; });
}

// Holds each process the unload tried to end, in the order of the tries. A try counts whatever its
// result: a process answered with Gone or Refused is in the list too.
QList<qint64> signalled(const RecordingSeam& r) {
    QList<qint64> pids;
    for (const RecordingSeam::Termination& t : r.terminations)
        pids << t.pid;
    return pids;
}

} // namespace

// Each test puts processes into the fixture tree, drops the module snapshot, queues the answers to
// the coming boxes and calls unloadModule(). It then checks the outcome and what the seam
// recorded: boxes, beeps and terminations. Qt Test runs init() and cleanup() around every test and
// every data row, so no row sees the processes or answers of another.
class ModuleUnloadTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();

    void moduleName_data();
    void moduleName();
    void questionsByUsageCount_data();
    void questionsByUsageCount();
    void answersThatStop_data();
    void answersThatStop();
    void everyInstanceEnds();
    void aWineProgramOfAnotherPrefixStaysAndIsNamed_data();
    void aWineProgramOfAnotherPrefixStaysAndIsNamed();
    void aVanishedProcessCountsAsEnded();
    void protectedProcessesAreNamedNotSignalled();
    void kernelRefusalNamesTheProcess_data();
    void kernelRefusalNamesTheProcess();
    void aProgramThatKeepsRestartingIsReported_data();
    void aProgramThatKeepsRestartingIsReported();
    void aLibraryOfOtherProcessesStays_data();
    void aLibraryOfOtherProcessesStays();
    void aModuleNoLongerLoaded();
    void aRealChildProcessEnds();
    void aWineProgramEndsOnlyInItsOwnPrefix();

  private:
    // The program or library at path, used by count processes from kFirstPid on (those
    // of a program run it).
    void loadModule(const QString& dosPath, int count);
    // A start of 0 stands for "derive one from pid", so a test cannot ask for a start time of 0
    // itself.
    void addTask(int pid, const QString& hostExe, const QString& name, quint64 start = 0);
    QString hostOf(const QString& dosPath) const;

    // cleanup() releases these three in the reverse of the order in which init() creates them.
    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<fixture::ProcTree> proc;
    std::unique_ptr<RecordingSeam> recorder;
};

// English is set first because most tests compare English titles and texts; the rows for German
// switch over by themselves. No process exists yet at the end, which is the state
// aModuleNoLongerLoaded() relies on.
void ModuleUnloadTest::init() {
    setGermanLanguage(false);
    prefix = std::make_unique<fixture::TestPrefix>();
    proc = std::make_unique<fixture::ProcTree>();
    recorder = std::make_unique<RecordingSeam>();
    prefix->writeC("WINDOWS/SYSTEM/SHARED.DLL", QByteArray("MZ"));
    prefix->writeC("APPS/TOOL.EXE", QByteArray("MZ"));
    prefix->writeC("WINDOWS/STARS.SCR", QByteArray("MZ"));
    // From here on processes are looked up in the fixture tree. The snapshot has to go as well, or
    // a list taken from the tree of an earlier test could still answer.
    setProcRoot(proc->root());
    invalidateModuleSnapshot();
}

// Qt Test calls this after a failed check too, so a German row or a test on the real /proc leaves
// nothing behind for the next one. The process root is set back before the tree it pointed into is
// deleted.
void ModuleUnloadTest::cleanup() {
    setProcRoot(QString());
    invalidateModuleSnapshot();
    recorder.reset();
    proc.reset();
    prefix.reset();
    setGermanLanguage(false);
}

// Drops the three characters of "C:\" and turns the backslashes round: C:\APPS\TOOL.EXE becomes
// APPS/TOOL.EXE below the drive's host folder. The path must therefore be absolute and on drive C.
// mid() returns a copy, which replace() may change in place.
QString ModuleUnloadTest::hostOf(const QString& dosPath) const {
    QString relative = dosPath.mid(3);
    return prefix->driveC() + u'/' + relative.replace(u'\\', u'/');
}

// Adds a process that runs hostExe and maps nothing further, then gives it its name and start
// time. The snapshot is left alone, so the caller drops it once after its last process.
void ModuleUnloadTest::addTask(int pid, const QString& hostExe, const QString& name, quint64 start) {
    proc->addProcess(pid, hostExe, {});
    fixture::ProcTree::Task task;
    task.name = name;
    // Each process gets a start time of its own, 2000000007 for process 2000000000.
    // questionsByUsageCount() recomputes it from the number, so a termination that pairs one
    // process with the start time of another is noticed.
    task.startTime = start ? start : quint64(pid) + 7;
    proc->describeProcess(pid, task);
}

// Process numbers run from kFirstPid to kFirstPid + count - 1, so a second call in the same test
// would use the same numbers again.
void ModuleUnloadTest::loadModule(const QString& dosPath, int count) {
    const QString host = hostOf(dosPath);
    // The comparison respects case: a path ending in ".dll" would be set up as a program.
    const bool program = !dosPath.endsWith(QStringLiteral(".DLL"));
    for (int i = 0; i < count; ++i) {
        if (program)
            addTask(kFirstPid + i, host, QStringLiteral("tool"));
        else
            proc->addProcess(kFirstPid + i, QString(), {host});
    }
    // Dropped once after the loop, so that the next unload counts the processes just added.
    invalidateModuleSnapshot();
}

// The name is what stands before the first blank, whatever follows. That is why the marker can be
// in either language: "SHARED (geladen)" and "SHARED (loaded)" both give SHARED.
void ModuleUnloadTest::moduleName_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("name and marker") << "SHARED (geladen)"
                                     << "SHARED";
    QTest::newRow("several blanks") << "TOOL  x y"
                                    << "TOOL";
    QTest::newRow("no blank: the whole field") << "TOOL"
                                               << "TOOL";
    QTest::newRow("empty") << ""
                           << "";
}

void ModuleUnloadTest::moduleName() {
    QFETCH(QString, field);
    QFETCH(QString, name);
    QCOMPARE(unloadModuleName(field), name);
}

// The rows sit on both sides of two limits. Up to 40 users there is just the first question, from
// 41 on a warning follows, and from 71 on the warning is followed by a refusal. Each expected beep
// is the icon part of its box's type, the bits under 0xF0: 276 gives 16, 305 gives 48, while 48
// and 16 stay as they are.
void ModuleUnloadTest::questionsByUsageCount_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<unsigned>>("types");
    QTest::addColumn<QList<unsigned>>("beeps");
    QTest::addColumn<int>("ended");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("placeholder"); // the module field holds "<?>"
    const QString u1 = QStringLiteral("Unload Module 'SHARED'");
    const QString p1 = QStringLiteral("Unload Module 'TOOL'");
    const QString u2 = QStringLiteral("A T T E N T I O N");
    const QString u3 = QStringLiteral("CANCELING");
    const QString stays = applicationTitle(); // the library's message
    using T = QList<unsigned>;
    // A library is not ended at any count. Below the refusal its last box is the message that it
    // stays, so the row in the list remains and nothing is signalled.
    QTest::newRow("library used 40 times: no warning")
        << kLibrary << 40 << QStringList{u1, stays} << T{276, 48} << T{16, 48} << 0 << false << false;
    QTest::newRow("library used 41 times: warned") << kLibrary << 41 << QStringList{u1, u2, stays}
                                                   << T{276, 305, 48} << T{16, 48, 48} << 0 << false << false;
    QTest::newRow("library used 70 times: warned") << kLibrary << 70 << QStringList{u1, u2, stays}
                                                   << T{276, 305, 48} << T{16, 48, 48} << 0 << false << false;
    // The refusal takes the place of the message that the library stays; the two do not come
    // together.
    QTest::newRow("library used 71 times: warned, then refused")
        << kLibrary << 71 << QStringList{u1, u2, u3} << T{276, 305, 16} << T{16, 48, 16} << 0 << false
        << false;
    // When all processes of a program end there is nothing to report, so the first question is the
    // sole box and the row goes.
    QTest::newRow("program in 40 processes: all end")
        << kProgram << 40 << QStringList{p1} << T{276} << T{16} << 40 << true << false;
    QTest::newRow("program in 41 processes: warned, all end")
        << kProgram << 41 << QStringList{p1, u2} << T{276, 305} << T{16, 48} << 41 << true << false;
    QTest::newRow("program in 70 processes: warned, all end")
        << kProgram << 70 << QStringList{p1, u2} << T{276, 305} << T{16, 48} << 70 << true << false;
    // The warning still comes before the refusal, although the count is already too high. Saying
    // OK to it ends nothing here.
    QTest::newRow("program in 71 processes: refused, none ends")
        << kProgram << 71 << QStringList{p1, u2, u3} << T{276, 305, 16} << T{16, 48, 16} << 0 << false
        << false;
    // A 32-bit file's field holds "<?>": the module is its file, named by the file's name.
    QTest::newRow("<?> library used 41 times: warned")
        << kLibrary << 41 << QStringList{u1, u2, stays} << T{276, 305, 48} << T{16, 48, 48} << 0 << false
        << true;
    // The titles are the same as in the rows above with a real name, which shows that "<?>" itself
    // does not reach the user.
    QTest::newRow("<?> library used 71 times: refused")
        << kLibrary << 71 << QStringList{u1, u2, u3} << T{276, 305, 16} << T{16, 48, 16} << 0 << false
        << true;
    QTest::newRow("<?> program in 2 processes: both end")
        << kProgram << 2 << QStringList{p1} << T{276} << T{16} << 2 << true << true;
    QTest::newRow("<?> program in 41 processes: warned, all end")
        << kProgram << 41 << QStringList{p1, u2} << T{276, 305} << T{16, 48} << 41 << true << true;
    QTest::newRow("<?> program in 71 processes: refused")
        << kProgram << 71 << QStringList{p1, u2, u3} << T{276, 305, 16} << T{16, 48, 16} << 0 << false
        << true;
}

// Runs one row of the table with every question answered in favour of the unload, so that the
// limits alone decide where it stops.
void ModuleUnloadTest::questionsByUsageCount() {
    QFETCH(QString, path);
    QFETCH(int, usage);
    QFETCH(QStringList, titles);
    QFETCH(QList<unsigned>, types);
    QFETCH(QList<unsigned>, beeps);
    QFETCH(int, ended);
    QFETCH(bool, removed);
    QFETCH(bool, placeholder);
    loadModule(path, usage);
    // Enough for the longest row, which has three boxes. Rows with fewer boxes leave the rest of
    // the answers unused.
    recorder->answers = {IDYES, IDOK, IDOK};

    // The field is built as the details window would show it, with " (loaded)" behind the name.
    // For a placeholder row it reads "<?> (loaded)", and the path has to supply the name.
    const QString name = placeholder                             ? QStringLiteral("<?>")
                         : path.endsWith(QStringLiteral(".DLL")) ? QStringLiteral("SHARED")
                                                                 : QStringLiteral("TOOL");
    QWidget details;
    const UnloadOutcome outcome = unloadModule(&details, name + QStringLiteral(" (loaded)"), path);

    QCOMPARE(titlesOf(*recorder), titles);
    QVERIFY(allOwnedBy(*recorder, &details));
    QCOMPARE(typesOf(*recorder), types);
    // Copied into a QList because that is the type of the data column, and QCOMPARE wants both
    // sides alike.
    QCOMPARE(QList<unsigned>(recorder->beeps.begin(), recorder->beeps.end()), beeps);
    QCOMPARE(int(recorder->terminations.size()), ended);
    // A process number alone can be given to a new process after the old one ends. The start time
    // passed along tells the two apart, so it must be the one that belongs to this process.
    for (const RecordingSeam::Termination& t : recorder->terminations)
        QCOMPARE(t.startTime, quint64(t.pid) + 7);
    // Both flags follow one expected value: the row and the button go together, or both stay.
    QCOMPARE(outcome.removeRow, removed);
    QCOMPARE(outcome.hideUnloadButton, removed);
}

// Rows with fewer answers than boxes depend on the default button of the first box that has no
// answer left. With 3 processes the first question is the only one; with 41 or more, Yes leads on
// to the warning.
void ModuleUnloadTest::answersThatStop_data() {
    QTest::addColumn<int>("usage");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("boxes");
    QTest::newRow("No to the first question") << 3 << QList<int>{IDNO} << 1;
    QTest::newRow("the first question's default is No") << 3 << QList<int>{} << 1;
    QTest::newRow("Cancel to the warning") << 41 << QList<int>{IDYES, IDCANCEL} << 2;
    // At 71 processes an OK would bring the refusal as a third box. Cancel ends the unload at the
    // second.
    QTest::newRow("Cancel to the warning: no refusal follows") << 71 << QList<int>{IDYES, IDCANCEL} << 2;
    QTest::newRow("the warning's default is Cancel") << 50 << QList<int>{IDYES} << 2;
}

// Uses the program, not the library, since it has processes that could be ended: an answer that
// was ignored would show up as a termination.
void ModuleUnloadTest::answersThatStop() {
    QFETCH(int, usage);
    QFETCH(QList<int>, answers);
    QFETCH(int, boxes);
    loadModule(kProgram, usage);
    // The recorder keeps its answers in another container than QList, hence assign() instead of a
    // plain assignment.
    recorder->answers.assign(answers.begin(), answers.end());

    const UnloadOutcome outcome = unloadModule(nullptr, QStringLiteral("TOOL x"), kProgram);

    QCOMPARE(int(recorder->boxes.size()), boxes);
    QVERIFY(recorder->terminations.empty());
    QVERIFY(!outcome.removeRow);
    QVERIFY(!outcome.hideUnloadButton);
}

// Five processes from kFirstPid on: the saver, another program, the saver again, the saver under
// Wine, and the saver run by another user. Numbers 0, 2 and 3 must end, in that order.
void ModuleUnloadTest::everyInstanceEnds() {
    // A screen saver run twice directly and once under Wine; another program, and the
    // same program of another user, stay.
    const QString saver = hostOf(kSaver);
    // The literal is split on purpose. A hex escape takes every hex digit that follows, so in one
    // piece the E of ELF would become part of the escape.
    const QString wine = prefix->writeC("bin/wine64-preloader", QByteArray("\x7f"
                                                                           "ELF"));
    addTask(kFirstPid, saver, QStringLiteral("stars"));
    addTask(kFirstPid + 1, hostOf(kProgram), QStringLiteral("tool"));
    addTask(kFirstPid + 2, saver, QStringLiteral("stars"));
    // The executable of this process is the Wine loader and the saver is merely a mapped file. It
    // is its command line and its prefix that make it an instance of the saver.
    proc->addProcess(kFirstPid + 3, wine, {saver});
    fixture::ProcTree::Task underWine;
    underWine.name = QStringLiteral("STARS.SCR");
    underWine.startTime = 99;
    // Written in lower case, unlike kSaver, so the match between command line and module path must
    // not depend on case.
    underWine.commandLine = {"C:\\windows\\stars.scr", "/s"};
    underWine.environment = {"WINEPREFIX=" + QFile::encodeName(prefix->root())};
    proc->describeProcess(kFirstPid + 3, underWine);
    proc->addProcess(kFirstPid + 4, saver, {});
    fixture::ProcTree::Task stranger;
    // Any number other than this user's own will do; the process exists only in the fixture tree.
    stranger.uid = unsigned(::getuid()) + 1;
    proc->describeProcess(kFirstPid + 4, stranger);
    invalidateModuleSnapshot();
    recorder->answers = {IDYES};

    const UnloadOutcome outcome = unloadModule(nullptr, QStringLiteral("STARS (loaded)"), kSaver);

    // The other user's instance is neither signalled nor reported. It does not keep the row
    // either: there is a single box and removeRow is set.
    QCOMPARE(signalled(*recorder), (QList<qint64>{kFirstPid, kFirstPid + 2, kFirstPid + 3}));
    // The third termination is the Wine process, and 99 is the start time given to it above, not
    // one derived by addTask().
    QCOMPARE(recorder->terminations[2].startTime, quint64(99));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QVERIFY(outcome.removeRow);
    QVERIFY(outcome.hideUnloadButton);
}

// The %1 in each line is filled in by the test with the number of the process that stays.
void ModuleUnloadTest::aWineProgramOfAnotherPrefixStaysAndIsNamed_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("line");
    QTest::newRow("English") << false << QStringLiteral("notepad.exe (%1): it runs in another Wine prefix");
    QTest::newRow("German") << true
                            << QStringLiteral("notepad.exe (%1): es läuft in einem anderen Wine-Präfix");
}

// Two processes differ in nothing but number, start time and prefix. The first belongs to the
// prefix in use and ends; the second is left running and has to be named in the report with the
// reason.
void ModuleUnloadTest::aWineProgramOfAnotherPrefixStaysAndIsNamed() {
    QFETCH(bool, german);
    QFETCH(QString, line);
    setGermanLanguage(german);
    // Wine's own notepad, which the processes of every prefix map and none names in its
    // command line.
    const QString notepad = prefix->writeC("WINE/NOTEPAD.EXE", QByteArray("MZ"));
    const QString wine = prefix->writeC("bin/wine64-preloader", QByteArray("\x7f"
                                                                           "ELF"));
    const fixture::TestPrefix other(fixture::TestPrefix::Beside);
    // Index 0 is the prefix in use and index 1 the other one, so process kFirstPid is ours and
    // kFirstPid + 1 is not.
    const QList<QByteArray> prefixes = {QFile::encodeName(prefix->root()), QFile::encodeName(other.root())};
    for (int i = 0; i < 2; ++i) {
        proc->addProcess(kFirstPid + i, wine, {notepad});
        fixture::ProcTree::Task task;
        task.name = QStringLiteral("notepad.exe");
        task.startTime = 50 + i;
        task.commandLine = {"C:\\windows\\system32\\notepad.exe"};
        task.environment = {"WINEPREFIX=" + prefixes[i]};
        proc->describeProcess(kFirstPid + i, task);
    }
    invalidateModuleSnapshot();
    recorder->answers = {IDYES, IDOK};

    // Without a name in the field the program is known by its file, C:\WINE\NOTEPAD.EXE. The
    // command lines give a different folder, so the folder cannot be what ties the processes to
    // it.
    const UnloadOutcome outcome =
        unloadModule(nullptr, QStringLiteral("<?>"), QStringLiteral("C:\\WINE\\NOTEPAD.EXE"));

    QCOMPARE(signalled(*recorder), QList<qint64>{kFirstPid});
    QCOMPARE(recorder->boxes.size(), size_t(2));
    const QString report = recorder->boxes.back().text;
    QVERIFY2(report.contains(line.arg(kFirstPid + 1)), qPrintable(report));
    // The report writes a process as "name (number)", so the number with its closing bracket would
    // be there if the ended process were listed.
    QVERIFY2(!report.contains(QString::number(kFirstPid) + u')'), qPrintable(report));
    QVERIFY(!outcome.removeRow);
}

// One process is gone by the time its turn comes. That counts as success: the next one is still
// ended, no report follows and the row is removed.
void ModuleUnloadTest::aVanishedProcessCountsAsEnded() {
    loadModule(kProgram, 2);
    recorder->terminationAnswers[kFirstPid] = {ProcessEnd::Gone, 0};
    recorder->answers = {IDYES};

    const UnloadOutcome outcome = unloadModule(nullptr, QStringLiteral("TOOL"), kProgram);

    QCOMPARE(signalled(*recorder), (QList<qint64>{kFirstPid, kFirstPid + 1}));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QVERIFY(outcome.removeRow);
}

// Four processes run the program: number 1, this test, its parent and an ordinary one. Only the
// last may be signalled; each of the others must appear in the report with its own reason.
void ModuleUnloadTest::protectedProcessesAreNamedNotSignalled() {
    const QString tool = hostOf(kProgram);
    // The real numbers are needed here, because the unload compares with the process it runs in
    // and with the one that started it. The fixture tree merely lends them the program as their
    // executable.
    const qint64 self = ::getpid();
    const qint64 parent = ::getppid();
    addTask(1, tool, QStringLiteral("init"));
    addTask(int(self), tool, QStringLiteral("me"));
    addTask(int(parent), tool, QStringLiteral("parent"));
    addTask(kFirstPid, tool, QStringLiteral("tool"));
    invalidateModuleSnapshot();
    recorder->answers = {IDYES, IDOK};

    const UnloadOutcome outcome = unloadModule(nullptr, QStringLiteral("TOOL"), kProgram);

    QCOMPARE(signalled(*recorder), QList<qint64>{kFirstPid});
    QCOMPARE(recorder->boxes.size(), size_t(2));
    const RecordingSeam::Box& report = recorder->boxes.back();
    QCOMPARE(report.title, applicationTitle());
    // This is the value 48 that the table of questionsByUsageCount() expects for the message about
    // a library that stays.
    QCOMPARE(report.type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    QVERIFY2(report.text.contains(QStringLiteral("'TOOL.EXE' is still running")), qPrintable(report.text));
    QVERIFY(report.text.contains(QStringLiteral("init (1): the system's first process is never ended")));
    QVERIFY(report.text.contains(QStringLiteral("me (%1): this is Quillmar itself").arg(self)));
    QVERIFY(report.text.contains(
        QStringLiteral("parent (%1): Quillmar was started from this process").arg(parent)));
    // Lower case and the bracket matter: the heading contains 'TOOL.EXE', which must not be taken
    // for the line of the ended process.
    QVERIFY(!report.text.contains(QStringLiteral("tool (")));
    QVERIFY(!outcome.removeRow);
    QVERIFY(!outcome.hideUnloadButton);
}

// A missing permission is put into words, while another error is shown by its number; EIO is 5 on
// Linux. The last two rows check just the start of the heading, which the first two have in full.
void ModuleUnloadTest::kernelRefusalNamesTheProcess_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("head");
    QTest::newRow("English, no permission")
        << false << EPERM << QStringLiteral("ev?l name (%1): the system refuses: no permission")
        << QStringLiteral("The program 'TOOL.EXE' is still running in these processes:");
    QTest::newRow("German, no permission")
        << true << EPERM << QStringLiteral("ev?l name (%1): das System verweigert es: keine Berechtigung")
        << QStringLiteral("Das Programm 'TOOL.EXE' läuft weiter in diesen Prozessen:");
    QTest::newRow("English, another error")
        << false << EIO << QStringLiteral("ev?l name (%1): the system refuses (error 5)")
        << QStringLiteral("The program 'TOOL.EXE'");
    QTest::newRow("German, another error")
        << true << EIO << QStringLiteral("ev?l name (%1): das System verweigert es (Fehler 5)")
        << QStringLiteral("Das Programm 'TOOL.EXE'");
}

// The refused process is the middle one of three, so the test sees both that earlier ones were
// ended and that the unload goes on after a refusal.
void ModuleUnloadTest::kernelRefusalNamesTheProcess() {
    QFETCH(bool, german);
    QFETCH(int, error);
    QFETCH(QString, line);
    QFETCH(QString, head);
    setGermanLanguage(german);
    const QString tool = hostOf(kProgram);
    addTask(kFirstPid, tool, QStringLiteral("tool"));
    // The control character in the name has to come out as "?" in the report, which is why the
    // expected lines read "ev?l name". The escape stops before the l, which is no hex digit.
    addTask(kFirstPid + 1, tool, QStringLiteral("ev\x01l name"));
    addTask(kFirstPid + 2, tool, QStringLiteral("tool"));
    invalidateModuleSnapshot();
    recorder->terminationAnswers[kFirstPid + 1] = {ProcessEnd::Refused, error};
    recorder->answers = {IDYES, IDOK};

    QWidget details;
    const UnloadOutcome outcome = unloadModule(&details, QStringLiteral("TOOL"), kProgram);

    // The others are still ended.
    QCOMPARE(signalled(*recorder), (QList<qint64>{kFirstPid, kFirstPid + 1, kFirstPid + 2}));
    QCOMPARE(recorder->boxes.size(), size_t(2));
    const QString text = recorder->boxes.back().text;
    QVERIFY2(text.startsWith(head), qPrintable(text));
    QVERIFY2(text.contains(line.arg(kFirstPid + 1)), qPrintable(text));
    // An ended process must not be listed beside the refused one, whatever its name.
    QVERIFY(!text.contains(QString::number(kFirstPid + 2)));
    QVERIFY(allOwnedBy(*recorder, &details));
    QVERIFY(!outcome.removeRow);
}

namespace {

// Each ending makes a new process of the program appear, as for a program that starts
// itself again, until `restarts` new ones have come.
class RestartingSeam : public RecordingSeam {
  public:
    // The tree is held by reference and must outlive the seam. In the test it does: the seam is a
    // local object, and cleanup() releases the tree after the test has returned.
    RestartingSeam(fixture::ProcTree& proc, QString exe, int restarts)
        : proc_(proc), exe_(std::move(exe)), restarts_(restarts) {}
    // The base class records the call and supplies the result; this override then changes the
    // process tree to match. It does not drop the module snapshot, so a new process is ended only
    // if the unload looks at the processes again by itself.
    ProcessEnd terminateProcess(qint64 pid, quint64 startTime) override {
        const ProcessEnd end = RecordingSeam::terminateProcess(pid, startTime);
        // Takes the ended process out of the tree. Left there, it would be found again as an
        // instance that still runs.
        QDir(proc_.root() + u'/' + QString::number(pid)).removeRecursively();
        // Counts down on each call, so `restarts` new processes come and the call after them adds
        // none. With 3 the first three endings each bring a successor and the fourth does not,
        // which makes four ended.
        if (restarts_-- > 0) {
            // One successor at a time, numbered one higher: after n endings the process that runs
            // is kFirstPid + n. The test uses this to know which number the report must name.
            const int next = int(pid) + 1;
            proc_.addProcess(next, exe_, {});
            fixture::ProcTree::Task task;
            task.name = QStringLiteral("again");
            task.startTime = quint64(next);
            proc_.describeProcess(next, task);
        }
        return end;
    }

  private:
    fixture::ProcTree& proc_;
    QString exe_;
    int restarts_;
};

} // namespace

// With n restarts n + 1 processes end, as long as that stays within the limit of 1000 for one
// unload. The two middle rows lie on either side of 500, above which the extra beep comes.
void ModuleUnloadTest::aProgramThatKeepsRestartingIsReported_data() {
    QTest::addColumn<int>("restarts");
    QTest::addColumn<int>("ended");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("sign"); // the beep for many ended
    QTest::newRow("restarts three times: all four end") << 3 << 4 << true << false;
    QTest::newRow("500 ended: no sign yet") << 499 << 500 << true << false;
    QTest::newRow("501 ended: a sign") << 500 << 501 << true << true;
    QTest::newRow("restarts without end: 1000 ended, then reported") << 5000 << 1000 << false << true;
}

// One process runs when the question is asked, so no warning about many users comes, however many
// are ended afterwards. The second answer is for the report in the row that hits the limit.
void ModuleUnloadTest::aProgramThatKeepsRestartingIsReported() {
    QFETCH(int, restarts);
    QFETCH(int, ended);
    QFETCH(bool, removed);
    QFETCH(bool, sign);
    const QString tool = hostOf(kProgram);
    addTask(kFirstPid, tool, QStringLiteral("tool"));
    invalidateModuleSnapshot();
    // Made while the recorder from init() still exists. The answers are set on this seam and the
    // records read from it, so it must be the one the unload talks to.
    RestartingSeam restarting(*proc, tool, restarts);
    restarting.answers = {IDYES, IDOK};

    const UnloadOutcome outcome = unloadModule(nullptr, QStringLiteral("TOOL"), kProgram);

    QCOMPARE(int(restarting.terminations.size()), ended);
    QCOMPARE(outcome.removeRow, removed);
    // More than 500 ended in one unload get a sign of their own.
    const bool many = std::find(restarting.beeps.begin(), restarting.beeps.end(),
                                unsigned(MB_ICONINFORMATION)) != restarting.beeps.end();
    // The beep of the first question is recorded as well, so the test looks for this one value and
    // does not compare the whole list.
    QCOMPARE(many, sign);
    // After 1000 endings the successor numbered kFirstPid + 1000 still runs. It must be in the
    // report under the name "again", which only restarted processes have.
    if (!removed) {
        QCOMPARE(restarting.boxes.size(), size_t(2));
        const QString text = restarting.boxes.back().text;
        QVERIFY2(text.contains(QStringLiteral("again (%1): ").arg(kFirstPid + ended)), qPrintable(text));
    }
}

void ModuleUnloadTest::aLibraryOfOtherProcessesStays_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << false
                             << QStringLiteral(
                                    "The library 'SHARED.DLL' cannot be unloaded on Linux: it is loaded "
                                    "into other programs, and only they can release it.");
    QTest::newRow("German") << true
                            << QStringLiteral(
                                   "Die Bibliothek 'SHARED.DLL' kann unter Linux nicht entladen werden: Sie "
                                   "ist in andere Programme geladen, und nur diese selbst können sie "
                                   "wieder freigeben.");
}

// Two users are too few for a warning, so the message about the library is the second box. Its
// text is compared from the start only and may go on after the sentences given here.
void ModuleUnloadTest::aLibraryOfOtherProcessesStays() {
    QFETCH(bool, german);
    QFETCH(QString, text);
    setGermanLanguage(german);
    loadModule(kLibrary, 2);
    recorder->answers = {IDYES, IDOK};

    QWidget details;
    const UnloadOutcome outcome = unloadModule(&details, QStringLiteral("SHARED"), kLibrary);

    QCOMPARE(recorder->boxes.size(), size_t(2));
    QVERIFY(allOwnedBy(*recorder, &details));
    QVERIFY2(recorder->boxes.back().text.startsWith(text), qPrintable(recorder->boxes.back().text));
    QCOMPARE(recorder->boxes.back().title, applicationTitle());
    QVERIFY(recorder->terminations.empty());
    QVERIFY(!outcome.removeRow);
    QVERIFY(!outcome.hideUnloadButton);
}

// The files exist in the prefix but no process uses them. For the library this means that the
// message about other programs does not come either.
void ModuleUnloadTest::aModuleNoLongerLoaded() {
    // Listed as loaded, gone by the time the user confirms: nothing is left to free.
    for (const QString& path : {kLibrary, kProgram}) {
        // Both paths share one recorder. Without this the second round would find the box of the
        // first and count two.
        recorder->clearRecords();
        recorder->answers = {IDYES};
        const UnloadOutcome outcome = unloadModule(nullptr, QStringLiteral("X (loaded)"), path);
        QCOMPARE(recorder->boxes.size(), size_t(1));
        QVERIFY(recorder->terminations.empty());
        QVERIFY(outcome.removeRow);
        QVERIFY(outcome.hideUnloadButton);
    }
}

// Tests the whole way with a real process: it is found in /proc by the file it runs, gets the
// signal and ends.
void ModuleUnloadTest::aRealChildProcessEnds() {
    // Replaces the fixture tree that init() has set, and so makes the snapshot out of date;
    // cleanup() needs no special case for it.
    setProcRoot(QString()); // the real /proc
    invalidateModuleSnapshot();
    const QString program = prefix->driveC() + QStringLiteral("/APPS/SLEEPER.EXE");
    fixture::SleepingChild child(program);
    QVERIFY(child.pid() > 0);
    // From here the recorder really sends the signal besides noting it, so the test can ask the
    // child itself how it ended.
    recorder->terminateForReal = true;
    recorder->answers = {IDYES};

    const UnloadOutcome outcome =
        unloadModule(nullptr, QStringLiteral("SLEEPER (loaded)"), QStringLiteral("C:\\APPS\\SLEEPER.EXE"));

    QCOMPARE(signalled(*recorder), QList<qint64>{child.pid()});
    // Ended by SIGTERM, the signal a process can catch to close in order, and not by SIGKILL,
    // which leaves it no chance to.
    QCOMPARE(child.endingSignal(), std::optional<int>(SIGTERM));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QVERIFY(outcome.removeRow);
}

void ModuleUnloadTest::aWineProgramEndsOnlyInItsOwnPrefix() {
    // Two processes that look like Wine running C:\APPS\SLEEPER.EXE, one in the prefix in
    // use and one in another prefix that holds another file of that DOS path. Both have a
    // Wine loader as their executable, so only their prefixes tell them apart.
    setProcRoot(QString()); // the real /proc
    invalidateModuleSnapshot();
    const fixture::TestPrefix other(fixture::TestPrefix::Beside);
    // Different contents under the same DOS path. Here the other process runs a program of its
    // own, so unlike the notepad of both prefixes it is not an instance that stays, and no report
    // names it.
    prefix->writeC("APPS/SLEEPER.EXE", QByteArray("MZ ours"));
    other.writeC("APPS/SLEEPER.EXE", QByteArray("MZ theirs"));
    // A loader copy each: a copy made again would take the running one's file away.
    const QTemporaryDir loaders;
    // Both loaders must be called wine64, so each needs a folder of its own.
    QDir(loaders.path()).mkpath(QStringLiteral("ours"));
    QDir(loaders.path()).mkpath(QStringLiteral("theirs"));
    const QByteArray commandName = "C:\\APPS\\SLEEPER.EXE";
    const QByteArray path = "PATH=/usr/bin:/bin";
    fixture::SleepingChild ours(loaders.path() + QStringLiteral("/ours/wine64"), commandName,
                                {path, "WINEPREFIX=" + QFile::encodeName(prefix->root())});
    fixture::SleepingChild theirs(loaders.path() + QStringLiteral("/theirs/wine64"), commandName,
                                  {path, "WINEPREFIX=" + QFile::encodeName(other.root())});
    // Both must be running before the unload. If the second had not started, its survival would
    // prove nothing.
    QVERIFY(ours.pid() > 0 && theirs.pid() > 0);
    recorder->terminateForReal = true;
    recorder->answers = {IDYES};

    const UnloadOutcome outcome =
        unloadModule(nullptr, QStringLiteral("<?>"), QStringLiteral("C:\\APPS\\SLEEPER.EXE"));

    QCOMPARE(signalled(*recorder), QList<qint64>{ours.pid()});
    QCOMPARE(titlesOf(*recorder), QStringList{QStringLiteral("Unload Module 'SLEEPER'")});
    QCOMPARE(ours.endingSignal(), std::optional<int>(SIGTERM));
    // Asks the process itself as well as the record, so a signal that reached it in some other way
    // would be noticed too.
    QVERIFY(theirs.running());
    QVERIFY(outcome.removeRow);
}

// Supplies main() with a QApplication, which the QWidget objects in the tests need. The .moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(ModuleUnloadTest)
#include "ModuleUnloadTest.moc"
