// The loaded-module list over a fake /proc: names, usage counts, handles, the walk and
// the lookup by name.
#include "platform/Modules.h"
#include "inspect/ExeProbe.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Checks the loaded-module list against a temporary prefix and a fake process tree, so the results
// do not depend on what runs on the host. A test adds processes to the tree, drops the old list
// with invalidateModuleSnapshot and then reads it through walk, GetModuleHandle or the lookups by
// file. The root of the tree is state shared by the whole process: SetUp points it at the
// fixture's tree and TearDown clears it. Expected entries stand in the order of their paths
// without regard to case, and several tests index into the list on that ground.
std::vector<MODULEENTRY> walk() {
    std::vector<MODULEENTRY> out;
    MODULEENTRY e;
    // An empty list makes ModuleFirst fail, so the loop body does not run and the caller gets an
    // empty vector.
    for (bool ok = ModuleFirst(&e); ok; ok = ModuleNext(&e))
        out.push_back(e);
    return out;
}

// Both strings must match in one and the same entry, letter case included, so a right name on the
// wrong file does not pass.
bool hasModule(const std::vector<MODULEENTRY>& entries, const QString& name, const QString& path) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const MODULEENTRY& e) { return e.szModule == name && e.szExePath == path; });
}

struct ModulesTest : ::testing::Test {
    fixture::TestPrefix prefix;
    fixture::ProcTree proc;
    // Host paths as writeC returns them; the tests put them into the maps and compare against
    // their DOS forms.
    QString user, gdi, longName, dotted, spaced;

    void SetUp() override {
        // Two bytes are too few for any NE header, so these modules take their names from their
        // files.
        user = prefix.writeC("WINDOWS/SYSTEM/user.exe", QByteArray("MZ"));
        gdi = prefix.writeC("WINDOWS/SYSTEM/GDI.EXE", QByteArray("MZ"));
        longName = prefix.writeC("WINDOWS/longmodulename.dll", QByteArray("MZ"));
        // The literal is split because E is a hex digit and would otherwise be read as part of the
        // \x7f escape.
        dotted = prefix.writeC("lib/libc.so.6", QByteArray("\x7f"
                                                           "ELF"));
        spaced = prefix.writeC("Program Files/Tool Box/tool box.exe", QByteArray("MZ"));
        setProcRoot(proc.root());
    }
    // The root outlives the fixture, so it is cleared before the tree it names goes away.
    void TearDown() override { setProcRoot(QString()); }
};

// Usage counts processes, not mappings: process 100 both runs and maps user.exe and adds one. With
// process 103, which only runs it, USER comes to 2, while LIBC gets 3 from processes 100, 101 and
// 102. The library outside the drives and the unreadable process add no entry.
TEST_F(ModulesTest, OneEntryPerFileWithNameUsageAndDosPath) {
    proc.addProcess(100, user, {user, gdi, longName, dotted});
    proc.addProcess(101, gdi, {gdi, dotted});
    proc.addProcess(102, QString(), {dotted, spaced, "/usr/lib/outside-any-drive.so"});
    proc.addProcess(103, user, {}); // the program file counts even when maps lacks it
    proc.addUnreadableProcess(104);
    proc.addMapsLines(105, {"00400000-00401000 r-xp 00000000 08:01 77   " + gdi + " (deleted)",
                            "00401000-00402000 rw-p 00000000 08:01 78   " + user});
    invalidateModuleSnapshot();

    // Sorted by path without regard to case, so lib comes before Program Files, which a comparison
    // by bytes would reverse. Names are upper case, end at the first dot (libc.so.6 gives LIBC)
    // and hold nine characters at most (longmodulename gives LONGMODUL).
    const struct {
        const char* name;
        const char* path;
        int usage;
    } expected[] = {
        {"LIBC", "C:\\lib\\libc.so.6", 3},
        {"TOOL BOX", "C:\\Program Files\\Tool Box\\tool box.exe", 1},
        {"LONGMODUL", "C:\\WINDOWS\\longmodulename.dll", 1},
        {"GDI", "C:\\WINDOWS\\SYSTEM\\GDI.EXE", 2},   // the deleted mapping does not count
        {"USER", "C:\\WINDOWS\\SYSTEM\\user.exe", 2}, // a writable mapping does not count
    };
    const std::vector<MODULEENTRY> entries = walk();
    // Fatal on a mismatch, because the loop below indexes expected by the position in entries.
    ASSERT_EQ(entries.size(), std::size(expected));
    std::vector<HMODULE> handles;
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].szModule, expected[i].name);
        EXPECT_EQ(entries[i].szExePath, expected[i].path);
        EXPECT_EQ(entries[i].wcUsage, expected[i].usage);
        EXPECT_NE(entries[i].hModule, 0u);
        handles.push_back(entries[i].hModule);
    }
    // unique only finds equal neighbours, so the handles are sorted first; getting end() back
    // means that no two modules share one.
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());

    // Stepping on from the last entry must report the end. A copy is passed because ModuleNext
    // takes a pointer to the entry it advances.
    MODULEENTRY past = entries.back();
    EXPECT_FALSE(ModuleNext(&past));
    EXPECT_FALSE(ModuleFirst(nullptr));
}

TEST_F(ModulesTest, LookupByNameWithoutRegardToCase) {
    proc.addProcess(100, user, {user, gdi, dotted});
    invalidateModuleSnapshot();
    const std::vector<MODULEENTRY> entries = walk();
    ASSERT_EQ(entries.size(), 3u);
    // Path order puts libc.so.6 first, GDI.EXE second and user.exe third.
    const HMODULE userHandle = entries[2].hModule;
    ASSERT_EQ(entries[2].szModule, "USER");

    // A module answers to its bare name, its file name with extension and its full DOS path; an
    // unknown or empty name gives 0.
    const struct {
        const char* name;
        HMODULE handle;
    } cases[] = {
        {"USER", userHandle},
        {"user", userHandle},
        {"User.Exe", userHandle},
        {"C:\\WINDOWS\\SYSTEM\\USER.EXE", userHandle},
        {"libc", entries[0].hModule},
        {"GDI", entries[1].hModule},
        {"KERNEL", 0},
        {"", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(GetModuleHandle(k.name), k.handle);
    }
}

TEST_F(ModulesTest, AnNeFileIsNamedByItsHeader) {
    // The listing asks for an NE file's module by the name in its header, which need not
    // be its file name.
    auto ne = [](const char* module) {
        fixture::NeSpec spec;
        spec.moduleName = module;
        return fixture::neFile(spec);
    };
    // The module name is there but the signature is not NE, so KERNEL must be ignored and the file
    // name used.
    fixture::NeSpec damaged;
    damaged.moduleName = "KERNEL";
    damaged.rawNewSignature = "NX";
    const struct {
        const char* what;
        const char* file;
        fixture::Bytes bytes;
        const char* module;
    } cases[] = {
        {"a header name other than the file's", "WINDOWS/SYSTEM/KRNL386.EXE", ne("KERNEL"), "KERNEL"},
        {"a header name in lower case", "WINDOWS/SYSTEM/mmsys.drv", ne("mmsystem"), "MMSYSTEM"},
        {"a header name cut to nine characters", "WINDOWS/LONG.DLL", ne("VERYLONGNAME"), "VERYLONGN"},
        {"an empty header name: the file's name", "WINDOWS/EMPTY.DLL", ne(""), "EMPTY"},
        {"no NE header: the file's name", "WINDOWS/NOTNE.DLL", fixture::neFile(damaged), "NOTNE"},
        {"a 32-bit file: the file's name", "WINDOWS/ping.exe", fixture::peFile({}), "PING"},
    };
    // Each file gets a process of its own that maps it, which is enough to have it listed.
    int pid = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        proc.addProcess(pid++, QString(), {prefix.writeC(c.file, c.bytes)});
    }
    invalidateModuleSnapshot();
    const std::vector<MODULEENTRY> entries = walk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table holds paths relative to drive C: WINDOWS/LONG.DLL becomes C:\WINDOWS\LONG.DLL.
        const QString dos = "C:\\" + QString(c.file).replace('/', '\\');
        EXPECT_TRUE(hasModule(entries, c.module, dos));
        EXPECT_NE(GetModuleHandle(c.module), 0u);
    }
    // The probe marks the file loaded by the same name.
    const ExeProbe probe = probeExecutable(prefix.driveC() + "/WINDOWS/SYSTEM/KRNL386.EXE", false);
    EXPECT_EQ(probe.moduleName, "KERNEL");
    EXPECT_EQ(probe.marker, QString::fromUtf8("×"));

    // A header changed in place names the module anew.
    prefix.writeC("WINDOWS/SYSTEM/KRNL386.EXE", ne("KRNL386"));
    invalidateModuleSnapshot();
    EXPECT_TRUE(hasModule(walk(), "KRNL386", "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE"));
    // The old name must be gone as well, so no name read from the earlier header may linger.
    EXPECT_EQ(GetModuleHandle("KERNEL"), 0u);
}

TEST_F(ModulesTest, AFileFindsItsModuleByItsIdentity) {
    // A 32-bit file's module name cannot be told from its header: the file itself finds
    // its module, under whatever name or link it is reached.
    const QString link = prefix.driveC() + "/WINDOWS/linked.exe";
    ASSERT_TRUE(QFile::link(user, link));
    proc.addProcess(100, user, {user, gdi});
    proc.addProcess(101, QString(), {gdi});
    invalidateModuleSnapshot();
    const HMODULE userModule = GetModuleHandle("USER");
    const HMODULE gdiModule = GetModuleHandle("GDI");
    // 0 means not found, and with it a failed lookup by file would compare equal below.
    ASSERT_NE(userModule, 0u);
    // Usage follows the file too: gdi is mapped by processes 100 and 101 and gives 2, even when
    // asked for by host path. The DOS path is in upper case while the file on disk is user.exe, so
    // the path is resolved without regard to case.
    const struct {
        const char* what;
        QString path;
        HMODULE module;
        int usage;
    } cases[] = {
        {"a DOS path", "C:\\WINDOWS\\SYSTEM\\USER.EXE", userModule, 1},
        {"a host path", gdi, gdiModule, 2},
        {"a link to the file", link, userModule, 1},
        {"a file no process maps", longName, 0, 0},
        {"no file", "C:\\WINDOWS\\MISSING.EXE", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(moduleHandleOfFile(c.path), c.module);
        EXPECT_EQ(fileUsage(c.path), c.usage);
    }
}

TEST_F(ModulesTest, NewSnapshotKeepsHandlesAndSeesNewProcesses) {
    proc.addProcess(100, user, {user});
    invalidateModuleSnapshot();
    const HMODULE before = GetModuleHandle("USER");
    ASSERT_NE(before, 0u);
    // The counterpart to the check after the second snapshot: GDI is not loaded yet.
    EXPECT_EQ(GetModuleHandle("GDI"), 0u);

    proc.addProcess(200, gdi, {gdi, user});
    invalidateModuleSnapshot();
    EXPECT_NE(GetModuleHandle("GDI"), 0u);
    // GDI.EXE sorts before user.exe, so USER moves from entry 0 to entry 1. Its handle must stay
    // the same, and therefore cannot be the position in the list.
    EXPECT_EQ(GetModuleHandle("USER"), before);
    const std::vector<MODULEENTRY> entries = walk();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].wcUsage, 2);
}

TEST_F(ModulesTest, WalkStaysOnItsSnapshot) {
    proc.addProcess(100, user, {user, gdi});
    invalidateModuleSnapshot();
    MODULEENTRY e;
    ASSERT_TRUE(ModuleFirst(&e));
    EXPECT_EQ(e.szModule, "GDI");
    // A lookup that renews the list in the middle of a walk does not disturb it.
    proc.addProcess(101, QString(), {prefix.driveC() + "/WINDOWS/SYSTEM/GDI.EXE", dotted});
    invalidateModuleSnapshot();
    EXPECT_NE(GetModuleHandle("LIBC"), 0u);
    ASSERT_TRUE(ModuleNext(&e));
    EXPECT_EQ(e.szModule, "USER");
    EXPECT_FALSE(ModuleNext(&e));
}

TEST_F(ModulesTest, RootFromEnvironmentAndEmptyRoot) {
    proc.addProcess(100, user, {user});
    // Takes back the root set by SetUp, so that the environment variable is what decides.
    setProcRoot(QString());
    fixture::ScopedEnv env("QUILLMAR_PROC_ROOT", QFile::encodeName(proc.root()));
    invalidateModuleSnapshot();
    EXPECT_NE(GetModuleHandle("USER"), 0u);

    fixture::ProcTree empty;
    // The variable still names the tree with USER in it, so an empty result shows that an explicit
    // root goes before it. There is no invalidateModuleSnapshot here: changing the root must be
    // enough.
    setProcRoot(empty.root());
    MODULEENTRY e;
    EXPECT_FALSE(ModuleFirst(&e));
    EXPECT_EQ(GetModuleHandle("USER"), 0u);
}

} // namespace

namespace {

// Reads the real /proc, not the fixture's tree. The kernel gives VmSize in kB, so a line with 2048
// kB returns 2097152; 0 stands for a size that could not be read.
size_t virtualMemoryBytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return size_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

} // namespace

TEST_F(ModulesTest, HugeMapsFilesAreReadToTheirEnd) {
    const qint64 mib = 1024 * 1024;
    // Behind 65 MiB of other mappings, as a large process writes them.
    proc.addMapsAfterHole(200, 65 * mib,
                          {fixture::ProcTree::rawMapsLine(1, "r-xp", QFile::encodeName(user)),
                           fixture::ProcTree::rawMapsLine(2, "rw-p", QFile::encodeName(gdi))});
    // A line longer than any real one is passed over whole, and the next counts.
    proc.addRawMapsLines(201, {fixture::ProcTree::rawMapsLine(1, "r-xp", "/" + QByteArray(200000, 'x')),
                               fixture::ProcTree::rawMapsLine(2, "r-xp", QFile::encodeName(longName))});
    invalidateModuleSnapshot();
    const std::vector<MODULEENTRY> entries = walk();
    // USER stands behind the 65 MiB and LONGMODUL behind the overlong line, so stopping early in
    // either file loses an entry.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(hasModule(entries, "USER", "C:\\WINDOWS\\SYSTEM\\user.exe"));
    EXPECT_TRUE(hasModule(entries, "LONGMODUL", "C:\\WINDOWS\\longmodulename.dll"));
    EXPECT_FALSE(hasModule(entries, "GDI", "C:\\WINDOWS\\SYSTEM\\GDI.EXE")); // not executable

    // Under an address-space limit far below the file's length the walk still works.
    const size_t limit = virtualMemoryBytes() + 24 * mib;
    // An unreadable size gives 0 and a limit of exactly 24 MiB, which fails here instead of
    // starving the child.
    ASSERT_GT(limit, size_t(24 * mib));
    // The limit applies in a child so that the test process keeps its memory. Exit code 1 means
    // the module was missing, 2 that an exception such as a failed allocation came out of the
    // walk.
    const int code = fixture::inChild({.addressSpace = rlim_t(limit)}, [&] {
        // Otherwise the child could answer from the list built before the limit.
        invalidateModuleSnapshot();
        try {
            const std::vector<MODULEENTRY> limited = walk();
            return hasModule(limited, "USER", "C:\\WINDOWS\\SYSTEM\\user.exe") ? 0 : 1;
        } catch (...) {
            return 2;
        }
    });
    EXPECT_EQ(code, 0);
}

TEST_F(ModulesTest, ModuleFilesWhoseNamesAreNoUtf8AreListed) {
    // Byte DC is Ü in Latin-1 and no valid UTF-8 in this place. The literal is split because b and
    // e are hex digits.
    const QByteArray latin = prefix.writeCRaw("WINDOWS/\xDC"
                                              "bersetz.dll",
                                              fixture::Bytes().text("MZ"));
    const QByteArray newline = prefix.writeCRaw("WINDOWS/two\nlines.dll", fixture::Bytes().text("MZ"));
    QByteArray escaped = newline;
    // The kernel writes a newline in a mapped path as \012; a raw one would break the line in two.
    escaped.replace("\n", "\\012");
    proc.addRawMapsLines(300, {fixture::ProcTree::rawMapsLine(1, "r-xp", latin),
                               fixture::ProcTree::rawMapsLine(2, "r-xp", escaped)});
    proc.addRawMapsLines(301, {}); // a process that runs the file and maps nothing else
    // The system call takes the name as bytes, which a QString could not carry unchanged.
    ASSERT_EQ(::symlink(latin.constData(), QFile::encodeName(proc.root() + "/301/exe").constData()), 0);
    invalidateModuleSnapshot();
    const std::vector<MODULEENTRY> entries = walk();
    ASSERT_EQ(entries.size(), 2u);
    const QString path = QString::fromUtf8("C:\\WINDOWS\\Übersetz.dll");
    const auto latinEntry = std::find_if(entries.begin(), entries.end(),
                                         [&](const MODULEENTRY& e) { return e.szExePath == path; });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(latinEntry, entries.end());
    EXPECT_EQ(latinEntry->szModule, QString::fromUtf8("ÜBERSETZ"));
    EXPECT_EQ(latinEntry->wcUsage, 2); // mapped by one process, run by another
    // Case folding must reach beyond ASCII: ü in the query finds Ü in the name.
    EXPECT_NE(GetModuleHandle(QString::fromUtf8("übersetz.dll")), 0u);
    EXPECT_TRUE(hasModule(entries, "TWO\nLINES", "C:\\WINDOWS\\two\nlines.dll"));
}
