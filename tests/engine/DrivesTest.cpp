// Drive letters: which prefix is chosen, how DOS paths map to host paths and back, and
// what drive types and volume labels the mount and block-device facts give.
#include "platform/Drives.h"
#include "tests/fixtures/TemporaryFolder.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using fixture::ScopedEnv;

// Missing parent folders are made first, and an existing file is emptied and rewritten. The ASSERT
// returns only from this helper, so a test goes on after a failed open, with the failure recorded.
void touch(const QString& path, const QByteArray& bytes = QByteArray()) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Resolves every symbolic link in the path, as mount points are listed by their real path while a
// temporary folder may be reached through a link. The path must exist already: for a missing one
// Qt returns an empty string, which would make a mount line without a mount point.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Every variable the prefix choice reads, cleared for the test and restored after it.
struct PrefixEnvironment {
    // HOME is saved here but keeps its value, so a test sets its own HOME before it first asks for
    // the prefix; otherwise a prefix could be looked for, or laid out, in the real home folder.
    ScopedEnv home{"HOME"}, xdg{"XDG_DATA_HOME"}, quillmar{"QUILLMAR_PREFIX"}, wine{"WINEPREFIX"};
    PrefixEnvironment() {
        quillmar.unset();
        wine.unset();
        xdg.unset();
        setPrefixOverride(QString());
    }
    // This body runs before the ScopedEnv members are destroyed, so the override and the drive
    // state are gone by the time the variables get their old values back.
    ~PrefixEnvironment() {
        setPrefixOverride(QString());
        resetDriveState();
    }
};

// Each row takes away the source that won in the row before and leaves the weaker ones in place,
// so a row fails if two neighbours in the order are swapped.
TEST(DrivePrefix, ChosenInOrderOfPrecedence) {
    PrefixEnvironment env;
    fixture::TemporaryFolder tmp;
    const QString home = tmp.path() + "/home";
    const QString option = tmp.path() + "/option", ownVar = tmp.path() + "/own",
                  wineVar = tmp.path() + "/wine";
    const QString data = tmp.path() + "/data";
    // The folders named by the option and the two variables exist but hold no dosdevices, and are
    // still expected to be chosen. Only ~/.wine is judged by having that folder.
    for (const QString& d : {home, option, ownVar, wineVar, data})
        QDir().mkpath(d);

    // The flags say which sources the loop sets up for a row. dotWineHasDevices counts only
    // together with dotWine.
    struct Case {
        const char* name;
        bool option, quillmarVar, wineVar, dotWine, dotWineHasDevices, xdg;
        QString expected;
    } cases[] = {
        {"option wins", true, true, true, true, true, true, option},
        {"QUILLMAR_PREFIX next", false, true, true, true, true, true, ownVar},
        {"WINEPREFIX next", false, false, true, true, true, true, wineVar},
        {"~/.wine with dosdevices", false, false, false, true, true, true, home + "/.wine"},
        {"~/.wine without dosdevices is passed over", false, false, false, true, false, true,
         data + "/quillmar"},
        {"own prefix below XDG_DATA_HOME", false, false, false, false, false, true, data + "/quillmar"},
        {"own prefix below ~/.local/share", false, false, false, false, false, false,
         home + "/.local/share/quillmar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are wiped for each row because the rows leave folders behind: the
        // ~/.wine/dosdevices of the fourth row would otherwise still be there in the fifth, which
        // expects ~/.wine to be passed over. The data folder is not made again, so the own prefix
        // has to create it.
        QDir(home).removeRecursively();
        QDir(data).removeRecursively();
        QDir().mkpath(home);
        // The variant without dosdevices still gets a drive_c, so ~/.wine exists and is not empty,
        // and it is the missing dosdevices alone that rules it out.
        if (c.dotWine) QDir().mkpath(home + (c.dotWineHasDevices ? "/.wine/dosdevices" : "/.wine/drive_c"));
        env.home.set(QFile::encodeName(home));
        if (c.xdg)
            env.xdg.set(QFile::encodeName(data));
        else
            env.xdg.unset();
        if (c.quillmarVar)
            env.quillmar.set(QFile::encodeName(ownVar));
        else
            env.quillmar.unset();
        if (c.wineVar)
            env.wine.set(QFile::encodeName(wineVar));
        else
            env.wine.unset();
        // An empty string means no option was given. The reset comes after all settings and before
        // the question, so that a row is not answered with the choice of the row before.
        setPrefixOverride(c.option ? option : QString());
        resetDriveState();
        EXPECT_EQ(prefixDirectory(), c.expected);
    }
}

TEST(DrivePrefix, OwnPrefixIsLaidOutOnFirstUseAndNotRepairedLater) {
    PrefixEnvironment env;
    fixture::TemporaryFolder tmp;
    env.home.set(QFile::encodeName(tmp.path()));
    env.xdg.set(QFile::encodeName(tmp.path() + "/data"));
    resetDriveState();

    const QString own = tmp.path() + "/data/quillmar";
    // This call must come first: asking for the prefix is what creates it, and the checks below
    // look at the folders and links it left on disk.
    EXPECT_EQ(prefixDirectory(), own);
    EXPECT_TRUE(QFileInfo(own + "/drive_c/WINDOWS/SYSTEM").isDir());
    // symLinkTarget() returns an absolute path even for a relative link, so this checks where c:
    // leads and not how the link is written.
    EXPECT_EQ(QFile::symLinkTarget(own + "/dosdevices/c:"), own + "/drive_c");
    EXPECT_EQ(QFileInfo(own + "/dosdevices/z:").symLinkTarget(), "/");
    const std::vector<DriveMapping> drives = driveMappings();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].target, own + "/drive_c");
    EXPECT_TRUE(drives[0].present);
    EXPECT_EQ(drives[1].letter, 'Z');
    EXPECT_EQ(drives[1].target, "/");
    EXPECT_EQ(hostPathOf("c:\\windows\\system"), own + "/drive_c/WINDOWS/SYSTEM");

    // A drive the user removed stays removed.
    QFile::remove(own + "/dosdevices/z:");
    // The reset makes the prefix be chosen anew. Its folder now exists, so it is taken as it is,
    // and the missing z: link is not put back.
    resetDriveState();
    EXPECT_EQ(prefixDirectory(), own);
    EXPECT_FALSE(driveMapping('Z'));
}

// Of the links made here only those named by one letter and a single colon become drives. With the
// C: that the test prefix brings along that makes four; "d::" and "com1" add none.
TEST(DriveMappings, ReadFromDosdevicesLinks) {
    fixture::TestPrefix prefix;
    fixture::TemporaryFolder elsewhere;
    const QString devices = prefix.root() + "/dosdevices";
    QDir().mkpath(prefix.root() + "/media/cd");
    // The link text is stored as given and resolved from the folder the link lies in, not from the
    // working directory: dosdevices/../media/cd is media/cd below the prefix root.
    QFile::link("../media/cd", devices + "/d:");           // relative to dosdevices/
    QFile::link(elsewhere.path(), devices + "/E:");        // upper-case link name
    QFile::link(prefix.root() + "/gone", devices + "/f:"); // medium not inserted
    QFile::link("/dev/null", devices + "/d::");            // Wine's raw device links
    QFile::link(elsewhere.path(), devices + "/com1");
    resetDriveState();

    const std::vector<DriveMapping> drives = driveMappings();
    // This has to be an ASSERT, as the loop below indexes the four expected rows by the position
    // in drives. The rows are in letter order whatever the case of the link name.
    ASSERT_EQ(drives.size(), 4u);
    const struct {
        char letter;
        QString target;
        bool present;
    } expected[] = {
        {'C', prefix.driveC(), true},
        {'D', prefix.root() + "/media/cd", true},
        {'E', elsewhere.path(), true},
        {'F', prefix.root() + "/gone", false},
    };
    for (size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(expected[i].letter);
        EXPECT_EQ(drives[i].letter, expected[i].letter);
        EXPECT_EQ(drives[i].target, expected[i].target);
        EXPECT_EQ(drives[i].present, expected[i].present);
    }
    EXPECT_EQ(driveMapping('d')->letter, 'D');
    EXPECT_FALSE(driveMapping('G'));
    // Not ready means mapped but with the target missing. F: is that case; G: has no mapping at
    // all and so is not "not ready" either.
    EXPECT_TRUE(driveNotReady('F'));
    EXPECT_FALSE(driveNotReady('C'));
    EXPECT_FALSE(driveNotReady('G'));
    // A drive without its medium gives no host path at all, unlike a missing file on a present
    // drive, which gets a path with the name as written.
    EXPECT_FALSE(hostPathOf("F:\\SETUP.EXE"));
}

TEST(DosPaths, ResolveExactlyFirstThenCaseInsensitivelyInSortedOrder) {
    fixture::TestPrefix prefix;
    const QString c = prefix.driveC();
    touch(c + "/Apps/Tool.EXE");
    QDir().mkpath(c + "/data");
    // Three separate files, which needs a file system that tells case apart. Capitals sort before
    // small letters, so the order is AB.TXT, Ab.txt, ab.txt, and a spelling that matches none
    // exactly gets AB.TXT.
    for (const char* variant : {"ab.txt", "Ab.txt", "AB.TXT"})
        touch(c + "/Dup/" + variant);

    // Paths are worked through part by part. For "C:\apps\.\..\DATA\" the first part matches Apps,
    // "." changes nothing, ".." goes back to the drive's root, DATA matches data, and the closing
    // backslash leaves no trace in the result.
    const struct {
        const char* dos;
        std::optional<QString> host;
    } cases[] = {
        {"C:", c},
        {"C:\\", c},
        {"c:\\APPS\\TOOL.EXE", c + "/Apps/Tool.EXE"},
        {"C:\\Dup\\aB.TxT", c + "/Dup/AB.TXT"}, // first of the three in sorted order
        {"C:\\Dup\\ab.txt", c + "/Dup/ab.txt"}, // the exact name wins
        {"C:\\Dup\\Ab.txt", c + "/Dup/Ab.txt"},
        {"C:\\APPS\\New Folder\\Name.TXT", c + "/Apps/New Folder/Name.TXT"}, // kept as written
        {"C:\\apps\\.\\..\\DATA\\", c + "/data"},
        {"C:\\..\\..\\APPS", c + "/Apps"},                         // ".." stops at the root
        {"C:\\MISSING\\..\\APPS\\TOOL.EXE", c + "/Apps/Tool.EXE"}, // matched again after ".."
        {"C:/apps//tool.exe", c + "/Apps/Tool.EXE"},
        {"/usr/lib/x.so", "/usr/lib/x.so"}, // host paths pass through
        {"Q:\\TOOL.EXE", std::nullopt},     // no such drive
        {"APPS\\TOOL.EXE", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dos);
        EXPECT_EQ(hostPathOf(k.dos), k.host);
    }
    EXPECT_EQ(dosPathSpeltAsOnDisk("c:\\APPS\\TOOL.EXE"), "C:\\Apps\\Tool.EXE");
    // NEW does not exist, but ".." takes it away again before AB.TXT is looked up in Dup, so it
    // does not show in the result.
    EXPECT_EQ(dosPathSpeltAsOnDisk("C:\\DUP\\NEW\\..\\AB.TXT"), "C:\\Dup\\AB.TXT");
    EXPECT_EQ(dosPathSpeltAsOnDisk("C:\\"), "C:\\");
    EXPECT_TRUE(dosPathSpeltAsOnDisk("Q:\\").isEmpty());
    // Only the form of the text counts: a letter of either case and a colon at the very start.
    // Whether such a drive is mapped plays no part.
    EXPECT_TRUE(isDosPath("c:"));
    EXPECT_TRUE(isDosPath("C:\\X"));
    EXPECT_FALSE(isDosPath("1:\\X"));
    EXPECT_FALSE(isDosPath("/C:"));
}

// No resetDriveState() is called anywhere in this test, so each change to the folder has to be
// noticed by the lookup itself.
TEST(DosPaths, NameTableFollowsChangesToTheDirectory) {
    fixture::TestPrefix prefix;
    const QString dir = prefix.driveC() + "/Dir";
    touch(dir + "/Report.TXT");
    EXPECT_EQ(hostPathOf("C:\\DIR\\REPORT.TXT"), dir + "/Report.TXT");
    // A name that is not there comes back as written. That answer must not stick, since later.txt
    // is created below and then has to be found.
    EXPECT_EQ(hostPathOf("C:\\DIR\\LATER.TXT"), dir + "/LATER.TXT");

    // Replaced by another spelling and joined by a new file: both are found.
    QFile::remove(dir + "/Report.TXT");
    touch(dir + "/REPORT.txt");
    touch(dir + "/later.txt");
    EXPECT_EQ(hostPathOf("C:\\DIR\\REPORT.TXT"), dir + "/REPORT.txt");
    EXPECT_EQ(hostPathOf("C:\\DIR\\LATER.TXT"), dir + "/later.txt");

    // Once the file is gone its old spelling must be forgotten too, and the name is again returned
    // as asked for.
    QFile::remove(dir + "/later.txt");
    EXPECT_EQ(hostPathOf("C:\\DIR\\LATER.TXT"), dir + "/LATER.TXT");

    // The folder has been read; an exact spelling still beats the first in sorted order.
    touch(dir + "/Report.txt");
    EXPECT_EQ(hostPathOf("C:\\DIR\\Report.txt"), dir + "/Report.txt");
    // REPORT.txt and Report.txt are both there now and neither is spelt "report.txt", so the first
    // in sorted order is taken: E sorts before e.
    EXPECT_EQ(hostPathOf("C:\\DIR\\report.txt"), dir + "/REPORT.txt");
}

TEST(DosPaths, HostPathShownThroughTheDeepestDrive) {
    fixture::TestPrefix prefix;
    const QString c = prefix.driveC();
    touch(c + "/Apps/Tool.EXE");
    QDir().mkpath(c + "_other/x");
    // A second way into drive C. By its text the path lies outside drive_c, and only following the
    // link shows that it belongs there.
    QFile::link(c, prefix.root() + "/alias");

    // Without a drive for "/" only what lies below a drive has a DOS path.
    EXPECT_TRUE(dosPathOf("/usr/share/fonts").isEmpty());

    prefix.mapDrive('Z', "/");
    // D: lies inside C:, which lies inside Z:. Apps/Tool.EXE is below all three, and the longest
    // target wins, which gives D:\Tool.EXE and not C:\Apps\Tool.EXE.
    prefix.mapDrive('D', c + "/Apps");
    const struct {
        QString host;
        const char* dos;
    } cases[] = {
        {"/usr/share/fonts", "Z:\\usr\\share\\fonts"},
        {"/", "Z:\\"},
        {c, "C:\\"},
        {c + "/", "C:\\"},
        {c + "/WINDOWS/SYSTEM/USER.EXE", "C:\\WINDOWS\\SYSTEM\\USER.EXE"},
        {c + "/Apps/Tool.EXE", "D:\\Tool.EXE"},
        {c + "/Apps", "D:\\"},
        {c + "/WINDOWS/../Apps/Tool.EXE", "D:\\Tool.EXE"},
        {prefix.root() + "/alias/WINDOWS", "C:\\WINDOWS"}, // through the link's real folder
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.host.toStdString());
        EXPECT_EQ(dosPathOf(k.host), k.dos);
    }
    // A folder whose name merely starts like the drive's target is not on that drive.
    EXPECT_EQ(dosPathOf(c + "_other/x"), "Z:" + QString(c + "_other/x").replace('/', '\\'));
    EXPECT_TRUE(dosPathOf("").isEmpty());
}

// Mount facts and block devices of a fake system, pointed at by the test hooks.
struct FakeSystem {
    fixture::TemporaryFolder dir;
    // The three hooks point into the temporary folder from here on, but the mountinfo file does
    // not exist until mounts() is called.
    FakeSystem() {
        QDir(dir.path()).mkpath("block");
        QDir(dir.path()).mkpath("by-label");
        setMountInfoPath(dir.path() + "/mountinfo");
        setSysBlockRoot(dir.path() + "/block");
        setDiskByLabelRoot(dir.path() + "/by-label");
    }
    // The hooks are cleared before the member dir is destroyed, so nothing is left pointing into a
    // deleted folder for the next test.
    ~FakeSystem() {
        setMountInfoPath(QString());
        setSysBlockRoot(QString());
        setDiskByLabelRoot(QString());
    }
    // Follows the layout of /sys/block: the removable flag belongs to the disk, and partitions are
    // folders below it. disk("sdb", true, {"sdb1"}) gives block/sdb/removable holding 1 and the
    // folder block/sdb/sdb1, so the flag for sdb1 must be fetched from its disk.
    void disk(const QString& name, bool removable, const QStringList& partitions = {}) const {
        touch(dir.path() + "/block/" + name + "/removable", removable ? "1\n" : "0\n");
        for (const QString& p : partitions)
            QDir().mkpath(dir.path() + "/block/" + name + "/" + p);
    }
    // Each call replaces the whole table, so a test passes all its mounts at once, the root's
    // included.
    void mounts(const QStringList& lines) const {
        touch(dir.path() + "/mountinfo", lines.join('\n').toUtf8() + '\n');
    }
    // The name is given as udev escapes it, a blank as \x20. The link target is stored unchanged
    // and the device need not exist, so a lookup cannot rely on opening it.
    void label(const QString& escapedName, const QString& device) const {
        QFile::link(device, dir.path() + "/by-label/" + escapedName);
    }
};

// Builds a line as in /proc/self/mountinfo, where a blank in a mount point is written \040. The
// first arg() fills every %1 with the id, the second the other three: id 2, "/m/my stick", vfat
// and /dev/sdd give "2 1 8:2 / /m/my\040stick rw,relatime shared:2 - vfat /dev/sdd rw". Only
// blanks are escaped here.
QString mountLine(int id, const QString& mountPoint, const QString& fsType, const QString& source) {
    QString escaped = mountPoint;
    escaped.replace(' ', "\\040");
    return QString("%1 1 8:%1 / %2 rw,relatime shared:%1 - %3 %4 rw").arg(id).arg(escaped, fsType, source);
}

TEST(DriveTypes, FromTheMountThatHoldsTheTarget) {
    fixture::TestPrefix prefix;
    FakeSystem sys;
    fixture::TemporaryFolder media;
    // The root mount catches each target without a mount of its own. No block entry is made for
    // vda, and drives on it are expected to be fixed.
    QStringList lines{mountLine(1, "/", "ext4", "/dev/vda1")};
    struct Case {
        const char* name;
        const char* fsType;
        const char* source;
        unsigned type;
    } cases[] = {
        {"nfs", "nfs", "server:/export", DRIVE_REMOTE},
        {"nfs4", "nfs4", "server:/export", DRIVE_REMOTE},
        {"cifs", "cifs", "//server/share", DRIVE_REMOTE},
        {"smb3", "smb3", "//server/share", DRIVE_REMOTE},
        {"smbfs", "smbfs", "//server/share", DRIVE_REMOTE},
        {"sshfs", "sshfs", "user@host:", DRIVE_REMOTE},
        {"fuse.sshfs", "fuse.sshfs", "user@host:", DRIVE_REMOTE},
        {"9p", "9p", "hostshare", DRIVE_REMOTE},
        {"iso9660", "iso9660", "/dev/sr0", DRIVE_CDROM},
        {"udf", "udf", "/dev/sr1", DRIVE_CDROM},
        {"usb", "vfat", "/dev/sdb1", DRIVE_REMOVABLE},
        {"usb-nvme", "exfat", "/dev/nvme1n1p2", DRIVE_REMOVABLE},
        {"fixed-disk", "ext4", "/dev/sdc1", DRIVE_FIXED},
        {"stacked", "ext4", "/dev/sdc2", DRIVE_REMOVABLE}, // the later of two mounts counts
        {"my stick", "vfat", "/dev/sdd", DRIVE_REMOVABLE}, // escaped blank, whole disk
        {"inner", "ext4", "/dev/vda1", DRIVE_FIXED},       // no mount of its own: the root's
    };
    // The names cover three ways from a source to its disk: sdb1 loses its number, nvme1n1p2 loses
    // "p2" to give nvme1n1, and sdd is the disk itself. sde gets no partition folder, yet sde1 in
    // the stacked row must still lead to it.
    sys.disk("sdb", true, {"sdb1"});
    sys.disk("nvme1n1", true, {"nvme1n1p2"});
    sys.disk("sdc", false);
    sys.disk("sdd", true);
    sys.disk("sde", true);
    int id = 2;
    // The rows take letters from D on in table order, and the checking loop counts the same way.
    // The table can grow to 21 rows, up to X, because Y must stay unmapped for the check at the
    // end.
    char letter = 'D';
    for (const Case& k : cases) {
        const QString target = media.path() + '/' + k.name;
        QDir().mkpath(target);
        prefix.mapDrive(QChar(letter++), target);
        // Two mounts on one folder: the first would make it a CD-ROM, the second lies on the
        // removable disk sde. DRIVE_REMOVABLE therefore comes out only if the later line counts.
        if (QString(k.name) == "stacked") {
            lines << mountLine(id, canonical(target), "iso9660", "/dev/sr2");
            lines << mountLine(id + 1, canonical(target), "ext4", "/dev/sde1");
            id += 2;
        } else if (QString(k.name) != "inner") {
            lines << mountLine(id++, canonical(target), k.fsType, k.source);
        }
    }
    sys.mounts(lines);
    letter = 'D';
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // GetDriveType() takes a number counted from 0 for A:, so D is passed as 3.
        EXPECT_EQ(GetDriveType(letter++ - 'A'), k.type);
    }
    EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);                // C: lies on the root's ext4
    EXPECT_EQ(GetDriveType('Y' - 'A'), DRIVE_UNKNOWN_TYPE); // no mapping
    // -1 and 26 are the first numbers on either side of the valid range 0 to 25.
    EXPECT_EQ(GetDriveType(-1), DRIVE_UNKNOWN_TYPE);
    EXPECT_EQ(GetDriveType(26), DRIVE_UNKNOWN_TYPE);
}

TEST(DriveTypes, MissingMediumIsRemovableAndNotReady) {
    fixture::TestPrefix prefix;
    FakeSystem sys;
    sys.mounts({mountLine(1, "/", "ext4", "/dev/vda1")});
    prefix.mapDrive('A', prefix.root() + "/floppy");
    // The missing folder would lie on the root's ext4, which is fixed, so the type here comes from
    // the absence of the target and not from a mount.
    EXPECT_EQ(GetDriveType(0), DRIVE_REMOVABLE);
    EXPECT_TRUE(driveNotReady('a'));
    EXPECT_TRUE(volumeLabel('A').isEmpty());

    // Inserting the medium is seen without a reset.
    QDir().mkpath(prefix.root() + "/floppy");
    EXPECT_FALSE(driveNotReady('A'));
    // Now that the folder exists it is judged by the mount that holds it, the root's, and the type
    // turns from removable to fixed.
    EXPECT_EQ(GetDriveType(0), DRIVE_FIXED);
}

TEST(VolumeLabels, FromLabelFileElseFromDiskByLabel) {
    fixture::TestPrefix prefix;
    FakeSystem sys;
    fixture::TemporaryFolder media;
    const QString d = media.path() + "/d", e = media.path() + "/e", f = media.path() + "/f",
                  g = media.path() + "/g";
    for (const QString& t : {d, e, f, g})
        QDir().mkpath(t);
    prefix.mapDrive('D', d);
    prefix.mapDrive('E', e);
    prefix.mapDrive('F', f);
    prefix.mapDrive('G', g);
    // D and E share the source /dev/sdb1 and so the same device label; only D has a label file,
    // which shows that the file takes precedence.
    sys.mounts({mountLine(1, "/", "ext4", "/dev/vda1"), mountLine(2, canonical(d), "vfat", "/dev/sdb1"),
                mountLine(3, canonical(e), "vfat", "/dev/sdb1"),
                mountLine(4, canonical(f), "vfat", "/dev/sdc1"),
                mountLine(5, canonical(g), "vfat", "/dev/sdd1")});
    // No mount has this device, so its label must not turn up on any drive.
    sys.label("A\\x20label", "/dev/sda9");
    sys.label("USB\\x20STICK", "/dev/sdb1");
    sys.label("B\\xc3\\xbcro", "../../sdc1"); // relative, as udev writes them; UTF-8 bytes
    // Only the first line counts, with the blanks around it removed. For G nothing remains after
    // that, so the device is asked next, and /dev/sdd1 has no label.
    touch(d + "/.windows-label", "  SETUP DISK 1 \nsecond line\n");
    touch(g + "/.windows-label", " \n");

    EXPECT_EQ(volumeLabel('D'), "SETUP DISK 1"); // the file wins over the device's label
    EXPECT_EQ(volumeLabel('e'), "USB STICK");
    EXPECT_EQ(volumeLabel('F'), QString::fromUtf8("Büro"));
    EXPECT_TRUE(volumeLabel('G').isEmpty()); // a blank file and no device label
    EXPECT_TRUE(volumeLabel('C').isEmpty());
    EXPECT_TRUE(volumeLabel('Q').isEmpty());
}

} // namespace

// Here names on disk hold single bytes such as FC for ü, which are not valid UTF-8. The test makes
// them with system calls on raw bytes, so that what lies on disk does not depend on how Qt encodes
// a name.
TEST(DrivesWithHostNames, APrefixAndADriveNamedInLatin1BytesWork) {
    PrefixEnvironment env;
    fixture::TemporaryFolder tmp;
    const QByteArray base = QFile::encodeName(tmp.path());
    const QByteArray home = base + "/J\xFCrgen";
    ASSERT_EQ(::mkdir(home.constData(), 0755), 0);
    env.home.set(home);
    resetDriveState();
    // The own prefix is laid out inside the home folder as its bytes name it.
    const QString homeText = tmp.path() + QString::fromUtf8("/Jürgen");
    EXPECT_EQ(prefixDirectory(), homeText + "/.local/share/quillmar");
    struct stat st {};
    // Checked by bytes, because in text form the Latin-1 and the UTF-8 spelling of the folder are
    // both "Jürgen" and could not be told apart.
    EXPECT_EQ(::stat((home + "/.local/share/quillmar/drive_c/WINDOWS/SYSTEM").constData(), &st), 0);
    EXPECT_NE(::stat((base + "/J\xC3\xBCrgen").constData(), &st), 0); // no UTF-8 twin

    // A drive whose folder is named in Latin-1, with a label, a file and a mount of its own.
    const QByteArray target = base + "/Laufwerk\xDC";
    ASSERT_EQ(::mkdir(target.constData(), 0755), 0);
    touch(QFile::decodeName(base) + "/plain.txt");
    // The file is created under a plain name and then renamed by bytes, since touch() takes a
    // QString. The label file below goes the same way.
    ASSERT_EQ(::rename((base + "/plain.txt").constData(), (target + "/Daten.TXT").constData()), 0);
    {
        QFile label(QFile::decodeName(base) + "/label");
        ASSERT_TRUE(label.open(QIODevice::WriteOnly));
        label.write("Archiv\n");
    }
    ASSERT_EQ(::rename((base + "/label").constData(), (target + "/.windows-label").constData()), 0);
    const QByteArray link = home + "/.local/share/quillmar/dosdevices/e:";
    // The dosdevices folder exists only because prefixDirectory() laid out the prefix above, so
    // the link cannot be made any earlier.
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    FakeSystem sys;
    {
        // Written directly and not through mounts(), which converts to UTF-8 and would turn the
        // single byte DC into two.
        QFile mounts(sys.dir.path() + "/mountinfo");
        ASSERT_TRUE(mounts.open(QIODevice::WriteOnly));
        mounts.write("1 1 8:1 / / rw - ext4 /dev/vda1 rw\n");
        mounts.write("2 1 8:2 / " + target + " ro - iso9660 /dev/sr0 ro\n");
    }
    // The prefix was already in use before the e: link and the mount table were made, so its state
    // is dropped to have both read.
    resetDriveState();

    const QString targetText = tmp.path() + QString::fromUtf8("/LaufwerkÜ");
    const std::optional<DriveMapping> e = driveMapping('E');
    ASSERT_TRUE(e);
    EXPECT_EQ(e->target, targetText);
    EXPECT_TRUE(e->present);
    EXPECT_EQ(hostPathOf("E:\\DATEN.TXT"), std::optional<QString>(targetText + "/Daten.TXT"));
    EXPECT_EQ(dosPathOf(targetText + "/Daten.TXT"), "E:\\Daten.TXT");
    EXPECT_EQ(volumeLabel('E'), "Archiv");
    // The type shows that the mount point was matched in spite of the DC byte: had the line been
    // missed, the root's ext4 would have given DRIVE_FIXED.
    EXPECT_EQ(GetDriveType('E' - 'A'), unsigned(DRIVE_CDROM));
}
