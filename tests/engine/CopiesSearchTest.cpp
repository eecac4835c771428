// The search for other copies over a fixture drive table: which drives each entry of the
// drive choice searches (a gap in the letters, a missing medium, a net drive), the walk
// (root never examined, hidden and system copies, links to folders not followed, only
// regular files, folders opened through their parents while another swaps them), the
// rows and the file each stands for, volume labels, stopping, the report texts and the
// worker-thread runner.
#include "details/CopiesSearch.h"
#include "inspect/VersionText.h"
#include "platform/Drives.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/PermissionsApply.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/TestPrefix.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void put(const QString& path, const QByteArray& bytes = QByteArray("x")) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

void putAt(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
    put(path, bytes);
    const timeval times[2] = {{modified.toSecsSinceEpoch(), 0}, {modified.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

bool setDosAttrib(const QString& path, const char* value) {
    return ::setxattr(QFile::encodeName(path).constData(), "user.DOSATTRIB", value, std::strlen(value), 0) == 0;
}

QString mountLine(int id, const QString& mountPoint, const QString& fsType, const QString& source) {
    return QString("%1 1 8:%1 / %2 rw,relatime shared:%1 - %3 %4 rw").arg(id).arg(mountPoint, fsType, source);
}

// C: fixed (the prefix's drive_c), D: a net drive, E: a removable drive without its
// medium, F: fixed with a volume label, no G:, then H: fixed. A file USER.EXE lies in
// C:'s root (never found), hidden in C:\WINDOWS\SYSTEM, as system file in C:\WINDOWS\Sys2,
// in D:\share, in F:\deep\a\b and in H:\only; C:\WINDOWS\loop links back to C:\.
struct DriveTable {
    fixture::TestPrefix prefix;
    QTemporaryDir sys, media;
    bool xattrs = true;
    QDateTime stamp{QDate(2001, 2, 3), QTime(4, 5, 6)};

    DriveTable() {
        QDir(sys.path()).mkpath("block/vda");
        put(sys.path() + "/block/vda/removable", "0\n");
        QDir(sys.path()).mkpath("by-label");
        setMountInfoPath(sys.path() + "/mountinfo");
        setSysBlockRoot(sys.path() + "/block");
        setDiskByLabelRoot(sys.path() + "/by-label");
        for (const char* d : {"net", "floppy", "data", "other"})
            if (QString(d) != "floppy") QDir(media.path()).mkpath(d);
        const QString net = QFileInfo(media.path() + "/net").canonicalFilePath();
        put(sys.path() + "/mountinfo",
            (mountLine(1, "/", "ext4", "/dev/vda1") + '\n' + mountLine(2, net, "nfs", "server:/export") + '\n')
                .toUtf8());
        prefix.mapDrive('D', media.path() + "/net");
        prefix.mapDrive('E', media.path() + "/floppy");
        prefix.mapDrive('F', media.path() + "/data");
        prefix.mapDrive('H', media.path() + "/other");

        const QString c = prefix.driveC();
        put(c + "/USER.EXE");
        fixture::NeSpec ne;
        fixture::VersionInfo v;
        v.fileVersionMS = (3u << 16) | 10;
        v.fileVersionLS = 103;
        v.tables.push_back({"040904E4", {{"FileDescription", "Fixture"}}});
        v.translations.push_back({0x0409, 0x04E4});
        ne.version = v;
        const fixture::Bytes neBytes = fixture::neFile(ne);
        putAt(c + "/WINDOWS/SYSTEM/user.exe",
              QByteArray(reinterpret_cast<const char*>(neBytes.data.data()), qsizetype(neBytes.size())), stamp);
        putAt(c + "/WINDOWS/Sys2/User.Exe", QByteArray(1234, 'x'), stamp);
        QFile::link("..", c + "/WINDOWS/loop");
        QDir().mkpath(c + "/WINDOWS/empty");
        xattrs = setDosAttrib(c + "/WINDOWS/SYSTEM/user.exe", "0x22") &&
                 setDosAttrib(c + "/WINDOWS/Sys2/User.Exe", "0x24");
        ::chmod(QFile::encodeName(c + "/WINDOWS/Sys2/User.Exe").constData(), 0444);
        put(media.path() + "/net/share/USER.EXE");
        put(media.path() + "/data/deep/a/b/user.EXE");
        put(media.path() + "/other/only/USER.EXE");
    }
    ~DriveTable() {
        setMountInfoPath(QString());
        setSysBlockRoot(QString());
        setDiskByLabelRoot(QString());
        ::chmod(QFile::encodeName(prefix.driveC() + "/WINDOWS/Sys2/User.Exe").constData(), 0644);
    }
};

struct Collected {
    QStringList volumes, directories;
    std::vector<CopyRow> rows;
    CopiesOutcome outcome;
    QStringList rowDirectories() const {
        QStringList out;
        for (const CopyRow& r : rows)
            out << r.directory;
        return out;
    }
};

Collected run(const QString& name, const DriveChoiceEntry& entry, bool german = false,
              std::function<bool(const CopyRow&)> stopAfter = {}, int threads = 0) {
    Collected c;
    std::atomic<bool> stop{false};
    CopiesCallbacks cb;
    cb.volume = [&](const QString& v) { c.volumes << v; };
    cb.directory = [&](const QString& d, uint64_t n) {
        c.directories << d;
        EXPECT_EQ(n, uint64_t(c.directories.size()));
    };
    cb.copy = [&](const CopyRow& r) {
        c.rows.push_back(r);
        if (stopAfter && stopAfter(r)) stop = true;
    };
    c.outcome = searchCopies(name, entry, german, cb, stop, threads);
    return c;
}

// Everything a walk hands out, in order: each folder with its count, each row with the
// bytes and identity of its file, the volumes and the outcome.
QStringList everything(const Collected& c) {
    QStringList out = c.volumes;
    for (qsizetype i = 0; i < c.directories.size(); ++i)
        out << QString::number(i + 1) + ' ' + c.directories[i];
    for (const CopyRow& r : c.rows)
        out << r.text() + '|' + QString::fromLatin1(r.hostBytes.toHex()) + '|' +
                   QString::number(r.identity.inode) + '|' + QString::number(r.identity.folderInode);
    out << QStringLiteral("stopped %1 searched %2 notReady %3")
               .arg(c.outcome.stopped)
               .arg(c.outcome.searched)
               .arg(c.outcome.driveNotReady);
    return out;
}

// A drive C: of many folders for the walk on many threads: names that sort alike
// without regard to case, a name that is no UTF-8, a deep chain, a link to a folder,
// an empty folder, an unreadable folder, copies in changing case (two of them in one folder) and a pipe of
// the name. D: is a second name of one of C:'s folders and E: the prefix's own folder (which holds drive_c):
// both lead to folders walked already. WIN.INI fixes the date, time and number pictures, so that a program
// started on the prefix writes the rows alike.
struct WideTree {
    fixture::TestPrefix prefix;
    QStringList names{"alpha", "Beta", "ALPHA2", "beta", "Zed", QString::fromUtf8("ärger"), "_x", "Alpha"};

    WideTree() {
        const QByteArray c = QFile::encodeName(prefix.driveC());
        put(prefix.driveC() + "/WINDOWS/WIN.INI",
            "[intl]\r\nsShortDate=dd.MM.yyyy\r\nsTimeFormat=HH:mm:ss\r\nsThousand=.\r\n");
        int n = 0;
        for (const QString& top : names)
            for (int b = 0; b < 5; ++b)
                for (int leaf = 0; leaf < 4; ++leaf, ++n) {
                    const QString dir = prefix.driveC() + '/' + top + "/Sub" + QString::number(b) +
                                        (b % 2 ? "/leaf" : "/LEAF") + QString::number(leaf);
                    QDir().mkpath(dir);
                    put(dir + "/other.dll");
                    if (n % 7 == 0)
                        put(dir + (n % 2 ? "/TARGET.DLL" : "/target.dll"), QByteArray(n + 1, 'c'));
                    if (n % 29 == 0) put(dir + "/Target.Dll", QByteArray(2 * n + 3, 't'));
                }
        QByteArray chain = c + "/chain";
        for (int depth = 0; depth < 60; ++depth)
            chain += "/d" + QByteArray::number(depth % 3);
        QDir().mkpath(QFile::decodeName(chain));
        put(QFile::decodeName(chain) + "/target.dll", "bottom");
        ::mkdir((c + "/\xC4rger-latin1").constData(), 0755);
        const int fd = ::creat((c + "/\xC4rger-latin1/TARGET.DLL").constData(), 0644);
        if (fd >= 0) ::close(fd);
        QDir().mkpath(prefix.driveC() + "/empty");
        put(prefix.driveC() + "/closed/inner/target.dll");
        ::chmod((c + "/closed").constData(), 0); // unreadable unless the tests run as root
        QFile::link(prefix.driveC() + "/alpha", prefix.driveC() + "/link-to-alpha");
        ::mkfifo((c + "/Beta/target.dll").constData(), 0644);
        prefix.mapDrive('D', prefix.driveC() + "/Beta");
        prefix.mapDrive('E', prefix.root());
    }
    ~WideTree() {
        ::chmod(QFile::encodeName(prefix.driveC() + "/closed").constData(), 0755);
        const QByteArray latin1 = QFile::encodeName(prefix.driveC()) + "/\xC4rger-latin1";
        ::unlink((latin1 + "/TARGET.DLL").constData());
        ::rmdir(latin1.constData());
    }
};

TEST(CopiesDriveChoice, EntriesEndAtTheFirstGapAndGroupsFollowInTheirLanguage) {
    DriveTable t;
    const auto english = driveChoiceEntries(false);
    const auto german = driveChoiceEntries(true);
    QStringList texts, germanTexts;
    for (const auto& e : english)
        texts << e.text + '=' + QString::number(e.code);
    for (const auto& e : german)
        germanTexts << e.text + '=' + QString::number(e.code);
    EXPECT_EQ(texts, QStringList({"C:\\+=0", "D:\\+=0", "E:\\+=0", "F:\\+=0", "All Drives=1", "Net Drives Only=2",
                                  "All Local Drives=3", "Local Disk Drives Only=4", "Local Hard Drives Only=5"}));
    EXPECT_EQ(germanTexts.mid(4),
              QStringList({"Alle Laufwerke=1", "Nur Netzlaufwerke=2", "Alle lokalen Laufwerke=3",
                           "Nur lokale Diskettenlaufwerke=4", "Nur lokale Festplatten=5"}));
}

TEST(CopiesDriveChoice, ADriveAtALetterBeforeTheGapEndsTheChoiceThere) {
    fixture::TestPrefix prefix;
    QTemporaryDir a;
    prefix.mapDrive('A', a.path()); // A: and C:, no B:
    const auto entries = driveChoiceEntries(false);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].text, "A:\\+");
    EXPECT_EQ(entries[1].code, 1);
}

TEST(CopiesSearch, EachEntrySearchesItsDrivesAndNeverTheRootsOrDrivesAfterTheGap) {
    DriveTable t;
    struct Case {
        const char* name;
        DriveChoiceEntry entry;
        QStringList found;
        int notReady;
    } cases[] = {
        {"all", {"All Drives", 1},
         {"c:\\windows\\sys2\\", "c:\\windows\\system\\", "d:\\share\\", "f:\\deep\\a\\b\\"}, 4},
        {"net", {"Net Drives Only", 2}, {"d:\\share\\"}, -1},
        {"local", {"All Local Drives", 3}, {"c:\\windows\\sys2\\", "c:\\windows\\system\\", "f:\\deep\\a\\b\\"}, 4},
        {"removable: the drive without medium, silently", {"Local Disk Drives Only", 4}, {}, 4},
        {"fixed", {"Local Hard Drives Only", 5}, {"c:\\windows\\sys2\\", "c:\\windows\\system\\", "f:\\deep\\a\\b\\"}, -1},
        {"one drive", {"C:\\+", 0}, {"c:\\windows\\sys2\\", "c:\\windows\\system\\"}, -1},
        {"a drive after the gap, named", {"H:\\+", 0}, {"h:\\only\\"}, -1},
        {"a letter with no drive", {"G:\\+", 0}, {}, -1},
        {"missing medium, named", {"E:\\+", 0}, {}, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Collected c = run("user.exe", k.entry);
        EXPECT_EQ(c.rowDirectories(), k.found);
        EXPECT_EQ(c.outcome.driveNotReady, k.notReady);
        EXPECT_FALSE(c.outcome.stopped);
        EXPECT_EQ(c.outcome.searched, uint64_t(c.directories.size()));
    }
}

TEST(CopiesSearch, WalksDepthFirstInNameOrderAndLeavesLinkedFoldersAlone) {
    DriveTable t;
    const Collected c = run("USER.EXE", {"C:\\+", 0});
    // loop (a link to C:\) is no folder of the walk; the root is not counted.
    EXPECT_EQ(c.directories, QStringList({"c:\\windows\\", "c:\\windows\\empty\\", "c:\\windows\\sys2\\",
                                          "c:\\windows\\system\\"}));
    EXPECT_EQ(c.volumes, QStringList({"[]"}));
}

TEST(CopiesSearch, AFolderReachedTwiceIsWalkedOnce) {
    fixture::TestPrefix prefix;
    put(prefix.driveC() + "/a/USER.EXE");
    // D: is a second name of C:'s folder a: its copy is one copy.
    prefix.mapDrive('D', prefix.driveC());
    const Collected c = run("user.exe", {"All Drives", 1});
    EXPECT_EQ(c.rowDirectories(), QStringList({"c:\\a\\"}));
    EXPECT_EQ(c.volumes.size(), 2);
}

TEST(CopiesSearch, AnUnreadableFolderIsCountedAndSkipped) {
    const fixture::PermissionsApply permissions;
    if (!permissions.active()) GTEST_SKIP() << "root reads every folder here";
    fixture::TestPrefix prefix;
    put(prefix.driveC() + "/closed/inner/USER.EXE");
    put(prefix.driveC() + "/open/USER.EXE");
    const QByteArray closed = QFile::encodeName(prefix.driveC() + "/closed");
    ::chmod(closed.constData(), 0);
    const Collected c = run("user.exe", {"C:\\+", 0});
    ::chmod(closed.constData(), 0755);
    EXPECT_EQ(c.rowDirectories(), QStringList({"c:\\open\\"}));
    EXPECT_TRUE(c.directories.contains("c:\\closed\\"));
}

TEST(CopiesSearch, RowsHoldAttributesSizeRegionalDateTimeAndVersion) {
    DriveTable t;
    if (!t.xattrs) GTEST_SKIP() << "no extended attributes here";
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        const Collected c = run("user.exe", {"C:\\+", 0}, german);
        ASSERT_EQ(c.rows.size(), 2u);
        const CopyRow& system = c.rows[0];
        EXPECT_EQ(system.attributes, "rsa");
        EXPECT_EQ(system.size, "1,234");
        EXPECT_EQ(system.dateTime, "2/3/2001  04:05:06");
        EXPECT_EQ(system.version, german ? "<Version fehlt>" : "<no version>");
        EXPECT_EQ(system.hostPath, t.prefix.driveC() + "/WINDOWS/Sys2/User.Exe");
        EXPECT_EQ(system.text(), "c:\\windows\\sys2\\\trsa\t1,234\t2/3/2001  04:05:06\t" + system.version);
        const CopyRow& hidden = c.rows[1];
        EXPECT_EQ(hidden.attributes, "ha");
        EXPECT_EQ(hidden.version, "3.10.0.103");
    }
}

TEST(CopiesSearch, TheDateAndTimeFollowWinIni) {
    DriveTable t;
    put(t.prefix.driveC() + "/WINDOWS/WIN.INI", "[intl]\r\nsShortDate=dd.MM.yy\r\nsTimeFormat=h:mm:ss tt\r\n"
                                                 "sThousand=.\r\n");
    const Collected c = run("user.exe", {"C:\\+", 0});
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].dateTime, "03.02.01  4:05:06 AM");
    EXPECT_EQ(c.rows[0].size, "1.234");
}

TEST(CopiesSearch, NamesMatchWithoutRegardToCaseAndNotBeyondTheName) {
    fixture::TestPrefix prefix;
    const QString c = prefix.driveC();
    put(c + "/a/ÄRGER.DLL");
    put(c + "/b/ärger.dll");
    put(c + "/c/ÄRGER.DLL.BAK");
    put(c + "/d/XÄRGER.DLL");
    QDir().mkpath(c + "/e/ärger.dll"); // a folder of that name is no copy
    QByteArray latin1 = QFile::encodeName(c) + "/f/\xC4RGER.DLL";
    ::mkdir((QFile::encodeName(c) + "/f").constData(), 0755);
    const int fd = ::creat(latin1.constData(), 0644); // the name's bytes in Latin-1, no UTF-8
    ASSERT_GE(fd, 0);
    ::close(fd);
    const Collected found = run("ärger.DLL", {"C:\\+", 0});
    EXPECT_EQ(found.rowDirectories(), QStringList({"c:\\a\\", "c:\\b\\", "c:\\f\\"}));
    const Collected ascii = run("user.exe", {"C:\\+", 0});
    EXPECT_TRUE(ascii.rows.empty());
}

TEST(CopiesSearch, StopEndsTheWalkAndKeepsTheRowsFoundSoFar) {
    DriveTable t;
    const Collected c = run("user.exe", {"All Drives", 1}, false, [](const CopyRow&) { return true; });
    EXPECT_TRUE(c.outcome.stopped);
    EXPECT_EQ(c.rowDirectories(), QStringList({"c:\\windows\\sys2\\"}));
    // Nothing after the folder that held the copy: not system, not D: or F:.
    EXPECT_EQ(c.directories.last(), "c:\\windows\\sys2\\");
    EXPECT_EQ(c.volumes.size(), 1);
}

TEST(CopiesSearch, OnlyRegularFilesAreCopies) {
    // Entries named as the file that are no regular files: none is a copy, and none is
    // opened (a link to a file elsewhere would be read as that file).
    fixture::TestPrefix prefix;
    QTemporaryDir elsewhere;
    const QString c = prefix.driveC();
    put(c + "/regular/TARGET.DLL");
    put(elsewhere.path() + "/secret", QByteArray(4321, 's'));
    const struct {
        const char* folder;
        std::function<bool(const QByteArray& path)> make;
    } kinds[] = {
        {"fifo", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }},
        {"socket",
         [](const QByteArray& p) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (size_t(p.size()) >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0) ::close(fd);
             return bound;
         }},
        {"device", [](const QByteArray& p) { return ::mknod(p.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0; }},
        {"link", [&](const QByteArray& p) {
             return ::symlink(QFile::encodeName(elsewhere.path() + "/secret").constData(), p.constData()) == 0;
         }},
    };
    QStringList made;
    for (const auto& k : kinds) {
        const QByteArray folder = QFile::encodeName(c) + '/' + k.folder;
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        if (k.make(folder + "/TARGET.DLL")) made << k.folder;
    }
    EXPECT_TRUE(made.contains("fifo"));
    EXPECT_TRUE(made.contains("link"));
    const Collected found = run("target.dll", {"C:\\+", 0});
    EXPECT_EQ(found.rowDirectories(), QStringList({"c:\\regular\\"}));
}

TEST(CopiesSearch, EachRowIsItsOwnFileWhenNamesLookAlike) {
    // Names that differ only in case, and names that decode to one text (a Latin-1 byte
    // and the UTF-8 spelling of the same letter): each row has its own bytes, size and
    // identity.
    const struct {
        const char* what;
        QByteArray first, second;
        const char* sought;
    } cases[] = {
        {"case", "USER.EXE", "user.exe", "user.exe"},
        {"decoding", "\xDC.DLL", "\xC3\x9C.DLL", "\xC3\x9C.dll"},
    };
    for (const auto& k : cases) {
        fixture::TestPrefix prefix;
        const QByteArray folder = QFile::encodeName(prefix.driveC()) + "/twins";
        prefix.writeCRaw("twins/" + k.first, fixture::Bytes().text("first"));
        prefix.writeCRaw("twins/" + k.second, fixture::Bytes().text("the second"));
        const Collected found = run(QString::fromUtf8(k.sought), {"C:\\+", 0});
        ASSERT_EQ(found.rows.size(), 2u) << k.what;
        std::map<QByteArray, CopyRow> byBytes;
        for (const CopyRow& r : found.rows)
            byBytes[r.hostBytes] = r;
        ASSERT_EQ(byBytes.size(), 2u) << k.what;
        ASSERT_TRUE(byBytes.count(folder + '/' + k.first) && byBytes.count(folder + '/' + k.second)) << k.what;
        EXPECT_EQ(byBytes[folder + '/' + k.first].size, "5") << k.what;
        EXPECT_EQ(byBytes[folder + '/' + k.second].size, "10") << k.what;
        for (const QByteArray& name : {k.first, k.second}) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder + '/' + name).constData(), &st), 0);
            const FileIdentity& id = byBytes[folder + '/' + name].identity;
            EXPECT_TRUE(id.exists) << k.what;
            EXPECT_EQ(id.inode, uint64_t(st.st_ino)) << k.what;
            EXPECT_EQ(id.size, uint64_t(st.st_size)) << k.what;
        }
        // Names that are no UTF-8 are not for the temporary folder's own clean-up.
        ::unlink((folder + '/' + k.first).constData());
        ::unlink((folder + '/' + k.second).constData());
    }
}

TEST(CopiesSearch, AFolderSwappedForALinkDuringTheWalkLeadsOutsideNever) {
    // C:\s\b\c0 to c9 hold copies; a folder outside the drive holds c0 to c9 with copies
    // of another size. Another user swaps b for a link to that folder again and again
    // while the walk runs: the walk goes on through the folders it opened and never lists
    // an outside one.
    fixture::TestPrefix prefix;
    QTemporaryDir outside;
    for (int i = 0; i < 10; ++i) {
        put(prefix.driveC() + QStringLiteral("/s/b/c%1/TARGET.DLL").arg(i));
        put(outside.path() + QStringLiteral("/c%1/TARGET.DLL").arg(i), QByteArray(12345, 'o'));
    }
    const QByteArray b = QFile::encodeName(prefix.driveC() + "/s/b");
    const QByteArray old = b + ".old";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const QByteArray target = QFile::encodeName(outside.path());
        while (!stop.load()) {
            ::rename(b.constData(), old.constData());
            ::symlink(target.constData(), b.constData());
            ::unlink(b.constData());
            ::rename(old.constData(), b.constData());
        }
    });
    int outsideRows = 0;
    for (int attempt = 0; attempt < 300; ++attempt)
        for (const CopyRow& r : run("target.dll", {"C:\\+", 0}).rows)
            if (r.size == "12,345") ++outsideRows;
    stop = true;
    swapper.join();
    EXPECT_EQ(outsideRows, 0);
}

TEST(CopiesSearch, ManyThreadsHandOutWhatOneThreadDoes) {
    WideTree t;
    for (const DriveChoiceEntry& entry :
         {DriveChoiceEntry{"All Drives", 1}, DriveChoiceEntry{"C:\\+", 0}, DriveChoiceEntry{"E:\\+", 0}}) {
        SCOPED_TRACE(entry.text.toStdString());
        const QStringList one = everything(run("target.dll", entry, false, {}, 1));
        ASSERT_GT(one.size(), 50);
        for (const int threads : {2, 3, 8, 32}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(everything(run("target.dll", entry, false, {}, threads)), one);
        }
    }
}

TEST(CopiesSearch, ManyThreadsHandOutWhatOneThreadDoesOnTheDriveTable) {
    DriveTable t;
    for (const DriveChoiceEntry& entry : {DriveChoiceEntry{"All Drives", 1}, DriveChoiceEntry{"C:\\+", 0}}) {
        SCOPED_TRACE(entry.text.toStdString());
        const QStringList one = everything(run("user.exe", entry, true, {}, 1));
        for (const int threads : {2, 8})
            EXPECT_EQ(everything(run("user.exe", entry, true, {}, threads)), one);
    }
}

TEST(CopiesSearch, TheCommandLinePrintsWhatTheOneThreadWalkFinds) {
    WideTree t;
    const Collected one = run("target.dll", {"All Drives", 1}, false, {}, 1);
    ASSERT_FALSE(one.rows.empty());
    QStringList lines{copiesHeaderRow(false)};
    for (const CopyRow& r : one.rows)
        lines << r.text();
    QString expected = copyListReport("target.dll", lines, false);
    expected.replace("\r\n", "\n");
    const fixture::ProgramRun p = fixture::runProgram(
        QStringLiteral(QUILLMAR_BINARY),
        {"--copies", "target.dll", "--prefix", t.prefix.root(), "--lang", "en", "--drives", "all"});
    ASSERT_NE(p.exitCode, -1) << "did not end normally within a minute";
    EXPECT_EQ(p.exitCode, 0) << p.err.toStdString();
    EXPECT_EQ(p.out, expected);
}

TEST(CopiesSearch, AFolderMountedTwiceOnOneDriveIsWalkedOnceWhereTheWalkFirstMeetsIt) {
    // a\s0..s19 hold copies, each above ten more folders. A private mount namespace
    // shows a a second time inside C: (bind mount), before a in name order ("0\mirror")
    // or after it ("m\mirror"): the copies are listed once, under the name the walk
    // meets first, though the workers begin reading the second name ahead of time.
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) GTEST_SKIP() << "no unshare";
    const struct {
        const char* mirror;
        const char* listedUnder;
    } cases[] = {{"0/mirror", "c:\\0\\mirror\\"}, {"m/mirror", "c:\\a\\"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mirror);
        fixture::TestPrefix prefix;
        const QString c = prefix.driveC();
        QStringList expected;
        for (int i = 0; i < 20; ++i) {
            put(c + QStringLiteral("/a/s%1/TARGET.DLL").arg(i, 2, 10, QChar('0')));
            for (int j = 0; j < 10; ++j)
                QDir().mkpath(c + QStringLiteral("/a/s%1/t%2").arg(i, 2, 10, QChar('0')).arg(j));
            expected << QString::fromLatin1(k.listedUnder) +
                            QStringLiteral("s%1\\").arg(i, 2, 10, QChar('0'));
        }
        QDir().mkpath(c + '/' + k.mirror);
        QProcess probe;
        probe.start(unshare, {"-rm", "mount", "--bind", c + "/a", c + '/' + k.mirror});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            GTEST_SKIP() << "no private mount namespace here";
        QProcess p;
        p.start(unshare,
                {"-rm", "sh", "-c",
                 "mount --bind \"$1\" \"$2\" && exec \"$3\" --copies target.dll --prefix \"$4\" --lang en",
                 "sh", c + "/a", c + '/' + k.mirror, QStringLiteral(QUILLMAR_BINARY), prefix.root()});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList listed;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n').mid(3))
            if (!line.isEmpty()) listed << line.section('\t', 0, 0);
        EXPECT_EQ(listed, expected);
    }
}

TEST(CopiesSearch, AStopDuringAWideWalkEndsItWithTheFolderItCameIn) {
    // 2,500 folders; the stop comes in the directory callback of the 50th. No folder
    // after it is handed out, and the walk, its workers joined, ends soon after (a bound
    // far above what it takes: the goal itself is measured in bench/).
    fixture::TestPrefix prefix;
    const QByteArray c = QFile::encodeName(prefix.driveC());
    for (int a = 0; a < 50; ++a) {
        const QByteArray top = c + "/t" + QByteArray::number(a);
        ::mkdir(top.constData(), 0755);
        for (int b = 0; b < 49; ++b)
            ::mkdir((top + "/s" + QByteArray::number(b)).constData(), 0755);
    }
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        uint64_t handedOut = 0;
        std::chrono::steady_clock::time_point stoppedAt;
        CopiesCallbacks cb;
        cb.directory = [&](const QString&, uint64_t n) {
            ++handedOut;
            if (n == 50) {
                stop = true;
                stoppedAt = std::chrono::steady_clock::now();
            }
        };
        const CopiesOutcome o = searchCopies("user.exe", {"C:\\+", 0}, false, cb, stop, threads);
        const auto took = std::chrono::steady_clock::now() - stoppedAt;
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.searched, 50u);
        EXPECT_EQ(handedOut, 50u);
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

TEST(CopiesVolumeLabel, ShownInBracketsWithoutTheDotOfTheShortForm) {
    DriveTable t;
    struct Case {
        const char* label;
        const char* shown;
    } cases[] = {
        {"VOLUMELABEL", "[VOLUMELABEL]"},   // 11 characters, as the label holds them
        {"LABEL678.901", "[LABEL678901]"}, // the 8.3 form
        {"SHORT", "[SHORT]"},
        {"DISK.1", "[DISK.1]"}, // a dot elsewhere stays
        {"", "[]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        put(t.media.path() + "/data/.windows-label", QByteArray(k.label) + "\n");
        EXPECT_EQ(volumeLabelText("F:\\"), k.shown);
    }
    EXPECT_EQ(volumeLabelText("E:\\"), "[]"); // no medium
    EXPECT_EQ(volumeLabelText("G:\\"), "[]"); // no drive
    put(t.media.path() + "/data/.windows-label", "VOLUMELABEL\n");
    EXPECT_EQ(run("user.exe", {"F:\\+", 0}).volumes, QStringList({"[VOLUMELABEL]"}));
}

TEST(CopiesTexts, HeaderNoFileRowAndReportInBothLanguages) {
    EXPECT_EQ(copiesHeaderRow(false), "|Directory|\t|Attr.|\t|Size|\t|Date/Time|\t|Version|");
    EXPECT_EQ(copiesHeaderRow(true), QString::fromUtf8("|Verzeichnis|\t|Attr.|\t|Größe|\t|Datum/Zeit|\t|Version|"));
    EXPECT_EQ(noFileFoundRow(false), "no file found.");
    EXPECT_EQ(noFileFoundRow(true), "keine Datei gefunden.");
    const QStringList rows{copiesHeaderRow(false), "c:\\a\\\ta\t1\t1/2/2003  04:05:06\t1.0.0.0"};
    EXPECT_EQ(copyListReport("USER.EXE", rows, false),
              "Directories holding the file USER.EXE:\r\n\r\n" + rows[0] + "\r\n" + rows[1] + "\r\n");
    EXPECT_EQ(copyListReport("USER.EXE", {}, true),
              "Verzeichnisse, in denen die Datei USER.EXE gefunden wurde:\r\n\r\n");
}

TEST(CopiesAttributes, LettersInTheirOrder) {
    fixture::TestPrefix prefix;
    const QString f = prefix.driveC() + "/f.txt";
    put(f);
    struct Case {
        const char* stored;
        bool readOnly;
        const char* letters;
    } cases[] = {{"0x0", false, ""}, {"0x20", false, "a"}, {"0x27", true, "rhsa"}, {"0x06", false, "hs"},
                 {"0x01", true, "r"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        if (!setDosAttrib(f, k.stored)) GTEST_SKIP() << "no extended attributes here";
        ::chmod(QFile::encodeName(f).constData(), k.readOnly ? 0444 : 0644);
        EXPECT_EQ(attributeLetters(f), k.letters);
        EXPECT_EQ(attributeLetters("C:\\F.TXT"), k.letters);
    }
    ::chmod(QFile::encodeName(f).constData(), 0644);
    EXPECT_EQ(attributeLetters("C:\\MISSING.TXT"), "");
}

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "CopiesSearchTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

TEST(CopiesRunner, DeliversTheWalkAsSignalsOnItsOwnThread) {
    app();
    DriveTable t;
    CopiesSearchRunner runner;
    QStringList volumes, rows;
    std::vector<CopiesOutcome> outcomes;
    bool onOwnThread = true;
    QObject::connect(&runner, &CopiesSearchRunner::volumeChanged, [&](const QString& v) { volumes << v; });
    QObject::connect(&runner, &CopiesSearchRunner::copyFound, [&](const CopyRow& r) {
        rows << r.text();
        onOwnThread = onOwnThread && QThread::currentThread() == runner.thread();
    });
    QObject::connect(&runner, &CopiesSearchRunner::finished, [&](const CopiesOutcome& o) {
        outcomes.push_back(o);
        EXPECT_FALSE(runner.isRunning());
    });
    runner.start("user.exe", {"All Drives", 1}, true);
    EXPECT_TRUE(runner.isRunning());
    runner.start("other.exe", {"C:\\+", 0}, true); // ignored while running
    runner.wait();
    EXPECT_FALSE(runner.isRunning());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].stopped);
    EXPECT_EQ(outcomes[0].driveNotReady, 4);
    EXPECT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].endsWith("<Version fehlt>")); // the language given, not the moment's
    EXPECT_TRUE(onOwnThread);
    EXPECT_EQ(volumes.size(), 4);
}

TEST(CopiesRunner, StopRequestedEndsAWalkOfManyFolders) {
    app();
    fixture::TestPrefix prefix;
    const QByteArray c = QFile::encodeName(prefix.driveC());
    for (int i = 0; i < 2000; ++i)
        ::mkdir((c + "/d" + QByteArray::number(i)).constData(), 0755);
    CopiesSearchRunner runner;
    std::vector<CopiesOutcome> outcomes;
    QObject::connect(&runner, &CopiesSearchRunner::finished, [&](const CopiesOutcome& o) { outcomes.push_back(o); });
    runner.start("user.exe", {"C:\\+", 0}, false);
    runner.requestStop();
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].stopped);
    EXPECT_LT(outcomes[0].searched, 2001u);
    // A new search after a stopped one runs to its end.
    runner.start("user.exe", {"C:\\+", 0}, false);
    runner.wait();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[1].stopped);
    EXPECT_EQ(outcomes[1].searched, 2002u); // d0..d1999, WINDOWS, WINDOWS\SYSTEM
}

} // namespace
