// File services through DOS paths: wildcard matching, pattern listings, the shared
// opener and its reuse scope, attributes kept in user.DOSATTRIB, temporary files.
#include "platform/Files.h"
#include "platform/Drives.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

void touch(const QString& path, const QByteArray& bytes = QByteArray()) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

TEST(DosPatterns, MatchLikeDos) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"USER.EXE", "*.EXE", true},
        {"user.exe", "*.EXE", true}, // case does not matter
        {"USER.EXE", "*.exe", true},
        {"USER.EXE", "*.DLL", false},
        {"README", "*.*", true}, // "*.*" takes names without a dot too
        {"README", "*", true},
        {".profile", "*.*", true},
        {"A.B.C", "*.C", true},
        {"A.B.C", "*.B", false},
        {"README", "README.*", true}, // no extension at all
        {"README.TXT", "README.*", true},
        {"READMEX", "README.*", false},
        {"A1.TXT", "A?.TXT", true},
        {"A.TXT", "A?.TXT", false}, // "?" is one character, never none
        {"AB1.TXT", "A?.TXT", false},
        {"GDI.EXE", "G*I.*", true},
        {"GDI.EXE", "*DI*", true},
        {"GDI.EXE", "G*X", false},
        {"ÄRGER.TXT", "ä*.txt", true},
        {"", "*", true},
        {"X", "", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " ~ " + k.pattern);
        EXPECT_EQ(matchesDosPattern(QString::fromUtf8(k.name), QString::fromUtf8(k.pattern)), k.matches);
    }
}

TEST(DosPatterns, ManyStarsAgainstLongNameFinish) {
    // A naive backtracking matcher needs exponential time here and never returns.
    const QString name = QString(3000, 'a');
    EXPECT_FALSE(matchesDosPattern(name, "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(matchesDosPattern(name + "b", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(DosPatterns, SplitAtSemicolonsWithoutBlanks) {
    EXPECT_EQ(splitPatterns(" *.EXE ;*.DLL;; ; *.FON"), QStringList({"*.EXE", "*.DLL", "*.FON"}));
    EXPECT_EQ(splitPatterns("*.*"), QStringList({"*.*"}));
    EXPECT_TRUE(splitPatterns(" ; ").isEmpty());
}

struct FilesTest : ::testing::Test {
    fixture::TestPrefix prefix;
};

TEST_F(FilesTest, ListingKeepsFilesOnlyUniqueAndSortedWithoutRegardToCase) {
    const QString dir = prefix.driveC() + "/List";
    for (const char* n : {"b.dll", "a.dll", "A.DLL", "C.Exe", "readme", "Z.DLL.TXT"})
        touch(dir + '/' + n);
    QDir().mkpath(dir + "/sub.dll");
    QFile::link(dir + "/b.dll", dir + "/link.dll");
    QFile::link(dir + "/missing", dir + "/dead.dll");
    QFile::link(dir + "/sub.dll", dir + "/dirlink.dll");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.dll").constData(), 0600), 0);

    const struct {
        const char* directory;
        const char* patterns;
        QStringList names;
    } cases[] = {
        {"C:\\LIST", "*.DLL", {"A.DLL", "a.dll", "b.dll", "link.dll", "pipe.dll"}},
        // Overlapping patterns still give each name once.
        {"c:\\list\\", " *.dll ; A*.* ;*.EXE", {"A.DLL", "a.dll", "b.dll", "C.Exe", "link.dll", "pipe.dll"}},
        {"C:\\LIST",
         "*.*",
         {"A.DLL", "a.dll", "b.dll", "C.Exe", "link.dll", "pipe.dll", "readme", "Z.DLL.TXT"}},
        {"C:\\LIST", "*.TXT", {"Z.DLL.TXT"}},
        {"C:\\LIST", "*.FON", {}},
        {"C:\\LIST", "", {}},
        {"C:\\NOWHERE", "*.*", {}},
        {"Q:\\", "*.*", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.directory) + " " + k.patterns);
        EXPECT_EQ(listMatchingFiles(k.directory, k.patterns), k.names);
    }
    EXPECT_EQ(listMatchingFiles(dir, "*.dll"), cases[0].names); // a host path works the same
}

TEST_F(FilesTest, ListingSortsAsTheCaseFoldingCompareDoes) {
    // ASCII names are compared by a quicker way than the others: the order must stay the
    // one of the full case-insensitive compare, also where a name has letters beyond ASCII
    // that fold to ASCII ones (the Kelvin sign folds to k, the long s to s), or where
    // punctuation lies between the capitals and the small letters.
    const QString dir = prefix.driveC() + "/Order";
    const QStringList names{
        QStringLiteral("_x.dll"),       QStringLiteral("[x.dll"),     QStringLiteral("ax.dll"),
        QStringLiteral("AX.DLL2"),      QStringLiteral("a"),          QStringLiteral("A_"),
        QStringLiteral("Ab"),           QStringLiteral("aB0"),        QStringLiteral("kilo"),
        QString::fromUtf8("\u212Aila"), QString::fromUtf8("Kz"),      QString::fromUtf8("\u017Fa"),
        QStringLiteral("sb"),           QString::fromUtf8("\u00E4x"), QStringLiteral("zz"),
        QStringLiteral("Z~"),           QStringLiteral("z{"),         QStringLiteral("0"),
    };
    for (const QString& n : names)
        touch(dir + '/' + n);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(listMatchingFiles("C:\\ORDER", "*"), expected);
}

TEST_F(FilesTest, OpenerReadsRegularFilesOnlyAndNeverBlocks) {
    const QString dir = prefix.driveC() + "/Open";
    touch(dir + "/Data.BIN", QByteArray("MZ\x90\x00", 4));
    QDir().mkpath(dir + "/folder");
    QFile::link(dir + "/missing", dir + "/dead.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.bin").constData(), 0600), 0);

    const ByteReader r = openFileReader("C:\\OPEN\\DATA.BIN");
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.size(), 4u);
    EXPECT_EQ(r.u16le(0), 0x5A4Du);
    EXPECT_TRUE(openFileReader(dir + "/Data.BIN").valid());
    // A FIFO with no writer would hang a plain open.
    for (const char* path : {"C:\\OPEN\\PIPE.BIN", "C:\\OPEN\\FOLDER", "C:\\OPEN\\DEAD.BIN", "C:\\OPEN\\NONE",
                             "Q:\\DATA.BIN", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(openFileReader(path).valid());
    }
}

TEST_F(FilesTest, ReuseScopeSharesOneOpenUntilItEnds) {
    const QString path = prefix.driveC() + "/same.bin";
    touch(path, "old");
    {
        FileReuseScope scope;
        const ByteReader first = openFileReader("C:\\SAME.BIN");
        ASSERT_TRUE(first.valid());
        // The file is replaced meanwhile; the scope still hands out what it opened.
        touch(prefix.driveC() + "/new.bin", "newer");
        ASSERT_TRUE(QFile::rename(prefix.driveC() + "/new.bin", path) ||
                    (QFile::remove(path) && QFile::rename(prefix.driveC() + "/new.bin", path)));
        EXPECT_EQ(openFileReader("C:\\SAME.BIN").file(), first.file());
        EXPECT_EQ(openFileReader(path).file(), first.file()); // same file by its host path
        EXPECT_FALSE(openFileReader("C:\\OTHER.BIN").valid());
        EXPECT_NE(openFileReader("C:\\WINDOWS").file(), first.file());
    }
    const ByteReader after = openFileReader("C:\\SAME.BIN");
    EXPECT_EQ(after.size(), 5u);
    // Without a scope every call opens anew.
    EXPECT_NE(openFileReader("C:\\SAME.BIN").file(), after.file());
}

TEST_F(FilesTest, StatFollowsLinksAndDosPaths) {
    const QString dir = prefix.driveC() + "/Stat";
    touch(dir + "/File.TXT", "12345");
    QFile::link(dir + "/File.TXT", dir + "/link.txt");
    QFile::link(dir + "/missing", dir + "/dead.txt");

    FileStat st = statPath("C:\\STAT\\FILE.TXT");
    EXPECT_TRUE(st.exists);
    EXPECT_TRUE(st.isRegular);
    EXPECT_FALSE(st.isDirectory);
    EXPECT_EQ(st.size, 5u);
    EXPECT_EQ(st.modifiedSecs, QFileInfo(dir + "/File.TXT").lastModified().toSecsSinceEpoch());
    EXPECT_EQ(statPath("C:\\STAT\\LINK.TXT").size, 5u);
    EXPECT_TRUE(statPath("C:\\stat").isDirectory);
    EXPECT_FALSE(statPath("C:\\STAT\\DEAD.TXT").exists);
    EXPECT_FALSE(statPath("C:\\STAT\\NONE.TXT").exists);
}

TEST_F(FilesTest, AttributesWithoutExtendedAttribute) {
    const QString c = prefix.driveC();
    touch(c + "/plain.txt");
    touch(c + "/.hidden");
    touch(c + "/locked.txt");
    QFile::setPermissions(c + "/locked.txt", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QDir().mkpath(c + "/.config");
    ::removexattr(QFile::encodeName(c + "/plain.txt").constData(), "user.DOSATTRIB");

    const struct {
        const char* path;
        unsigned attributes;
    } cases[] = {
        {"C:\\PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\.HIDDEN", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\LOCKED.TXT", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\WINDOWS", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\.CONFIG", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"C:\\NONE.TXT", INVALID_FILE_ATTRIBUTES},
        {"Q:\\X", INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(GetFileAttributes(k.path), k.attributes);
    }
    EXPECT_FALSE(SetFileAttributes("C:\\NONE.TXT", FILE_ATTRIBUTE_READONLY));
}

bool userXattrsWork(const QString& dir) {
    const QByteArray probe = QFile::encodeName(dir + "/xattr-probe");
    QFile f(QFile::decodeName(probe));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.close();
    const bool ok = ::setxattr(probe.constData(), "user.quillmar-probe", "1", 1, 0) == 0;
    QFile::remove(QFile::decodeName(probe));
    return ok;
}

QByteArray storedDosAttrib(const QString& path) {
    char buf[64];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "user.DOSATTRIB", buf, sizeof buf);
    return n < 0 ? QByteArray() : QByteArray(buf, n);
}

TEST_F(FilesTest, AttributesFromAndToTheExtendedAttribute) {
    const QString c = prefix.driveC();
    if (!userXattrsWork(c)) GTEST_SKIP() << "the temporary file system keeps no user attributes";

    const struct {
        const char* name;
        QByteArray stored;
        unsigned attributes;
    } cases[] = {
        {"samba.txt", QByteArray("0x22\0", 5), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"wine.txt", "0x6", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}, // no archive bit stored
        {".shown", "0x20", FILE_ATTRIBUTE_ARCHIVE}, // stored bits beat the leading dot
        {"upper.txt", "0X4", FILE_ATTRIBUTE_SYSTEM},
        {"garbage.txt", "zz", FILE_ATTRIBUTE_ARCHIVE}, // unreadable value: as if there were none
        {"empty.txt", "", FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = c + '/' + k.name;
        touch(path);
        ASSERT_EQ(::setxattr(QFile::encodeName(path).constData(), "user.DOSATTRIB", k.stored.constData(),
                             size_t(k.stored.size()), 0),
                  0);
        EXPECT_EQ(GetFileAttributes(path), k.attributes);
    }

    // Setting writes the hex text and the owner's write bit, and reads back the same.
    const QString path = c + "/Set.TXT";
    touch(path);
    ASSERT_TRUE(SetFileAttributes("C:\\SET.TXT", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(storedDosAttrib(path), "0x2");
    EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(GetFileAttributes("C:\\SET.TXT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    // A read-only file can be changed again.
    ASSERT_TRUE(SetFileAttributes("C:\\SET.TXT", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(storedDosAttrib(path), "0x24");
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(GetFileAttributes("C:\\SET.TXT"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);
}

TEST(TempFiles, CreatedUniqueInTmpdir) {
    QTemporaryDir tmp;
    fixture::ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path() + "/"));
    const QString first = GetTempFileName("TTF");
    const QString second = GetTempFileName("TTF");
    for (const QString& p : {first, second}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_TRUE(QFileInfo(p).isFile());
        EXPECT_EQ(QFileInfo(p).path(), tmp.path());
        EXPECT_TRUE(QFileInfo(p).fileName().startsWith("TTF"));
        EXPECT_TRUE(p.endsWith(".TMP"));
    }
    EXPECT_NE(first, second);

    // A given number names the file and creates nothing.
    EXPECT_EQ(GetTempFileName("TTF", 0x1A), tmp.path() + "/TTF001A.TMP");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/TTF001A.TMP"));
    env.unset();
    EXPECT_EQ(GetTempFileName("TTF", 0xBEEF), "/tmp/TTFBEEF.TMP");

    // A folder that cannot take the file gives an empty name rather than a bad one.
    env.set(QFile::encodeName(tmp.path() + "/missing"));
    EXPECT_TRUE(GetTempFileName("TTF").isEmpty());

    // A folder given names the folder the file is made in.
    EXPECT_TRUE(GetTempFileName("TTF", 0, tmp.path() + "/missing").isEmpty());
    const QString inFolder = GetTempFileName("TTF", 0, tmp.path());
    EXPECT_EQ(QFileInfo(inFolder).path(), tmp.path());
    EXPECT_TRUE(QFileInfo(inFolder).isFile());
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The run's private temporary folder: only the user's, named at random, and what a run
// that crashed left behind goes when the next one makes its folder, while a folder that a
// running program holds and anything else in the temporary folder stay.
TEST(TempFiles, ThePrivateFolderIsTheUsersAloneAndLeftoversGo) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    // Left by a run that crashed.
    ASSERT_TRUE(QDir(dir).mkdir("quillmar-tmp-crashed"));
    ASSERT_TRUE(writeFile(dir + "/quillmar-tmp-crashed/TTF1234.TMP", "font resource"));
    // Held by a program that still runs.
    ASSERT_TRUE(QDir(dir).mkdir("quillmar-tmp-running"));
    ASSERT_TRUE(writeFile(dir + "/quillmar-tmp-running/TTF0042.TMP", "in use"));
    const int held =
        ::open(QFile::encodeName(dir + "/quillmar-tmp-running").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A link under the name is not followed; other names are not this program's.
    ASSERT_TRUE(QDir(dir).mkdir("elsewhere"));
    ASSERT_TRUE(writeFile(dir + "/elsewhere/KEEP.TXT", "kept"));
    ASSERT_TRUE(QFile::link(dir + "/elsewhere", dir + "/quillmar-tmp-link"));
    ASSERT_TRUE(QDir(dir).mkdir("quillmar-1000"));
    ASSERT_TRUE(writeFile(dir + "/TTF0001.TMP", "another program's"));

    fixture::ScopedEnv env("TMPDIR", QFile::encodeName(dir));
    const QString folder = privateTemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).path(), dir);
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("quillmar-tmp-"));
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 07777, mode_t(0700));
    EXPECT_EQ(privateTemporaryFolder(), folder);

    EXPECT_FALSE(QFileInfo::exists(dir + "/quillmar-tmp-crashed"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/quillmar-tmp-running/TTF0042.TMP"));
    EXPECT_TRUE(QFileInfo(dir + "/quillmar-tmp-link").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir + "/elsewhere/KEEP.TXT"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/quillmar-1000"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/TTF0001.TMP"));
    ::close(held);

    // Another temporary folder, or the folder gone: a new one with another name, and the
    // one given up is an earlier run's that the next folder made there clears.
    QTemporaryDir other;
    env.set(QFile::encodeName(other.path()));
    const QString second = privateTemporaryFolder();
    EXPECT_EQ(QFileInfo(second).path(), other.path());
    EXPECT_NE(QFileInfo(second).fileName(), QFileInfo(folder).fileName());
    ASSERT_TRUE(QDir(second).removeRecursively());
    const QString third = privateTemporaryFolder();
    EXPECT_TRUE(S_ISDIR(modeOf(third)));
    EXPECT_NE(third, second);
    env.set(QFile::encodeName(dir));
    const QString fourth = privateTemporaryFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(dir + "/quillmar-tmp-running"));
    EXPECT_TRUE(S_ISDIR(modeOf(fourth)));
}

} // namespace

TEST_F(FilesTest, NamesThatAreNoUtf8AreListedAndOpenAgain) {
    struct Case {
        const char* what;
        QByteArray bytes; // the name on disk
        QString listed;   // as the listing gives it
    };
    const std::vector<Case> cases = {
        {"Latin-1 U umlaut",
         "\xDC"
         "BER.DLL",
         QString::fromUtf8("ÜBER.DLL")},
        {"y diaeresis", "\xFF.dll", QString::fromUtf8("ÿ.dll")},
        {"undefined in 1252", "x\x81.dll", QString("x") + QChar(0x81) + ".dll"},
        {"valid then invalid UTF-8", "caf\xC3\xA9\xFF.dll", QString::fromUtf8("cafÃ©ÿ.dll")},
        {"UTF-8",
         "stra\xC3\x9F"
         "e.dll",
         QString::fromUtf8("straße.dll")},
        {"escape and tab", "esc\x1B\t.dll", QString("esc\x1B\t.dll")},
    };
    for (const Case& c : cases)
        prefix.writeCRaw("Bytes/" + c.bytes, fixture::Bytes().text(c.bytes.toStdString()));
    const QStringList listed = listMatchingFiles("C:\\BYTES", "*.DLL");
    EXPECT_EQ(listed.size(), qsizetype(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(listed.contains(c.listed));
        // Reached again by its own bytes: the file holds its name.
        const QString path = "C:\\BYTES\\" + c.listed;
        const ByteReader r = openFileReader(path);
        ASSERT_TRUE(r.valid());
        EXPECT_EQ(r.bytesAvailable(0, 64), c.bytes);
        EXPECT_TRUE(statPath(path).exists);
        EXPECT_NE(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE));
        // Without regard to case, as every DOS path.
        EXPECT_TRUE(openFileReader("C:\\bytes\\" + c.listed.toLower()).valid());
    }
}

TEST_F(FilesTest, PatternsKeepSharpS) {
    for (const char* n : {"straße.dll", "strasse.dll", "STRASSE.DLL", "µ.dll"})
        touch(prefix.driveC() + "/Sharp/" + QString::fromUtf8(n));
    struct Case {
        const char* pattern;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"*ß*", {QString::fromUtf8("straße.dll")}},
        {"*SS*", {"STRASSE.DLL", "strasse.dll"}},
        {"STRAßE.DLL", {QString::fromUtf8("straße.dll")}},
        {"µ.*", {QString::fromUtf8("µ.dll")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(listMatchingFiles("C:\\SHARP", QString::fromUtf8(c.pattern)), c.names);
    }
}

TEST_F(FilesTest, AFolderThatCannotBeReadIsToldApartFromAnEmptyOne) {
    touch(prefix.driveC() + "/Locked/a.dll");
    touch(prefix.driveC() + "/Open/a.dll");
    QDir().mkpath(prefix.driveC() + "/Empty");
    ASSERT_EQ(::chmod(QFile::encodeName(prefix.driveC() + "/Locked").constData(), 0), 0);
    // Root reads a folder of mode 000 all the same, so the reads run as another user.
    ASSERT_EQ(::chmod(QFile::encodeName(prefix.root()).constData(), 0755), 0);
    struct Case {
        const char* directory;
        bool unreadable;
        int names;
    };
    const std::vector<Case> cases = {
        {"C:\\LOCKED", true, 0},
        {"C:\\OPEN", false, 1},
        {"C:\\EMPTY", false, 0},
        {"C:\\MISSING", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        const int code = fixture::inChild({.asOtherUser = true}, [&] {
            const MatchingFiles m = readMatchingFiles(c.directory, "*.*");
            return (m.unreadable == c.unreadable && m.names.size() == c.names) ? 0 : 1;
        });
        if (code == fixture::kNoOtherUser) GTEST_SKIP() << "root cannot become another user here";
        EXPECT_EQ(code, 0);
    }
    ::chmod(QFile::encodeName(prefix.driveC() + "/Locked").constData(), 0755);
}

TEST_F(FilesTest, SubdirectoriesAreListedByTheirBytes) {
    prefix.writeCRaw("Tree/Gr\xFC\xDF"
                     "e/a.dll",
                     fixture::Bytes().text("MZ"));
    prefix.writeCRaw("Tree/utf-\xC3\xA4/a.dll", fixture::Bytes().text("MZ"));
    prefix.writeCRaw("Tree/.hidden/a.dll", fixture::Bytes().text("MZ"));
    prefix.writeCRaw("Tree/file.dll", fixture::Bytes().text("MZ"));
    const QString tree = prefix.driveC() + "/Tree";
    QFile::link(tree + "/.hidden", tree + "/link");
    QFile::link(tree + "/missing", tree + "/dead");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + "/pipe").constData(), 0600), 0);

    const QStringList expected = {".hidden", QString::fromUtf8("Grüße"), "link", QString::fromUtf8("utf-ä")};
    EXPECT_EQ(listSubdirectories("C:\\TREE"), std::optional<QStringList>(expected));
    EXPECT_EQ(listSubdirectories(tree), std::optional<QStringList>(expected));
    // Each name leads on into its folder.
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(listMatchingFiles("C:\\TREE\\" + name, "*.DLL"), QStringList{"a.dll"});
        EXPECT_TRUE(statPath("C:\\TREE\\" + name).isDirectory);
    }
    EXPECT_EQ(listSubdirectories("C:\\TREE\\FILE.DLL"), std::nullopt);
    EXPECT_EQ(listSubdirectories("C:\\NOWHERE"), std::nullopt);
}

// The listing opens what its directory read called a regular file without looking at the
// entry first; whatever stands there by the time it opens must still be checked.
TEST_F(FilesTest, ListedFilesOpenOnlyAsTheRegularFilesTheyWere) {
    const QString dir = prefix.driveC() + "/Listed";
    touch(dir + "/b.dll", "MZb");
    touch(dir + "/a.dll", "MZa");
    touch(dir + "/target.bin", "MZt");
    ASSERT_EQ(::symlink("target.bin", QFile::encodeName(dir + "/c.dll").constData()), 0);
    const MatchingFiles m = readMatchingFiles("C:\\LISTED", "*.DLL");
    // The flags stay with their names through the sort.
    ASSERT_EQ(m.names, (QStringList{"a.dll", "b.dll", "c.dll"}));
    EXPECT_EQ(m.regular, (std::vector<bool>{true, true, false}));

    EXPECT_EQ(openListedFileReader(dir + "/a.dll").size(), 3u);
    // Swapped for a link since the read: to a file it still opens (the careful way), to a
    // device or a FIFO it does not open at all.
    QFile::remove(dir + "/b.dll");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir + "/b.dll").constData()), 0);
    EXPECT_FALSE(openListedFileReader(dir + "/b.dll").valid());
    QFile::remove(dir + "/a.dll");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/a.dll").constData(), 0600), 0);
    EXPECT_FALSE(openListedFileReader(dir + "/a.dll").valid());
    EXPECT_EQ(openListedFileReader(dir + "/c.dll").size(), 3u);
    EXPECT_FALSE(openListedFileReader(dir + "/gone.dll").valid());

    // Inside a reuse scope the later readers of the same file share the open one.
    FileReuseScope scope;
    const ByteReader first = openListedFileReader(dir + "/target.bin");
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(openFileReader(dir + "/target.bin").source(), first.source());
}

// The directory read keeps its folder open, and a listed regular file opens through it:
// the file of the folder that was read, also when another folder has taken its place
// since; what is no longer that regular file opens by its path as before.
TEST_F(FilesTest, ListedFilesOpenThroughTheFolderThatWasRead) {
    const QString dir = prefix.driveC() + "/Read";
    touch(dir + "/a.dll", "MZ one");
    touch(dir + "/b.dll", "MZ bee");
    touch(dir + "/target.bin", "MZ target");
    const MatchingFiles m = readMatchingFiles("C:\\READ", "*.DLL");
    ASSERT_EQ(m.names, (QStringList{"a.dll", "b.dll"}));
    ASSERT_TRUE(m.folder);
    auto contents = [](const ByteReader& r) { return r.bytesAvailable(0, r.size()); };
    EXPECT_EQ(contents(openListedFileReader(dir + "/a.dll", {}, true, m.folder.get(), "a.dll")), "MZ one");

    // The folder moved away and another one in its place.
    ASSERT_TRUE(QDir().rename(dir, dir + "-moved"));
    touch(dir + "/a.dll", "MZ two");
    touch(dir + "/b.dll", "MZ bee two");
    EXPECT_EQ(contents(openListedFileReader(dir + "/a.dll", {}, true, m.folder.get(), "a.dll")), "MZ one");
    EXPECT_EQ(contents(openListedFileReader(dir + "/a.dll", {}, true, nullptr, QByteArray())), "MZ two");
    // In the folder read, b.dll became a link since: it opens by its path, as a link.
    QFile::remove(dir + "-moved/b.dll");
    ASSERT_EQ(::symlink("target.bin", QFile::encodeName(dir + "-moved/b.dll").constData()), 0);
    EXPECT_EQ(contents(openListedFileReader(dir + "/b.dll", {}, true, m.folder.get(), "b.dll")),
              "MZ bee two");
    // A name with a "/" is no entry of the folder.
    EXPECT_EQ(contents(openListedFileReader(dir + "/a.dll", {}, true, m.folder.get(), "../Read-moved/a.dll")),
              "MZ two");
}
