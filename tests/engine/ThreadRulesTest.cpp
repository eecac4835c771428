// The services platform/ThreadRules.h names as safe from any thread, used from two threads
// at once: version reads, drive look-ups and table rebuilds, regional scopes and the error
// mode of each thread. Build with -fsanitize=thread to see the races this guards against.
#include "inspect/VersionText.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Regional.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

fixture::Bytes neWithVersion(uint32_t ms, uint32_t ls) {
    fixture::VersionInfo v;
    v.fileVersionMS = ms;
    v.fileVersionLS = ls;
    v.tables.push_back({"040904E4", {{"FileDescription", "Fixture"}}});
    v.translations.push_back({0x0409, 0x04E4});
    fixture::NeSpec s;
    s.version = v;
    return fixture::neFile(s);
}

TEST(ThreadRules, VersionReadsAndDriveLookupsOnTwoThreadsAtOnce) {
    fixture::TestPrefix prefix;
    QTemporaryDir d;
    prefix.mapDrive('D', d.path());
    const QString one = prefix.writeC("WINDOWS/SYSTEM/ONE.DLL", neWithVersion(0x00010002, 0x00030004));
    const QString two = prefix.writeC("WINDOWS/SYSTEM/TWO.DLL", neWithVersion(0x00050006, 0x00070008));
    std::atomic<int> wrong{0};
    // Both threads run this body at once and count disagreements in the one atomic. The version
    // text must be the same through the host path and the DOS path, and for both values of the
    // second argument, which alternates with i.
    const auto reader = [&](const QString& path, const char* want, const char* dosPath) {
        for (int i = 0; i < 300; ++i) {
            if (fileVersionText(path, i % 2 == 0) != QLatin1String(want)) ++wrong;
            if (fileVersionText(dosPath, false) != QLatin1String(want)) ++wrong;
            if (GetDriveType(2) != DRIVE_FIXED && GetDriveType(2) != DRIVE_REMOVABLE) ++wrong;
            if (!hostPathOf("D:\\")) ++wrong;
            if (dosPathOf(path).isEmpty()) ++wrong;
            if (i % 50 == 0) rereadDriveTable(); // a rebuild while the other thread looks up
        }
    };
    // The thread gets copies of its arguments, but the lambda refers to wrong in this frame, so
    // the join has to come before the count is read and before the frame ends.
    std::thread worker(reader, two, "5.6.7.8", "C:\\WINDOWS\\SYSTEM\\TWO.DLL");
    reader(one, "1.2.3.4", "C:\\WINDOWS\\SYSTEM\\ONE.DLL");
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ThreadRules, RegionalScopeAndErrorModeBelongToTheirThread) {
    RegionalSettings given{"'", ",", "yyyy-MM-dd", "HH.mm", "deu"};
    const RegionalSettingsScope mine(given);
    // SetErrorMode returns the mode it replaces. The last line of the test uses that twice: to see
    // that the worker's call left this thread's mode alone, and to put the old mode back.
    const unsigned before = SetErrorMode(SEM_FAILCRITICALERRORS);
    RegionalSettings seenByWorker;
    // Starts at a value other than the expected 0, so a worker that wrote nothing would fail the
    // check.
    unsigned workerMode = 99;
    // The settings are read before the worker opens a scope of its own, so they show what a thread
    // without one gets. The test reads both results only after the join, which keeps that free of
    // races.
    std::thread worker([&] {
        seenByWorker = regionalSettings(); // not the scope of the other thread
        workerMode = SetErrorMode(0);
        RegionalSettings own{".", ",", "d.M.yy", "H:mm", "enu"};
        const RegionalSettingsScope scope(own);
        EXPECT_EQ(regionalSettings().sShortDate, "d.M.yy");
    });
    worker.join();
    EXPECT_NE(seenByWorker.sShortDate, "yyyy-MM-dd");
    EXPECT_EQ(workerMode, 0u); // a fresh thread starts with mode 0
    EXPECT_EQ(regionalSettings().sShortDate, "yyyy-MM-dd");
    EXPECT_EQ(SetErrorMode(before), unsigned(SEM_FAILCRITICALERRORS));
}

TEST(ThreadRules, PicturesWriteDatesAndTimes) {
    const QDate date(2001, 2, 3);
    const QTime time(16, 5, 6);
    // At 16:05:06, h gives 4 and hh gives 04, tt gives PM and t only P. Text in quotes is copied
    // as it stands, and a quote left open runs to the end of the picture.
    struct Case {
        const char* picture;
        const char* text;
    } cases[] = {{"M/d/yyyy", "2/3/2001"},   {"dd.MM.yy", "03.02.01"}, {"HH:mm:ss", "16:05:06"},
                 {"h:mm:ss tt", "4:05:06 PM"}, {"hh 't' t", "04 t P"},  {"'quoted", "quoted"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EXPECT_EQ(regionalPictureText(QString::fromLatin1(k.picture), date, time), k.text);
    }
}

} // namespace
