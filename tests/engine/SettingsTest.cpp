// Tests of the settings file: its place in the Windows directory, the shut-down writes
// and the use count, and reads that always see the file as it is now.
#include "common/Settings.h"
#include "platform/Profile.h"
#include "tests/fixtures/TestPrefix.h"

#include "tests/fixtures/QtPrinters.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

namespace {

// The prefix member exists before SetUp runs, so buildSettingsPath() is called anew for each
// test's own Windows directory. contents() reads the host file itself instead of going through
// readSetting, which lets the tests compare blanks, line ends and a byte-order mark exactly.
class SettingsTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    QString hostFile() const { return prefix.driveC() + "/WINDOWS/NORLIGHT.INI"; }
    void SetUp() override { buildSettingsPath(); }
    // A file that cannot be opened gives a marker text, so that a missing file is not mistaken for
    // an empty one.
    QByteArray contents() const {
        QFile f(hostFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// Month, day, minute and second have one digit each, so the expected text 03-07-2024,21:05:09
// proves both the padding with zeros and the month before the day.
const QDateTime kNow(QDate(2024, 3, 7), QTime(21, 5, 9));

} // namespace

TEST_F(SettingsTest, PathIsInTheWindowsDirectory) {
    EXPECT_TRUE(settingsFilePath().endsWith("\\NORLIGHT.INI"));
    EXPECT_TRUE(settingsFilePath().startsWith("C:\\", Qt::CaseInsensitive));
    EXPECT_STREQ(programName, "Quillmar");
}

TEST_F(SettingsTest, FirstRunWritesAllThreeKeys) {
    // The folder is given with a trailing backslash and must be stored without it.
    writeShutdownSettings("C:\\QUILLMAR\\", kNow);
    EXPECT_EQ(contents(), QByteArray("[Quillmar]\r\n"
                                     "Version= 2.31\r\n"
                                     "AppPath=C:\\QUILLMAR\r\n"
                                     "LastUsed=03-07-2024,21:05:09 [1]\r\n"));
    EXPECT_EQ(readSetting("LastUsed"), "03-07-2024,21:05:09 [1]");
    EXPECT_EQ(readSetting("version"), "2.31"); // reads lose the blank, the file keeps it
}

TEST_F(SettingsTest, UseCountGrowsAndOtherLinesStay) {
    prefix.writeC("WINDOWS/NORLIGHT.INI", QByteArray("[Quillmar]\n"
                                                     "Beep=OFF\n"
                                                     "LastUsed=01-02-1996,08:00:00 [41]\n"
                                                     "; kept\n"));
    // LastUsed is replaced where it stands, with 41 counted on to 42, while the two missing keys
    // go to the end. The added lines take the bare line feed of this file, not the CR LF that a
    // new file gets.
    writeShutdownSettings("D:\\TOOLS", QDateTime(QDate(1996, 1, 3), QTime(7, 0, 0)));
    EXPECT_EQ(contents(), QByteArray("[Quillmar]\n"
                                     "Beep=OFF\n"
                                     "LastUsed=01-03-1996,07:00:00 [42]\n"
                                     "; kept\n"
                                     "Version= 2.31\n"
                                     "AppPath=D:\\TOOLS\n"));
}

TEST(Settings, NextUseCount) {
    struct Case {
        const char* lastUsed;
        int next;
    } cases[] = {
        {"", 1},
        {"03-07-2024,21:05:09", 1},
        {"03-07-2024,21:05:09 [1]", 2},
        {"x [41]", 42},
        {"[7 and [9]", 8}, // the first "[" counts
        {"[12abc]", 13},   // digits up to the first non-digit
        {"[]", 1},
        {"[ 5]", 1},
        {"[99999999999999999999]", INT_MAX}, // a hand-edited count cannot overflow
    };
    // No digit directly after the bracket means no earlier count, so the next is 1: this covers
    // "[]" as well as the blank in "[ 5]". The twenty nines stop at INT_MAX instead of wrapping
    // round to a negative count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastUsed);
        EXPECT_EQ(nextUseCount(c.lastUsed), c.next);
    }
}

TEST_F(SettingsTest, ReadsAreFreshAndCut) {
    EXPECT_EQ(readSetting("Beep"), ""); // no file yet
    prefix.writeC("WINDOWS/NORLIGHT.INI", QByteArray("[quillmar]\r\nBeep=off\r\n"));
    EXPECT_EQ(readSetting("Beep"), "off");
    // "off" and "on!" both have three characters, so a check of the file size alone would miss
    // this change and return the old value.
    prefix.writeC("WINDOWS/NORLIGHT.INI", QByteArray("[quillmar]\r\nBeep=on!\r\n")); // same size
    EXPECT_EQ(readSetting("Beep"), "on!");
    // 300 characters go in and 127 come back: a read cuts a long value without reporting an error.
    writeSetting("Long", QString(300, u'x'));
    EXPECT_EQ(readSetting("Long"), QString(127, u'x'));
    EXPECT_EQ(readSetting("Missing"), "");
}

TEST_F(SettingsTest, ShutDownKeepsTheFilesOwnRules) {
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray used = "[Quillmar]\r\nLastUsed=01-02-1996,08:00:00 [41]\r\n";
    struct Case {
        const char* name;
        QByteArray before;
        mode_t mode;
        QByteArray dosAttrib; // empty: none
        QByteArray after;
    } cases[] = {
        {"saved with a byte-order mark", bom + used, 0644, "",
         bom + "[Quillmar]\r\nLastUsed=03-07-2024,21:05:09 [42]\r\nVersion= 2.31\r\nAppPath=C:\\Q\r\n"},
        {"read-only by its mode", used, 0444, "", used},
        {"read-only in DOSATTRIB", used, 0644, "0x1", used},
    };
    // In a read-only row, after equals before: the shut-down write must leave every byte alone, by
    // the file mode in one row and by the attribute in the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = prefix.writeC("WINDOWS/NORLIGHT.INI", c.before);
        const QByteArray name = QFile::encodeName(file);
        if (!c.dosAttrib.isEmpty() && ::setxattr(name.constData(), "user.DOSATTRIB", c.dosAttrib.constData(),
                                                 size_t(c.dosAttrib.size()), 0) != 0) {
            // Only a file system without such attributes may skip the row; another error fails the
            // test.
            ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP);
            continue; // no user attributes on this file system
        }
        // The mode is set after the file is written and marked, because a read-only file would
        // refuse both to an ordinary user.
        ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
        // The mode and the attribute were changed behind the profile code's back, so nothing it
        // remembers of the file may decide the write.
        clearProfileCache();
        writeShutdownSettings("C:\\Q", kNow);
        EXPECT_EQ(contents(), c.after);
        // The last four characters are the bracketed count, which shows through the reading side
        // whether the write took place.
        EXPECT_EQ(readSetting("LastUsed").right(4), c.after == c.before ? "[41]" : "[42]");
        // The file is made writable and removed so that the next row starts with a new one, free
        // of this row's mode and attribute.
        ASSERT_EQ(::chmod(name.constData(), 0644), 0);
        QFile::remove(file);
    }
}
