// The information box's report from fixture /proc files: memory, resources, the
// coprocessor line, the start time, the versions, and where the system-information
// program is found.
#include "common/SystemInfo.h"
#include "common/Language.h"
#include "platform/SystemFacts.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A temporary folder stands in for /proc, and each test writes only the files it needs there. The
// root and the language are set through free functions and outlast the fixture object, so TearDown
// puts both back for the tests that follow.
class SystemInfoTest : public ::testing::Test {
  protected:
    QTemporaryDir proc;
    void SetUp() override {
        setGermanLanguage(false);
        setSystemFactsRoot(proc.path());
    }
    void TearDown() override {
        setSystemFactsRoot(QString());
        setGermanLanguage(false);
    }
    // Parent folders are made first, so a path such as self/fd/0 works at once. Truncating matters
    // in the table tests, where a shorter text would otherwise keep the tail of the row before. A
    // failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void write(const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(proc.filePath(relative)).path());
        QFile f(proc.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(SystemInfoTest, freeMemoryIsWhatNewProgramsCanHave) {
    struct Row {
        const char* name;
        QByteArray meminfo;
        uint64_t bytes;
    };
    // MemAvailable wins over MemFree when both are there, and one kB is 1024 bytes, so 4096 kB
    // must give 4194304. A line without a number gives 0.
    const std::vector<Row> rows = {
        {"available", "MemTotal:  8000000 kB\nMemFree:   1000 kB\nMemAvailable:    4096 kB\n", 4096 * 1024},
        {"older kernel without MemAvailable", "MemTotal: 8000 kB\nMemFree: 2048 kB\n", 2048 * 1024},
        {"damaged", "MemAvailable: lots\n", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write("meminfo", r.meminfo);
        EXPECT_EQ(GetFreeSpace(0), r.bytes);
    }
    // A missing file is answered like a damaged one, with 0.
    QFile::remove(proc.filePath("meminfo"));
    EXPECT_EQ(GetFreeSpace(0), 0u);
}

TEST_F(SystemInfoTest, resourcesAreTheFreeShareOfTheOpenFileLimit) {
    // Five entries in self/fd against the soft limit of 20 leave 15 free, which is 75 percent.
    // Taking the hard limit of 4096 instead would give almost 100.
    write("self/limits", "Limit                     Soft Limit           Hard Limit           Units\n"
                         "Max open files            20                   4096                 files\n");
    for (int i = 0; i < 5; ++i)
        write("self/fd/" + QString::number(i), "");
    EXPECT_EQ(GetFreeSystemResources(0), 75u);
    // Without a number for the limit there is no share to work out, and the answer is 0, not 100.
    write("self/limits", "Max open files            unlimited            unlimited            files\n");
    EXPECT_EQ(GetFreeSystemResources(0), 0u);
}

TEST_F(SystemInfoTest, theCoprocessorFromTheProcessorFlags) {
    struct Row {
        const char* name;
        QByteArray cpuinfo;
        bool present;
    };
    // Flags count as whole words: fpu_exception must not pass for fpu. Where a line is itself
    // called fpu, its yes or no decides, and on ARM either fp or vfp is enough.
    const std::vector<Row> rows = {
        {"x86 flags", "processor\t: 0\nflags\t\t: vme de fpu pse tsc\n", true},
        {"x86 without", "processor\t: 0\nflags\t\t: vme de pse fpu_exception\n", false},
        {"old x86", "fpu\t\t: yes\n", true},
        {"old x86 without", "fpu\t\t: no\n", false},
        {"ARM", "Features\t: fp asimd evtstrm\n", true},
        {"32-bit ARM", "Features\t: half thumb vfp edsp\n", true},
        {"none", "processor\t: 0\n", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write("cpuinfo", r.cpuinfo);
        // The mask leaves the other bits of the result out of the comparison.
        EXPECT_EQ(GetWinFlags() & WF_80x87, r.present ? uint32_t(WF_80x87) : 0u);
    }
}

TEST_F(SystemInfoTest, versionsFromTheKernel) {
    write("sys/kernel/osrelease", "6.1.0-18-amd64\n");
    // The low word holds the Windows version with the major number in its low byte; the high word
    // holds the DOS version with the major number in its high byte. Release 6.1.0 therefore shows
    // up only as DOS 6.1, while the Windows text stays 3.10.
    const uint32_t v = GetVersion();
    EXPECT_EQ(windowsVersionText(QString(), v, false), QStringLiteral("3.10"));
    EXPECT_EQ(dosVersionText(v), QStringLiteral("6.1"));
    // 6 << 8 | 22 in the high word reads as 6.22; a minor number of one digit is not padded, as
    // 5.0 shows.
    EXPECT_EQ(dosVersionText(uint32_t(6 << 8 | 22) << 16), QStringLiteral("6.22"));
    EXPECT_EQ(dosVersionText(uint32_t(5 << 8) << 16), QStringLiteral("5.0"));
    write("cmdline", "BOOT_IMAGE=/vmlinuz root=/dev/sda1 debug quiet\n");
    EXPECT_TRUE(systemDebugMode());
    // The word must stand alone on the kernel command line, so nodebug does not switch it on.
    write("cmdline", "BOOT_IMAGE=/vmlinuz root=/dev/sda1 nodebug\n");
    EXPECT_FALSE(systemDebugMode());
}

// A system name, when there is one, is used and the number is ignored, which is why 0 will do
// here. Without a name the number speaks: 0x0A03 has 3 in the low byte and 10 in the high one,
// giving 3.10. The debug mark is added in either case.
TEST(SystemInfoTexts, windowsVersionText) {
    EXPECT_EQ(windowsVersionText(QStringLiteral("Debian GNU/Linux 12"), 0, false), QStringLiteral("Debian GNU/Linux 12"));
    EXPECT_EQ(windowsVersionText(QStringLiteral("Win  95 OEM"), 0, false), QStringLiteral("Windows 95"));
    EXPECT_EQ(windowsVersionText(QStringLiteral("Windows 95"), 0, true), QStringLiteral("Windows 95 (Debug)"));
    EXPECT_EQ(windowsVersionText(QString(), 0x0A03, true), QStringLiteral("3.10 (Debug)"));
}

TEST_F(SystemInfoTest, theReportInBothLanguages) {
    fixture::TestPrefix prefix;
    // The thousands separator and the date and time formats come from WIN.INI, so the expected
    // texts do not depend on the locale of the machine that runs the test.
    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsThousand=.\r\nsShortDate=dd.MM.yyyy\r\nsTimeFormat=HH:mm:ss\r\n"));
    SystemInfoFacts f;
    // 4194304 bytes are 4096 KB, written as 4.096 with the separator set above.
    f.freeSpace = 4194304;
    f.freeResources = 87;
    f.winFlags = 0;
    // 7200000 ticks at 1000 a second are two hours. Taken from one o'clock on 22 December they
    // lead back past midnight, so the start must show the day before as well as 23:00:00.
    f.tickCount = 2 * 3600 * 1000; // two hours
    f.timerResolution = 1000;
    // The low word would read as 3.10, but versionText is filled and goes first; only the DOS line
    // is taken from this number.
    f.version = (uint32_t(6 << 8 | 1) << 16) | 0x0A03;
    f.versionText = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    const QDateTime now(QDate(1997, 12, 22), QTime(1, 0, 0));
    setGermanLanguage(true);
    EXPECT_EQ(systemInfoCaptions(), QStringLiteral("Speicherplatz:\nSystem-Ressourcen:\nMathe-Koprozessor:\n"
                                                   "Windows-Start:\nWindows-Version:\nDOS-Version:\n"));
    EXPECT_EQ(systemInfoValues(f, now), QStringLiteral("4.096 KB frei\n87% frei\nnicht vorhanden\n"
                                                       "23:00:00 (21.12.1997)\nDebian GNU/Linux 12 (bookworm)\n6.1\n"));
    // The language changes the words alone: the number keeps the dot from WIN.INI. Sections 0 to 2
    // are the first three lines.
    setGermanLanguage(false);
    f.winFlags = WF_80x87;
    EXPECT_EQ(systemInfoValues(f, now).section(u'\n', 0, 2), QStringLiteral("4.096 KB free\n87% free\npresent"));
    EXPECT_EQ(systemInfoCaptions().section(u'\n', 0, 2), QStringLiteral("Memory:\nSystem-Resources:\nMath Co-processor:"));
}

TEST(SystemInfoProgram, foundInThePrefixByTheRulesOfThe32BitLayer) {
    struct Row {
        const char* name;
        bool msinfo32, msinfo, win32s;
        const char* found; // file name, "" for none
    };
    // MSINFO32.EXE counts only together with WIN32S16.DLL. Without that file the search falls back
    // to MSINFO.EXE, and if that is missing too the path is empty, even though the 32-bit program
    // is there.
    const std::vector<Row> rows = {
        {"32-bit with win32s", true, true, true, "msinfo32.exe"},
        {"32-bit without win32s takes the 16-bit one", true, true, false, "msinfo.exe"},
        {"only 16-bit", false, true, true, "msinfo.exe"},
        {"32-bit only, without win32s", true, false, false, ""},
        {"none", false, false, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new prefix for each row keeps the files of one row from being found in the next.
        fixture::TestPrefix prefix;
        prefix.writeC("WINDOWS/WIN.INI", QByteArray());
        if (r.msinfo32) prefix.writeC("WINDOWS/MSAPPS/MSINFO/MSINFO32.EXE", QByteArray("MZ"));
        if (r.msinfo) prefix.writeC("WINDOWS/MSAPPS/MSINFO/MSINFO.EXE", QByteArray("MZ"));
        if (r.win32s) prefix.writeC("WINDOWS/SYSTEM/WIN32S16.DLL", QByteArray("MZ"));
        const QString path = systemInfoProgramPath();
        // An empty name in the row stands for no program. The other names are compared without
        // regard to case, since the files are created in capitals.
        if (*r.found == 0)
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        else
            EXPECT_TRUE(path.endsWith(QLatin1String(r.found), Qt::CaseInsensitive)) << path.toStdString();
    }
}

} // namespace
