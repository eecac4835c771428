// The shared path and file tests, the Windows and system directories of a prefix, and
// the small kernel services beside them.
#include "common/Paths.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each row checks three helpers at once. The directory keeps its closing backslash, so directory
// plus file gives back the path: "C:\WINDOWS\" splits into itself and an empty name, "USER.EXE"
// into an empty directory and itself.
TEST(PathText, TrailingBackslashAndSplitting) {
    const struct {
        const char* path;
        const char* withBackslash;
        const char* directory;
        const char* file;
    } cases[] = {
        {"C:\\WINDOWS\\SYSTEM\\USER.EXE", "C:\\WINDOWS\\SYSTEM\\USER.EXE\\", "C:\\WINDOWS\\SYSTEM\\",
         "USER.EXE"},
        {"C:\\WINDOWS\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\", ""},
        {"C:\\", "C:\\", "C:\\", ""},
        {"USER.EXE", "USER.EXE\\", "", "USER.EXE"},
        {"", "\\", "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(withTrailingBackslash(k.path), k.withBackslash);
        // Both outputs start with text, so a split that leaves an empty part unassigned fails
        // instead of passing by luck.
        QString dir = "stale", file = "stale";
        splitPath(k.path, dir, file);
        EXPECT_EQ(dir, k.directory);
        EXPECT_EQ(file, k.file);
        EXPECT_EQ(fileNamePart(k.path), k.file);
    }
}

// GoogleTest builds a new fixture object for each test, so a test may rename or delete the
// prefix's folders without affecting the next one.
struct PathsTest : ::testing::Test {
    fixture::TestPrefix prefix;
};

TEST_F(PathsTest, FileAndDirectoryTests) {
    const QString c = prefix.driveC();
    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\n"));
    prefix.writeC("WINDOWS/.hidden", QByteArray());
    prefix.writeC("WINDOWS/SYSTEM/USER.EXE", QByteArray("MZ"));
    // Marked hidden and system the way Wine marks them, where the file system can.
    ASSERT_TRUE(
        SetFileAttributes("C:\\WINDOWS\\SYSTEM\\USER.EXE", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // QFile::link takes the target first. The target "missing" is not created here, which makes
    // dead.ini a dangling link.
    QFile::link(c + "/WINDOWS/missing", c + "/WINDOWS/dead.ini");
    QFile::link(c + "/WINDOWS/SYSTEM", c + "/syslink");
    // The drive letter is mapped but its folder is not created, unlike Q:, which has no mapping at
    // all. Both must answer false.
    prefix.mapDrive('F', prefix.root() + "/no-medium");

    const struct {
        const char* path;
        bool file;
        bool directory;
    } cases[] = {
        {"C:\\WINDOWS", false, true},
        {"C:\\WINDOWS\\", false, true}, // one trailing backslash is dropped
        {"c:\\windows\\system\\", false, true},
        {"C:\\", false, true}, // keeps its backslash
        {"C:", false, true},
        {"C:\\SYSLINK\\", false, true},
        {"C:\\WINDOWS\\WIN.INI", true, false},
        {"C:\\WINDOWS\\WIN.INI\\", false, false},
        {"C:\\WINDOWS\\.HIDDEN", true, false}, // hidden files count, but are no folders
        {"C:\\WINDOWS\\SYSTEM\\USER.EXE", true, false},
        {"C:\\WINDOWS\\DEAD.INI", false, false}, // a dangling link is nothing
        {"C:\\WINDOWS\\NONE.INI", false, false},
        {"C:\\NOWHERE\\", false, false},
        {"F:\\", false, false}, // drive not ready
        {"Q:\\", false, false}, // no such drive
        {"", false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(fileExists(k.path), k.file);
        EXPECT_EQ(directoryExists(k.path), k.directory);
    }
    // An existing directory comes back unchanged, without an added backslash. Other paths are cut
    // after their last backslash, even when that folder does not exist, as with NEW.
    EXPECT_EQ(directoryPart("C:\\WINDOWS"), "C:\\WINDOWS");
    EXPECT_EQ(directoryPart("C:\\WINDOWS\\WIN.INI"), "C:\\WINDOWS\\");
    EXPECT_EQ(directoryPart("C:\\WINDOWS\\NEW\\FILE.TXT"), "C:\\WINDOWS\\NEW\\");
}

TEST_F(PathsTest, WindowsAndSystemDirectoriesAsSpeltOnDisk) {
    const QString c = prefix.driveC();
    EXPECT_EQ(windowsDirectory(), "C:\\WINDOWS\\");
    EXPECT_EQ(systemDirectory(), "C:\\WINDOWS\\SYSTEM\\");
    EXPECT_TRUE(directoryExists(windowsDirectory()));

    // Wine's lower-case folders.
    ASSERT_TRUE(QDir(c).rename("WINDOWS/SYSTEM", "WINDOWS/system"));
    // The inner folder has to be renamed first: its path is spelt with the upper-case parent,
    // which a case-sensitive host no longer finds after this line.
    ASSERT_TRUE(QDir(c).rename("WINDOWS", "windows"));
    resetDriveState();
    EXPECT_EQ(windowsDirectory(), "C:\\windows\\");
    EXPECT_EQ(systemDirectory(), "C:\\windows\\system\\");
    EXPECT_TRUE(directoryExists(systemDirectory()));

    // Without a system folder its name is kept as written.
    ASSERT_TRUE(QDir(c + "/windows/system").removeRecursively());
    // Only the missing part falls back to its upper-case name; the parent keeps the spelling found
    // on disk. No reset precedes this check or the next, so a removed folder must be noticed
    // without one.
    EXPECT_EQ(systemDirectory(), "C:\\windows\\SYSTEM\\");
    ASSERT_TRUE(QDir(c + "/windows").removeRecursively());
    EXPECT_EQ(windowsDirectory(), "C:\\WINDOWS\\");

    // Without drive C: at all the classic names stand.
    QFile::remove(prefix.root() + "/dosdevices/c:");
    resetDriveState();
    EXPECT_EQ(windowsDirectory(), "C:\\WINDOWS\\");
    EXPECT_EQ(systemDirectory(), "C:\\WINDOWS\\SYSTEM\\");
}

TEST_F(PathsTest, DirectoryTextsAreCutToTheBuffer) {
    QString out;
    // The size includes the terminating null, as in the Windows call: 5 leaves room for 4
    // characters, and the count returned leaves the null out.
    EXPECT_EQ(GetWindowsDirectory(out, 5), 4);
    EXPECT_EQ(out, "C:\\W");
    EXPECT_EQ(GetSystemDirectory(out, 128), 17);
    EXPECT_EQ(out, "C:\\WINDOWS\\SYSTEM");
    // The text of the previous call is still in the output, so this also proves that a size of 0
    // clears it.
    EXPECT_EQ(GetSystemDirectory(out, 0), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(KernelServices, ErrorModeAndMemoryCopy) {
    // Each call returns the mode set before it, so every step checks the previous one, and the
    // last also restores the mode the test started with.
    const unsigned original = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(SetErrorMode(original), SEM_FAILCRITICALERRORS);

    char buf[] = "abcdefgh";
    // "abcde" lands on offsets 2 to 6. A plain forward byte copy would read bytes it had already
    // overwritten and give "abababah".
    hmemcpy(buf + 2, buf, 5); // overlapping, as callers shifting a buffer do
    EXPECT_STREQ(buf, "ababcdeh");
    // A count of zero must return without touching either pointer; the check is that the test
    // survives the call.
    hmemcpy(nullptr, nullptr, 0);
}

} // namespace
