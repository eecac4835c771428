// Files moved into the desktop's trash: the home trash in a temporary XDG_DATA_HOME with
// its .trashinfo byte for byte, names that collide, need escaping or are no UTF-8, files
// that changed or are reached through a link (never moved), trashes that cannot be used;
// and on a file system of the test's own, the trash at the top of the mount
// (.Trash/$uid in a sticky .Trash, else .Trash-$uid) and the ones that are refused.
#include "platform/DesktopTrash.h"

#include "common/Language.h"
#include "details/Deletion.h"
#include "platform/Drives.h"
#include "platform/HostFiles.h"
#include "platform/Seam.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/OwnFileSystem.h"
#include "tests/fixtures/QuietSeam.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of a file whose name is bytes; "<missing>" when it cannot be read.
QByteArray readAll(const QByteArray& path) {
    // The name goes to open as raw bytes, so one that is no UTF-8, such as caf\xe9.exe, is found
    // under exactly those bytes. A marker text instead of an empty result keeps a missing file
    // apart from an empty one in the comparisons.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    QByteArray out;
    char buf[4096];
    // The loop ends on 0 at the end of the file and on -1 for an error; whatever was read up to
    // then is returned.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// lstat looks at the entry itself, so a link counts as existing even when its target is gone, and
// a link is not mistaken for the file behind it.
bool entryExists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// The mask keeps the sticky, setuid and setgid bits besides the permissions. A path that cannot be
// examined gives 0, which no comparison with 0700 accepts.
unsigned modeOf(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Resolves every link on the way. The expected Path= values are built from this, because the
// temporary folder may itself be reached through a link and the recorded path is the resolved one.
// The result is empty when the path does not exist, so call it only for what is still there.
QByteArray realPath(const QString& path) {
    char buf[PATH_MAX];
    return ::realpath(QFile::encodeName(path).constData(), buf) ? QByteArray(buf) : QByteArray();
}

// The names in a folder, sorted ("" for an empty folder).
QByteArray namesIn(const QByteArray& folder) {
    // A folder that does not exist lists as empty too, so a comparison with an empty result holds
    // whether the trash was never made or was made and left empty. QDir::System brings in broken
    // links, which would otherwise go unseen.
    QDir dir(QFile::decodeName(folder));
    return QFile::encodeName(
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)
            .join(' '));
}

// The cast matters: isalnum is undefined for a negative char, which is what a byte such as 0xE9 is
// where char is signed.
bool onlyPlainBytes(const QByteArray& path) {
    for (const char c : path)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// A fixed time makes the .trashinfo predictable byte for byte. infoFor spells the same moment out
// as text, so the two have to be changed together.
const QDateTime whenDeleted(QDate(2026, 12, 26), QTime(9, 41, 7));

// Takes the path already escaped and puts it in as it is; the caller passes it through
// trashInfoPathValue or writes the escapes by hand.
QByteArray infoFor(const QByteArray& pathValue) {
    return "[Trash Info]\nPath=" + pathValue + "\nDeletionDate=2026-12-26T09:41:07\n";
}

// Moves into the trash of the places the test sets, so that the engine's flows can be
// followed into a temporary trash.
struct TrashSeam : fixture::QuietSeam {
    TrashPlaces places;
    // With DeleteTo::DesktopTrash nothing may be deleted outright, so reaching this at all fails
    // the test.
    EntryRemoval removeEntry(const QByteArray&, const FileIdentity&) override {
        ADD_FAILURE() << "deleted instead of moved to the trash";
        return {};
    }
    // The identity is handed on untouched, so the check for a changed file is the real one and
    // only the trash locations are the test's.
    TrashMove moveEntryToTrash(const QByteArray& hostBytes, const FileIdentity& expected) override {
        return moveEntryToTrashIfUnchanged(hostBytes, expected, places);
    }
};

// Each test gets its own drive prefix and its own data folder. places starts out as this user's
// and is a plain member, so a test can point dataHome or uid elsewhere before it calls move, which
// reads places anew on each call.
class DesktopTrash : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    QTemporaryDir data;
    fixture::ScopedEnv xdg{"XDG_DATA_HOME"};
    TrashPlaces places;

    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        xdg.set(QFile::encodeName(data.path()));
        // This has to come after XDG_DATA_HOME is set: the places are worked out from the
        // environment, and taken earlier they would name the real home trash of whoever runs the
        // tests.
        places = TrashPlaces::ofThisUser();
        places.deletionDate = whenDeleted;
        setGermanLanguage(false);
    }
    QByteArray dataHome() const { return QFile::encodeName(data.path()); }
    QByteArray homeTrash() const { return dataHome() + "/Trash"; }
    // A file below drive C: by the bytes of its relative path; returns its host bytes.
    QByteArray fileC(const QByteArray& relative, const std::string& content = "data") {
        return prefix.writeCRaw(relative, fixture::Bytes().text(content));
    }
    // For tests that took the identity earlier and changed the file since; the one-argument form
    // below reads the identity right before the move, so there it matches.
    TrashMove move(const QByteArray& hostBytes, const FileIdentity& identity) {
        return moveEntryToTrashIfUnchanged(hostBytes, identity, places);
    }
    TrashMove move(const QByteArray& hostBytes) { return move(hostBytes, hostFileIdentity(hostBytes)); }
};

// The value is escaped byte by byte, not character by character: the two bytes C3 BC of one letter
// become %C3%BC, and a lone E9 becomes %E9. The slash, letters, digits and - _ . ~ stay, the hex
// digits are upper case, and the percent sign is itself escaped, so 100% turns into 100%25 and can
// be read back without doubt.
TEST(TrashInfo, PathValueKeepsOnlyPlainBytes) {
    const struct {
        QByteArray path;
        const char* value;
    } cases[] = {
        {"/home/u/Drive C/WINDOWS/OLD.DLL", "/home/u/Drive%20C/WINDOWS/OLD.DLL"},
        {"a-b_c.d~e/F", "a-b_c.d~e/F"},
        {"100%#?&=+;", "100%25%23%3F%26%3D%2B%3B"},
        {"caf\xe9\x01\x7f\xff", "caf%E9%01%7F%FF"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         "Gr%C3%BC%C3%9Fe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trashInfoPathValue(c.path), QByteArray(c.value)) << c.path.toHex().constData();
    // The path passed here is escaped already and must not be escaped a second time, which would
    // give A%2520B. The single digits of the date are padded with zeros.
    EXPECT_EQ(trashInfoText("/x/A%20B", QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))),
              QByteArray("[Trash Info]\nPath=/x/A%20B\nDeletionDate=2027-01-02T03:04:05\n"));
}

TEST_F(DesktopTrash, TheHomeTrashRecordsWhereEachFileCameFrom) {
    const QByteArray driveC = realPath(prefix.driveC());
    // The expected text below joins the drive's path in unescaped. That is right only while the
    // path holds no byte that escaping would change, so a temporary folder with a blank in its
    // name stops the test here.
    ASSERT_TRUE(onlyPlainBytes(driveC)) << driveC.constData();
    const struct {
        const char* what;
        QByteArray relative;
        // The name in files/ keeps the original bytes; only the Path= value is escaped. That is
        // why these two columns differ for blanks, percent signs and bytes above 0x7F.
        const char* name;      // in files/
        const char* pathValue; // Path= below drive C:
    } cases[] = {
        {"a plain name", "OLD/PLAIN.DLL", "PLAIN.DLL", "OLD/PLAIN.DLL"},
        {"blanks and a percent sign", "OLD/100% sure file.txt", "100% sure file.txt",
         "OLD/100%25%20sure%20file.txt"},
        {"a Latin-1 byte", "OLD/caf\xe9.exe", "caf\xe9.exe", "OLD/caf%E9.exe"},
        {"UTF-8",
         "OLD/Gr\xc3\xbc\xc3\x9f"
         "e.ini",
         "Gr\xc3\xbc\xc3\x9f"
         "e.ini",
         "OLD/Gr%C3%BC%C3%9Fe.ini"},
        {"a folder with a blank", "MY DIR/A.DLL", "A.DLL", "MY%20DIR/A.DLL"},
    };
    for (const auto& c : cases) {
        // The description of the case doubles as the file's content, so reading it back from the
        // trash shows that the right file arrived under the name.
        const QByteArray file = fileC(c.relative, c.what);
        const TrashMove m = move(file);
        ASSERT_EQ(m.outcome, TrashMove::Moved) << c.what << " errno " << m.error;
        EXPECT_EQ(m.trashDirectory, homeTrash()) << c.what;
        EXPECT_EQ(m.trashedName, QByteArray(c.name)) << c.what;
        EXPECT_FALSE(entryExists(file)) << c.what;
        EXPECT_EQ(readAll(homeTrash() + "/files/" + c.name), QByteArray(c.what)) << c.what;
        EXPECT_EQ(readAll(homeTrash() + "/info/" + c.name + ".trashinfo"),
                  infoFor(driveC + '/' + c.pathValue))
            << c.what;
    }
    // Names that are no UTF-8 would keep the temporary folder from being removed.
    ::unlink((homeTrash() + "/files/caf\xe9.exe").constData());
    ::unlink((homeTrash() + "/info/caf\xe9.exe.trashinfo").constData());
    // A first trash is made for this user alone.
    for (const QByteArray& folder : {homeTrash(), homeTrash() + "/files", homeTrash() + "/info"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.constData();
}

TEST_F(DesktopTrash, AMissingDataFolderIsMadeForTheHomeTrash) {
    const QByteArray deeper = dataHome() + "/not/yet";
    // Two levels are missing here, not and yet, so both have to be made on the way to Trash.
    places.dataHome = deeper;
    const QByteArray file = fileC("OLD/A.DLL");
    const TrashMove m = move(file);
    ASSERT_EQ(m.outcome, TrashMove::Moved) << m.error;
    EXPECT_EQ(m.trashDirectory, deeper + "/Trash");
    EXPECT_TRUE(entryExists(deeper + "/Trash/files/A.DLL"));
    EXPECT_EQ(modeOf(deeper), 0700u);
}

TEST_F(DesktopTrash, NamesThatCollideAreCountedOn) {
    // One name from three folders; a .trashinfo left without its file (a move that was
    // cut off) and a file left without its .trashinfo are passed over, and both stay.
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(homeTrash() + "/info")));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(homeTrash() + "/files")));
    const QByteArray orphanInfo = homeTrash() + "/info/SAME.DLL.2.trashinfo";
    const QByteArray orphanFile = homeTrash() + "/files/SAME.DLL.4";
    ASSERT_TRUE(fixture::writeFile(orphanInfo.toStdString(), fixture::Bytes().text("orphan info")));
    ASSERT_TRUE(fixture::writeFile(orphanFile.toStdString(), fixture::Bytes().text("orphan file")));
    const QByteArray driveC = realPath(prefix.driveC());
    const struct {
        QByteArray folder;
        // Worked through: A finds the name free. B finds SAME.DLL taken and number 2 blocked by
        // the orphan .trashinfo, so it gets 3. C finds 3 taken by B and number 4 blocked by the
        // orphan file, so it gets 5. D then gets 6. Counting starts at 2, and a number is free
        // only when neither info/ nor files/ holds it.
        const char* trashedAs;
    } cases[] = {{"A", "SAME.DLL"}, {"B", "SAME.DLL.3"}, {"C", "SAME.DLL.5"}, {"D", "SAME.DLL.6"}};
    for (const auto& c : cases) {
        const QByteArray file = fileC(c.folder + "/SAME.DLL", c.folder.toStdString());
        const TrashMove m = move(file);
        ASSERT_EQ(m.outcome, TrashMove::Moved) << c.folder.constData();
        EXPECT_EQ(m.trashedName, QByteArray(c.trashedAs));
        EXPECT_EQ(readAll(homeTrash() + "/files/" + c.trashedAs), c.folder);
        EXPECT_EQ(readAll(homeTrash() + "/info/" + c.trashedAs + ".trashinfo"),
                  infoFor(driveC + '/' + c.folder + "/SAME.DLL"));
    }
    EXPECT_EQ(readAll(orphanInfo), QByteArray("orphan info"));
    EXPECT_EQ(readAll(orphanFile), QByteArray("orphan file"));
    // Number 4 had no .trashinfo, only a file in the way. A .trashinfo written while that number
    // was being tried must be gone again, or the orphan file would appear to come from folder C.
    EXPECT_FALSE(entryExists(homeTrash() + "/info/SAME.DLL.4.trashinfo"));
}

TEST_F(DesktopTrash, ALongNameIsCutForItsTrashInfo) {
    // The name has 254 bytes and is valid by itself, but .trashinfo adds 10 and makes 264, more
    // than the 255 of NAME_MAX. The trashed name may therefore have 245 bytes at most.
    const QByteArray longName = QByteArray(250, 'n') + ".DLL";
    const TrashMove m = move(fileC("OLD/" + longName));
    ASSERT_EQ(m.outcome, TrashMove::Moved) << m.error;
    // sizeof counts the closing zero of the literal, hence the 1 taken off. The shortened name has
    // to fit together with the suffix, since both entries share it.
    EXPECT_LE(m.trashedName.size() + qsizetype(sizeof ".trashinfo" - 1), qsizetype(NAME_MAX));
    EXPECT_TRUE(longName.startsWith(m.trashedName));
    // Path= still names the file as it was.
    EXPECT_TRUE(
        readAll(homeTrash() + "/info/" + m.trashedName + ".trashinfo").contains("/OLD/" + longName + '\n'));
}

TEST_F(DesktopTrash, WhatIsNoLongerTheListedFileIsNotMoved) {
    const struct {
        const char* what;
        // These are plain function pointers, so the lambdas capture nothing and get the file's
        // path as an argument. An ASSERT in one of them leaves that lambda only; the loop goes on
        // to the move and its checks.
        void (*change)(const QByteArray& file);
        TrashMove::Outcome outcome;
        int error;
    } cases[] = {
        {"rewritten",
         [](const QByteArray& f) {
             // The same file gets 6 bytes in place of the 4 that fileC wrote, so its size differs
             // from the listed one.
             ASSERT_TRUE(fixture::writeFile(f.toStdString(), fixture::Bytes().text("longer")));
         },
         TrashMove::Changed, 0},
        {"another file put in its place",
         [](const QByteArray& f) {
             // The new file has the same 4 bytes of content and is renamed over the old one.
             // Neither path, size nor content gives it away; the identity has to tell that it is a
             // different file.
             ASSERT_TRUE(fixture::writeFile((f + ".new").toStdString(), fixture::Bytes().text("data")));
             ASSERT_EQ(::rename((f + ".new").constData(), f.constData()), 0);
         },
         TrashMove::Changed, 0},
        {"gone", [](const QByteArray& f) { ASSERT_EQ(::unlink(f.constData()), 0); }, TrashMove::Failed,
         ENOENT},
        {"a folder now",
         [](const QByteArray& f) {
             ASSERT_EQ(::unlink(f.constData()), 0);
             ASSERT_EQ(::mkdir(f.constData(), 0755), 0);
         },
         TrashMove::Failed, EISDIR},
    };
    for (const auto& c : cases) {
        const QByteArray file = fileC("OLD/VICTIM.DLL");
        // Taken before the change, as a list would have done when the file was collected. Reading
        // it after the change would make each altered file look unchanged.
        const FileIdentity listed = hostFileIdentity(file);
        c.change(file);
        const TrashMove m = move(file, listed);
        EXPECT_EQ(m.outcome, c.outcome) << c.what;
        EXPECT_EQ(m.error, c.error) << c.what;
        if (c.outcome == TrashMove::Changed) {
            // A refused move reports the identity of what lies there now, so that a caller can ask
            // again and repeat the move with this one.
            EXPECT_TRUE(m.found.sameFileAs(hostFileIdentity(file))) << c.what;
            EXPECT_TRUE(entryExists(file)) << c.what;
        }
        // A .trashinfo that was written before the refusal has to be taken back; an entry left in
        // info/ would describe a file the trash does not hold.
        EXPECT_EQ(namesIn(homeTrash() + "/files"), QByteArray()) << c.what;
        EXPECT_EQ(namesIn(homeTrash() + "/info"), QByteArray()) << c.what;
        ::rmdir(file.constData());
        ::unlink(file.constData());
    }
}

TEST_F(DesktopTrash, NoLinkOnTheWayIsFollowedAndALinkGoesItself) {
    // The folder is swapped for a link to another folder that holds a file of the same
    // name: that file is not the one listed and stays where it is.
    QTemporaryDir outside;
    const QByteArray outsideFile = QFile::encodeName(outside.path()) + "/VICTIM.DLL";
    ASSERT_TRUE(fixture::writeFile(outsideFile.toStdString(), fixture::Bytes().text("data")));
    const QByteArray file = fileC("SWAP/VICTIM.DLL");
    const FileIdentity listed = hostFileIdentity(file);
    const QByteArray swap = QFile::encodeName(prefix.driveC()) + "/SWAP";
    // The listed file lives on under SWAP.old, so it still exists with the same identity. What
    // changed is only the way to it.
    ASSERT_EQ(::rename(swap.constData(), (swap + ".old").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), swap.constData()), 0);
    const TrashMove m = move(file, listed);
    EXPECT_EQ(m.outcome, TrashMove::Failed);
    // A link in place of a folder is treated like a path that no longer leads to the file, so the
    // error is the same as for a file that is gone.
    EXPECT_EQ(m.error, ENOENT);
    EXPECT_TRUE(entryExists(outsideFile));
    EXPECT_TRUE(entryExists(swap + ".old/VICTIM.DLL"));
    EXPECT_EQ(namesIn(homeTrash() + "/info"), QByteArray());

    // A listed link is moved itself; what it points to stays.
    const QByteArray target = fileC("LINKS/TARGET.DLL");
    const QByteArray link = QFile::encodeName(prefix.driveC()) + "/LINKS/LINK.DLL";
    ASSERT_EQ(::symlink("TARGET.DLL", link.constData()), 0);
    const TrashMove l = move(link);
    ASSERT_EQ(l.outcome, TrashMove::Moved) << l.error;
    EXPECT_TRUE(entryExists(target));
    char buf[64] = {};
    // TARGET.DLL has 10 bytes. readlink writes no closing zero; the buffer filled with zeros and
    // the byte held back provide it for the string comparison that follows.
    EXPECT_EQ(::readlink((homeTrash() + "/files/LINK.DLL").constData(), buf, sizeof buf - 1), 10);
    EXPECT_STREQ(buf, "TARGET.DLL");
}

TEST_F(DesktopTrash, AHomeTrashThatCannotBeUsedKeepsTheFile) {
    const struct {
        const char* what;
        void (*spoil)(const QByteArray& trash);
        TrashProblem problem;
    } cases[] = {
        {"Trash is a file",
         [](const QByteArray& t) {
             ASSERT_TRUE(fixture::writeFile(t.toStdString(), fixture::Bytes().text("x")));
         },
         TrashProblem::UnsafeTrash},
        {"info is a link",
         [](const QByteArray& t) {
             ASSERT_EQ(::mkdir(t.constData(), 0700), 0);
             // The target is an existing folder, so this case is refused because info is a link
             // and not because the target is missing.
             ASSERT_EQ(::symlink("/tmp", (t + "/info").constData()), 0);
         },
         TrashProblem::UnsafeTrash},
        {"files is a file",
         [](const QByteArray& t) {
             ASSERT_EQ(::mkdir(t.constData(), 0700), 0);
             ASSERT_TRUE(fixture::writeFile((t + "/files").toStdString(), fixture::Bytes().text("x")));
         },
         TrashProblem::UnsafeTrash},
    };
    for (const auto& c : cases) {
        // Clears what the case before left. The recursive removal takes a folder and, inside it,
        // the info link without its target; the unlink after it takes Trash when it was a plain
        // file.
        QDir(QFile::decodeName(homeTrash())).removeRecursively();
        ::unlink(homeTrash().constData());
        c.spoil(homeTrash());
        const QByteArray file = fileC("OLD/KEPT.DLL");
        const TrashMove m = move(file);
        EXPECT_EQ(m.outcome, TrashMove::Failed) << c.what;
        EXPECT_EQ(m.problem, c.problem) << c.what;
        EXPECT_EQ(m.trashDirectory, homeTrash()) << c.what;
        EXPECT_TRUE(entryExists(file)) << c.what;
    }
    // A data folder that is a file, or that cannot be made: its trash cannot be made.
    const QByteArray file = fileC("OLD/KEPT.DLL");
    ASSERT_TRUE(fixture::writeFile((dataHome() + "/plain").toStdString(), fixture::Bytes().text("x")));
    for (const QByteArray& home : {dataHome() + "/plain", dataHome() + "/plain/below"}) {
        places.dataHome = home;
        const TrashMove m = move(file);
        EXPECT_EQ(m.outcome, TrashMove::Failed) << home.constData();
        // The first path exists but is a file, so it is refused as a place for a trash. The second
        // would need a folder made below that file, which the system does not allow, so there the
        // making fails.
        EXPECT_EQ(m.problem,
                  home.endsWith("plain") ? TrashProblem::UnsafeTrash : TrashProblem::CannotMakeTrash)
            << home.constData();
        EXPECT_EQ(m.trashDirectory, home + "/Trash");
        EXPECT_TRUE(entryExists(file));
    }
}

TEST_F(DesktopTrash, TheTrashBoxOptionsMoveInsteadOfDeleting) {
    TrashSeam seam;
    seam.places = places;
    prefix.writeC("TRASH/ONE.DLL", QByteArray("1"));
    prefix.writeC("TRASH/TWO.DLL", QByteArray("2"));
    // A folder under a listed name cannot be moved as a file. It provides the failure in the
    // middle of the list, and TWO.DLL after it shows that the run goes on.
    ASSERT_TRUE(QDir().mkpath(prefix.driveC() + "/TRASH/FOLDER.DLL"));
    TrashList list;
    list.add("C:\\TRASH\\ONE.DLL");
    list.add("C:\\TRASH\\FOLDER.DLL");
    list.add("C:\\TRASH\\TWO.DLL");
    // TWO.DLL changes after it was collected: the question comes, Yes moves what is there.
    prefix.writeC("TRASH/TWO.DLL", QByteArray("22"));
    QStringList asked;
    // Expected course: ONE.DLL is unchanged and moves without a question, FOLDER.DLL fails with
    // EISDIR, and TWO.DLL differs from the listed file, so the callback is asked and its true lets
    // the move go ahead with the new content.
    const std::vector<DeletionFailure> failures = performTrashOption(
        list, 3,
        [&](const QString& path) {
            asked << path;
            return true;
        },
        DeleteTo::DesktopTrash);
    EXPECT_EQ(asked, QStringList{"C:\\TRASH\\TWO.DLL"});
    // What was moved leaves the list; what failed stays marked for another try.
    EXPECT_EQ(list.paths(), QStringList{"C:\\TRASH\\FOLDER.DLL"});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, EISDIR);
    EXPECT_EQ(namesIn(homeTrash() + "/files"), QByteArray("ONE.DLL TWO.DLL"));
    EXPECT_EQ(readAll(homeTrash() + "/files/TWO.DLL"), QByteArray("22"));
}

TEST(TrashReports, SayWhyTheTrashDidNotTakeAFile) {
    const struct {
        bool german;
        TrashProblem problem;
        // The error shows in the sentence only for CannotMakeTrash and None. For UnsafeTrash and
        // OtherFileSystem the problem alone picks the text, and EPERM or EXDEV is not spelled out.
        int error;
        const char16_t* reason;
    } cases[] = {
        {false, TrashProblem::UnsafeTrash, EPERM,
         u"The trash /mnt/.Trash-1000 is not used: it is a link, not a folder, or belongs to another user."},
        {true, TrashProblem::UnsafeTrash, EPERM,
         u"Der Papierkorb /mnt/.Trash-1000 wird nicht benutzt: Er ist ein Verweis, kein Ordner oder gehört "
         u"einem "
         u"anderen Benutzer."},
        {false, TrashProblem::CannotMakeTrash, EROFS,
         u"The trash /mnt/.Trash-1000 cannot be made or opened: The medium is read-only."},
        {true, TrashProblem::CannotMakeTrash, EACCES,
         u"Der Papierkorb /mnt/.Trash-1000 lässt sich nicht anlegen oder öffnen: Der Zugriff wurde "
         u"verweigert (keine "
         u"Berechtigung)."},
        {false, TrashProblem::OtherFileSystem, EXDEV,
         u"No trash on the file's own file system takes it; it is not copied to another file system."},
        {true, TrashProblem::OtherFileSystem, EXDEV,
         u"Kein Papierkorb auf dem Dateisystem der Datei nimmt sie auf; sie wird nicht auf ein anderes "
         u"Dateisystem "
         u"kopiert."},
        {false, TrashProblem::None, ENOENT, u"The file no longer exists."},
    };
    for (const auto& c : cases) {
        setGermanLanguage(c.german);
        const DeletionFailure failure{"C:\\OLD\\A.DLL", c.error, c.problem, "/mnt/.Trash-1000"};
        EXPECT_EQ(failureReason(failure), QString::fromUtf16(c.reason));
        const BoxText box = failureReport({failure}, true, DeleteTo::DesktopTrash);
        // The whole text is compared: a heading, a blank line, the path with its reason on the
        // next line, a blank line and the closing sentence. The reason must therefore read the
        // same here as from failureReason.
        EXPECT_EQ(box.text,
                  (c.german ? QStringLiteral("Diese Datei wurde nicht in den Papierkorb verschoben:")
                            : QStringLiteral("This file was not moved to the trash:")) +
                      "\n\nC:\\OLD\\A.DLL\n" + QString::fromUtf16(c.reason) + "\n\n" +
                      (c.german ? QStringLiteral("Sie bleibt im Abfalleimer vorgemerkt.")
                                : QStringLiteral("It stays marked in the trash box.")));
    }
    // The language is shared by the whole process. The checks below expect English words, and so
    // do tests that run later.
    setGermanLanguage(false);
    EXPECT_TRUE(failureReport({{"A", ENOENT}, {"B", ENOENT}}, false, DeleteTo::DesktopTrash)
                    .text.startsWith("These files were not moved to the trash:\n\n"));
    // Without the setting the report is the deletion's.
    EXPECT_TRUE(failureReport({{"A", ENOENT}}, false).text.startsWith("This file was not deleted:\n\n"));
    EXPECT_TRUE(deleteOptionToolTip(DeleteTo::Removal).isEmpty());
    EXPECT_TRUE(deleteOptionToolTip(DeleteTo::DesktopTrash).contains("restored"));
}

// The trash at the top of a mount, on a file system other than the home trash's.
class TopTrash : public DesktopTrash {
  protected:
    QTemporaryDir mountPoint;

    // Runs check with top, the top folder of a file system of its own, and drive D:
    // mapped to top/drive: in a child with a tmpfs of its own where the system lets a
    // test mount one, else on /dev/shm when that is another file system than the
    // temporary folder: a check makes nothing at the top but .Trash* entries, and those
    // it made are removed again.
    void onOtherFileSystem(const std::function<void(const QByteArray& top)>& check) {
        // The two ways differ for the caller. In the child, what check does to the fixture's
        // members is gone when it ends; on /dev/shm it runs in this process and such changes last,
        // so a test that alters places has to restore them itself.
        const QByteArray point = QFile::encodeName(mountPoint.path());
        const int code = fixture::onOwnFileSystem(point, [&] {
            EXPECT_EQ(::mkdir((point + "/drive").constData(), 0755), 0);
            prefix.mapDrive('D', mountPoint.path() + "/drive");
            check(point);
            // Failures recorded in the child do not reach this process's test result. They are
            // turned into the exit code, which is compared with 0 below.
            return !::testing::Test::HasFailure();
        });
        // Any other code means that the check did run, so it must not be run a second time on
        // /dev/shm.
        if (code != fixture::kNoOwnFileSystem) {
            EXPECT_EQ(code, 0) << "the checks on a file system of its own failed (see above)";
            return;
        }
        struct stat shm {
        }, tmp{};
        // The device numbers decide. On the same device as the temporary folder the home trash
        // would take the files, and nothing would be learned about the trash at the top.
        // GTEST_SKIP returns from this function only.
        if (::stat("/dev/shm", &shm) != 0 || ::stat(point.constData(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
            GTEST_SKIP() << "no second file system: a tmpfs cannot be mounted here and /dev/shm is on the "
                            "temporary folder's device";
        // The names present beforehand are remembered so that the cleanup leaves other users'
        // trashes alone. A .Trash or this user's own .Trash- folder would alter the outcome of the
        // checks, so either one skips the test.
        const std::set<QByteArray> before = trashesIn("/dev/shm");
        for (const QByteArray& t : before)
            if (t == ".Trash" || t == ".Trash-" + QByteArray::number(places.uid))
                GTEST_SKIP() << "/dev/shm holds a trash already (" << t.constData() << "); it is left alone";
        QTemporaryDir drive(QStringLiteral("/dev/shm/drive-XXXXXX"));
        prefix.mapDrive('D', drive.path());
        // The check's files lie in drive D:, which here is not top/drive.
        check("/dev/shm");
        for (const QByteArray& t : trashesIn("/dev/shm")) {
            if (before.count(t)) continue;
            // unlink comes first because it removes a file or a link without following it. It
            // fails for a folder, and only then is the entry removed with its contents.
            const QByteArray made = "/dev/shm/" + t;
            if (::unlink(made.constData()) != 0) QDir(QFile::decodeName(made)).removeRecursively();
        }
    }
    // Goes by the start of the name, so helpers such as .Trash-elsewhere and .Trash-sticky are
    // found and cleaned up as well. A new helper entry at the top needs the same beginning.
    static std::set<QByteArray> trashesIn(const QByteArray& folder) {
        std::set<QByteArray> out;
        for (const QString& n :
             QDir(QFile::decodeName(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
            if (n.startsWith(".Trash")) out.insert(QFile::encodeName(n));
        return out;
    }
    // A file of drive D: by its path below the drive; returns its host bytes.
    static QByteArray fileD(const QString& relative) {
        // The path takes the route of a DOS path: SUB DIR/OLD.DLL becomes D:\SUB DIR\OLD.DLL and
        // is looked up in the current drive mapping. Drive D: has to be mapped before this is
        // called. The copy is there because replace changes the string in place.
        const std::optional<QString> host = hostPathOf("D:\\" + QString(relative).replace('/', '\\'));
        EXPECT_TRUE(host.has_value());
        const QByteArray bytes = QFile::encodeName(host.value_or(QString()));
        EXPECT_TRUE(fixture::writeFile(bytes.toStdString(), fixture::Bytes().text("on D")));
        return bytes;
    }
};

TEST_F(TopTrash, TheTrashOfAMountLiesAtItsTop) {
    const QByteArray uid = QByteArray::number(places.uid);
    const struct {
        const char* what;
        void (*prepare)(const QByteArray& top, const QByteArray& uid);
        // The user's number is appended to this, so for user 1000 the value .Trash- gives
        // .Trash-1000 beside a shared trash, and .Trash/ gives the folder 1000 inside it.
        const char* trash; // below top
    } cases[] = {
        {"no shared trash", [](const QByteArray&, const QByteArray&) {}, ".Trash-"},
        {"a sticky shared trash",
         [](const QByteArray& top, const QByteArray&) {
             ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0);
             // The mode given to mkdir is reduced by the umask, so the sticky bit and write access
             // for everyone are set by a separate chmod.
             ASSERT_EQ(::chmod((top + "/.Trash").constData(), 01777), 0);
         },
         ".Trash/"},
        {"a shared trash without the sticky bit",
         [](const QByteArray& top, const QByteArray&) {
             ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0);
             ASSERT_EQ(::chmod((top + "/.Trash").constData(), 0777), 0);
         },
         ".Trash-"},
        {"a link to a sticky folder as the shared trash",
         [](const QByteArray& top, const QByteArray&) {
             // The target would pass as a shared trash by its mode. What rules it out is that
             // .Trash is a link.
             ASSERT_EQ(::mkdir((top + "/.Trash-sticky").constData(), 0777), 0);
             ASSERT_EQ(::chmod((top + "/.Trash-sticky").constData(), 01777), 0);
             ASSERT_EQ(::symlink(".Trash-sticky", (top + "/.Trash").constData()), 0);
         },
         ".Trash-"},
        {"a link as the user's folder in the shared trash",
         [](const QByteArray& top, const QByteArray& uid) {
             ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0);
             ASSERT_EQ(::chmod((top + "/.Trash").constData(), 01777), 0);
             ASSERT_EQ(::mkdir((top + "/.Trash-elsewhere").constData(), 0700), 0);
             // The target is relative to the folder holding the link, so from .Trash/ it leads to
             // .Trash-elsewhere at the top. An unusable folder in the shared trash makes the move
             // go on to .Trash- with the user's number.
             ASSERT_EQ(::symlink("../.Trash-elsewhere", (top + "/.Trash/" + uid).constData()), 0);
         },
         ".Trash-"},
    };
    for (const auto& c : cases) {
        onOtherFileSystem([&](const QByteArray& top) {
            c.prepare(top, uid);
            const QByteArray file = fileD("SUB DIR/OLD.DLL");
            const TrashMove m = move(file);
            ASSERT_EQ(m.outcome, TrashMove::Moved) << c.what << " errno " << m.error;
            const QByteArray trash = top + '/' + c.trash + uid;
            EXPECT_EQ(m.trashDirectory, trash) << c.what;
            EXPECT_FALSE(entryExists(file)) << c.what;
            EXPECT_EQ(readAll(trash + "/files/OLD.DLL"), QByteArray("on D")) << c.what;
            // Path= is relative to the top of the mount.
            const QByteArray below = realPath(QFile::decodeName(hostFolderOf(file))).mid(top.size() + 1);
            // For a file at top/drive/SUB DIR/OLD.DLL the part below the top is drive/SUB DIR, and
            // the line reads Path=drive/SUB%20DIR/OLD.DLL. The folder is resolved instead of the
            // file, since the file has already left it.
            EXPECT_EQ(readAll(trash + "/info/OLD.DLL.trashinfo"),
                      infoFor(trashInfoPathValue(below) + "/OLD.DLL"))
                << c.what;
            EXPECT_EQ(modeOf(trash), 0700u) << c.what;
            EXPECT_FALSE(entryExists(dataHome() + "/Trash/files/OLD.DLL")) << c.what;
            // Nothing may have been written through the link that one of the cases puts in the
            // shared trash.
            EXPECT_FALSE(entryExists(top + "/.Trash-elsewhere/files")) << c.what;
        });
    }
}

TEST_F(TopTrash, AUsersTrashOfAMountThatIsNotTheirsIsRefused) {
    const struct {
        const char* what;
        void (*prepare)(const QByteArray& trash);
        bool otherUser; // the trash is named for another user than the one who made it
    } cases[] = {
        {"a link to a folder of ours",
         [](const QByteArray& t) {
             ASSERT_EQ(::mkdir((t + ".real").constData(), 0700), 0);
             ASSERT_EQ(::symlink((t + ".real").constData(), t.constData()), 0);
         },
         false},
        {"a file",
         [](const QByteArray& t) { ASSERT_TRUE(fixture::writeFile(t.toStdString(), fixture::Bytes())); },
         false},
        {"another user's folder", [](const QByteArray& t) { ASSERT_EQ(::mkdir(t.constData(), 0700), 0); },
         true},
    };
    for (const auto& c : cases) {
        onOtherFileSystem([&](const QByteArray& top) {
            // The other user's number is one that made nothing here.
            if (c.otherUser) places.uid = ::getuid() + 4242;
            // Built after uid may have been changed. The folder then carries a foreign number but
            // belongs to the user running the test, so its owner does not match, which needs no
            // second account.
            const QByteArray trash = top + "/.Trash-" + QByteArray::number(places.uid);
            c.prepare(trash);
            const QByteArray file = fileD("OLD.DLL");
            const TrashMove m = move(file);
            // The refusal is final: the move does not fall back to another trash, and the caller
            // learns which folder stood in the way.
            EXPECT_EQ(m.outcome, TrashMove::Failed) << c.what;
            EXPECT_EQ(m.problem, TrashProblem::UnsafeTrash) << c.what;
            EXPECT_EQ(m.trashDirectory, trash) << c.what;
            EXPECT_TRUE(entryExists(file)) << c.what;
            // The folder behind the link is one the user could write to, so a move that followed
            // the link would have left a files folder here.
            EXPECT_FALSE(entryExists(trash + ".real/files")) << c.what;
            EXPECT_FALSE(entryExists(trash + "/files")) << c.what;
        });
        // When the check ran in this process the foreign number is still set, and the next case
        // would look for the wrong trash.
        places.uid = ::getuid();
    }
}

TEST_F(TopTrash, AHomeTrashOnTheSameFileSystemIsTakenFirst) {
    onOtherFileSystem([&](const QByteArray& top) {
        const QByteArray file = fileD("OLD.DLL");
        // Puts the data folder beside the file on drive D:, so both are on one file system. None
        // of its folders exist yet; the move has to make them.
        places.dataHome = hostFolderOf(file) + "/home/.local/share";
        const TrashMove m = move(file);
        ASSERT_EQ(m.outcome, TrashMove::Moved) << m.error;
        // The file is gone from its folder by now, so the expected path below resolves the folder
        // alone and adds the name afterwards.
        EXPECT_EQ(m.trashDirectory, places.dataHome + "/Trash");
        // The home trash records the whole path.
        EXPECT_EQ(
            readAll(places.dataHome + "/Trash/info/OLD.DLL.trashinfo"),
            infoFor(trashInfoPathValue(realPath(QFile::decodeName(file).section('/', 0, -2)) + "/OLD.DLL")));
        EXPECT_FALSE(entryExists(top + "/.Trash-" + QByteArray::number(places.uid)));
        EXPECT_FALSE(entryExists(file));
    });
}

TEST_F(TopTrash, ABindMountOfTheHomesFileSystemTakesTheTrashAtItsTop) {
    // The home trash lies on the same file system, but no rename crosses into it from a
    // second mount of that file system; the trash at the top of the bind mount takes the
    // file, and the home trash keeps no .trashinfo of it.
    onOtherFileSystem([&](const QByteArray& top) {
        if (top == "/dev/shm") GTEST_SKIP() << "a bind mount needs a mount namespace of the test's own";
        // The order of the three matters, because bound lies inside home. source and bound become
        // two views of one folder on the same file system.
        const QByteArray home = top + "/home", source = top + "/source", bound = top + "/home/bound";
        for (const QByteArray& folder : {home, source, bound})
            ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        // Both sides keep the same device number, so comparing devices cannot tell them apart.
        // rename still fails with EXDEV between two mounts, and only trying it shows that.
        ASSERT_EQ(::mount(source.constData(), bound.constData(), nullptr, MS_BIND, nullptr), 0);
        places.dataHome = home + "/.local/share";
        // Replaces the mapping to top/drive that was set up before the check, so that the file is
        // reached through the bind mount.
        prefix.mapDrive('D', QFile::decodeName(bound));
        const QByteArray file = fileD("OLD.DLL");
        const TrashMove m = move(file);
        ASSERT_EQ(m.outcome, TrashMove::Moved) << m.error;
        const QByteArray trash = bound + "/.Trash-" + QByteArray::number(places.uid);
        EXPECT_EQ(m.trashDirectory, trash);
        EXPECT_EQ(readAll(trash + "/files/OLD.DLL"), QByteArray("on D"));
        // The file lies directly at the top of the bind mount, so its relative path is the bare
        // name.
        EXPECT_EQ(readAll(trash + "/info/OLD.DLL.trashinfo"), infoFor("OLD.DLL"));
        EXPECT_EQ(namesIn(places.dataHome + "/Trash/info"), QByteArray());
        EXPECT_FALSE(entryExists(file));
    });
}

} // namespace
