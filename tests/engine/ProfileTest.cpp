// Tests of the profile reader and writer: the Windows lookup rules, writes that keep
// every other byte and the file's line ends, and replacement that never leaves a torn file.
#include "platform/Profile.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Gives a test its own temporary folder, puts exact bytes into a profile there, calls the profile
// functions on it and then checks both the values read back and the raw file. Contents, folder
// entries, inode, mode and extended attributes show whether a write replaced the file, wrote into
// it or left it alone. Tests that need resource limits, another user's rights or a private mount
// do the call in a forked child, whose exit code tells the parent which step failed. The helpers
// default to TEST.INI, so calls without a name work on the same file.
class ProfileTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;

    QString path(const QString& name = "TEST.INI") const { return dir.filePath(name); }
    // Returns the path even when writing fails: a fatal assertion needs a void function, so a
    // failure is only recorded here and later checks in the test fail as well.
    QString write(const QByteArray& bytes, const QString& name = "TEST.INI") {
        fixture::Bytes b;
        b.text(bytes.toStdString());
        EXPECT_TRUE(fixture::writeFile(QFile::encodeName(path(name)).toStdString(), b));
        return path(name);
    }
    // The marker text keeps a file that cannot be opened apart from an empty one, which gives an
    // empty array.
    QByteArray contents(const QString& name = "TEST.INI") const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Checks on each read that the returned count equals the length of the text handed out. The
    // "junk" start value exposes a call that leaves out untouched, and the "<def>" default tells a
    // missing key from one with an empty value.
    QString get(const QString& section, const QString& key, const QString& file, int size = 128,
                const QString& def = "<def>") {
        QString out = "junk";
        const int n = GetPrivateProfileString(section, key, def, out, size, file);
        EXPECT_EQ(n, out.size());
        return out;
    }
    // Hidden entries are listed too, so that a leftover temporary whose name starts with a dot
    // still shows up in the comparisons.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Follows symbolic links and gives 0 when the file cannot be examined. An unchanged number
    // after a write means the same file was written in place or not touched.
    ino_t inode(const QString& file) const {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
    }
};

// Runs body in a child process and returns its wait status, so that a test can change
// limits, signals and user ids that must not leak into the rest of the run.
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // _exit skips destructors and exit handlers. With a normal exit the child could run cleanup
    // that belongs to the parent. The body's result becomes the exit code, of which the parent
    // sees the low eight bits.
    if (pid == 0) ::_exit(body());
    int status = 0;
    // A failed fork or wait gives -1, which on Linux does not count as a normal exit, so
    // exitedWith() is false for it whatever code is asked for.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// A child ended by a signal matches no code, so death by SIGXFSZ cannot pass for an ordinary
// failure.
bool exitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Root writes into any folder: the child gives up root for an ordinary user's rights.
constexpr uid_t kNobody = 65534;
bool becomeOrdinaryUser() {
    // Without root the permission checks already apply, so nothing has to be given up and the
    // child keeps its own user id.
    if (::geteuid() != 0) return true;
    // The group has to change first: once the user id is no longer root, the process may not
    // switch to another group.
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

QByteArray xattr(const QString& file, const char* name) {
    char buf[256];
    const ssize_t n = ::getxattr(QFile::encodeName(file).constData(), name, buf, sizeof buf);
    return n < 0 ? QByteArray("<none>") : QByteArray(buf, qsizetype(n));
}

bool setXattr(const QString& file, const char* name, const QByteArray& value) {
    return ::setxattr(QFile::encodeName(file).constData(), name, value.constData(), size_t(value.size()),
                      0) == 0;
}

// The bytes above 0x7F are Windows-1252: F6, DF and C4 stand for ö, ß and Ä. The literal is split
// before "e=" because a hex escape would otherwise take the following e as another digit.
const QByteArray kSample = "; settings of a test\r\n"
                           "top=before any section\r\n"
                           "[Quillmar]\r\n"
                           "Version= 2.31\r\n"
                           "  Beep =  off  \r\n"
                           "; Beep=comment\r\n"
                           "beep=second\r\n"
                           "Empty=\r\n"
                           "NoEquals\r\n"
                           "Path=C:\\A=B\r\n"
                           "\r\n"
                           "[other]\r\n"
                           "Beep=other section\r\n"
                           "[QUILLMAR]\r\n"
                           "Beep=second section\r\n"
                           "Late=only in the second\r\n"
                           "[  Spaced  ]\r\n"
                           "\tKey\t=\tTabbed\t\r\n"
                           "[Empty names]\r\n"
                           "=nameless\r\n"
                           "[]\r\n"
                           "=nameless too\r\n"
                           "[Umlaute]\r\n"
                           "Gr\xF6\xDF"
                           "e=\xC4rger\r\n";

} // namespace

TEST_F(ProfileTest, LookupRules) {
    const QString file = write(kSample);
    // The last row asks for GRÖßE while the file holds Größe. Folding Ö to ö works on decoded
    // text, so a comparison that ignores case for ASCII bytes alone would miss the key.
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"Quillmar", "Version", "2.31"},
        {"quillmar", "BEEP", "off"},       // case-insensitive, blanks trimmed
        {"Quillmar", "Beep", "off"},       // first key wins over the later "beep"
        {"Quillmar", "Empty", ""},         // present but empty is not the default
        {"Quillmar", "NoEquals", "<def>"}, // a line without "=" holds no key
        {"Quillmar", "Path", "C:\\A=B"},   // the first "=" splits
        {"Quillmar", "Late", "<def>"},     // only the first matching section counts
        {"Quillmar", "; Beep", "<def>"},   // comment lines are no keys
        {"other", "beep", "other section"},
        {"Spaced", "key", "Tabbed"},
        {"  Spaced ", " Key ", "Tabbed"},
        {"Missing", "Beep", "<def>"},
        {"Quillmar", "Missing", "<def>"},
        {"", "top", "<def>"},         // lines before the first section are no keys
        {"Empty names", "", "<def>"}, // an empty name finds no "=x" line
        {"", "", "<def>"},            // nor a "[]" section
        {"Umlaute",
         "GR\xC3\x96\xC3\x9F"
         "E",
         QString::fromUtf8("Ärger")}, // ANSI, compared as text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(get(QString::fromUtf8(c.section), QString::fromUtf8(c.key), file), c.expected);
    }
}

TEST_F(ProfileTest, ReadIsCutToBufferSizeLessOne) {
    const QString file = write("[s]\nk=0123456789\n");
    // The size counts a terminating zero, as in the Windows call. Ten digits need size 11; size 10
    // gives the nine characters 012345678, size 1 leaves room for none, and zero or negative sizes
    // also give an empty text instead of failing.
    struct Case {
        int size;
        QString expected;
    } cases[] = {
        {128, "0123456789"}, {11, "0123456789"}, {10, "012345678"}, {2, "0"}, {1, ""}, {0, ""}, {-5, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(get("s", "k", file, c.size), c.expected);
    }
    // The default is cut the same way.
    EXPECT_EQ(get("s", "none", file, 4, "defaultvalue"), "def");
}

TEST_F(ProfileTest, MissingFileReadsAsDefault) {
    EXPECT_EQ(get("s", "k", path("NOPE.INI")), "<def>");
    EXPECT_EQ(get("s", "k", dir.path()), "<def>"); // a folder is no profile
    EXPECT_EQ(get("s", "k", QString()), "<def>");
    // get() cannot tell a missing file from a value that happens to equal the default; the empty
    // optional can.
    EXPECT_FALSE(readProfileValue("s", "k", path("NOPE.INI"), 128).has_value());
}

TEST_F(ProfileTest, FileWithoutFinalLineEndAndOddLines) {
    // Line ends are mixed on purpose, CR LF once and LF after that. "[c]trailing" still opens
    // section c, since the text behind the closing bracket does not count.
    const QString file = write("[a]\r\nx=1\n[b\ny=2\n[c]trailing\nz=3");
    EXPECT_EQ(get("a", "x", file), "1");
    EXPECT_EQ(get("a", "y", file), "2"); // "[b" is no section header, so y stays in [a]
    EXPECT_EQ(get("c", "z", file), "3"); // last line without a line end
    EXPECT_EQ(get("b", "y", file), "<def>");
    // A file cut after the CR of its last CR LF: the CR is a line end, not part of the value.
    const QString cut = write("[a]\r\nx=1\r", "CUT.INI");
    EXPECT_EQ(get("a", "x", cut), "1");
}

TEST_F(ProfileTest, ReadSeesChangesToTheFile) {
    const QString file = write("[s]\nk=one\n");
    EXPECT_EQ(get("s", "k", file), "one");
    // Same size, written from outside: the cache must notice (new inode or times).
    write("[s]\nk=two\n");
    // Both values have three letters, so the file size gives no hint that the contents changed.
    EXPECT_EQ(get("s", "k", file), "two");
    QFile f(file);
    // Truncating keeps the inode, so this change has to be noticed by size or times instead.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[s]\nk=three\n");
    f.close();
    EXPECT_EQ(get("s", "k", file), "three");
}

TEST_F(ProfileTest, WriteChangesOnlyItsLine) {
    // The expected bytes show what a write may touch. For an existing key the text up to and
    // including "=" stays and everything after it goes: "  KeY = old  " becomes "  KeY =v",
    // without the blanks around the old value. A new key goes after the last filled line of its
    // section, ahead of a blank line, and takes the line end the file uses. A last line that is
    // unfinished gets its end first, and a lone CR is completed to CR LF.
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        // The row with odd bytes passes its length, 20, because the zero byte would otherwise end
        // the array after the first byte. In the ANSI row the euro sign goes from three UTF-8
        // bytes to the single byte 0x80.
        QByteArray after;
    } cases[] = {
        {"replace value, CR LF kept", "; c\r\n[A]\r\nk=old\r\nj=1\r\n", "a", "K", "new",
         "; c\r\n[A]\r\nk=new\r\nj=1\r\n"},
        {"replace value, LF kept", "[A]\nk=old\nj=1\n", "A", "k", "new", "[A]\nk=new\nj=1\n"},
        {"only the first of two keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
        {"key spelling and indentation stay", "[A]\n  KeY = old  \n", "a", "key", "v", "[A]\n  KeY =v\n"},
        {"add key at section end before blank line", "[A]\nk=1\n\n[B]\nx=2\n", "A", "n", "v",
         "[A]\nk=1\nn=v\n\n[B]\nx=2\n"},
        {"add key to last section without final line end", "[A]\r\nk=1", "A", "n", "v",
         "[A]\r\nk=1\r\nn=v\r\n"},
        {"add key to empty section", "[A]\n[B]\n", "a", "n", "v", "[A]\nn=v\n[B]\n"},
        {"add section at end", "[A]\r\nk=1\r\n", "New", "n", "v", "[A]\r\nk=1\r\n[New]\r\nn=v\r\n"},
        {"add section, no final line end", "[A]\nk=1", "New", "n", "v", "[A]\nk=1\n[New]\nn=v\n"},
        {"add key after a lone CR at the end", "[A]\r\nk=1\r", "A", "n", "v", "[A]\r\nk=1\r\nn=v\r\n"},
        {"add section after a lone CR at the end", "[A]\r\nk=1\r", "New", "n", "v",
         "[A]\r\nk=1\r\n[New]\r\nn=v\r\n"},
        {"write into first of duplicate sections", "[A]\nk=1\n[a]\nn=2\n", "A", "n", "3",
         "[A]\nk=1\nn=3\n[a]\nn=2\n"},
        {"value written as given, read trimmed", "[A]\n", "A", "n", "  v  ", "[A]\nn=  v  \n"},
        {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"ANSI bytes", "[A]\n", "A", "n", "\xC3\xA4rger \xE2\x82\xAC", "[A]\nn=\xE4rger \x80\n"},
        {"comments and odd bytes elsewhere stay", QByteArray("\xFF\x00junk\n;[A]\n[A]\nk=1\n", 20), "A", "k",
         "2", QByteArray("\xFF\x00junk\n;[A]\n[A]\nk=2\n", 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites the same file for each row, so no row builds on the result of the one before.
        const QString file = write(c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, QString::fromUtf8(c.value), file));
        EXPECT_EQ(contents(), c.after);
        // Blanks around a value are stored as given and dropped by the reader, hence the trimmed
        // comparison: "  v  " reads back as "v".
        EXPECT_EQ(get(c.section, c.key, file), QString::fromUtf8(c.value).trimmed());
    }
}

TEST_F(ProfileTest, NewFileUsesCrLf) {
    const QString file = path("NEW.INI");
    // The first call creates both file and section, the second has to find that section again. A
    // new file has no line ends to copy, so CR LF is used. The blank before 2.31 is part of the
    // value and must reach the file.
    ASSERT_TRUE(WritePrivateProfileString("Quillmar", "Version", " 2.31", file));
    ASSERT_TRUE(WritePrivateProfileString("Quillmar", "AppPath", "C:\\QUILL", file));
    EXPECT_EQ(contents("NEW.INI"), QByteArray("[Quillmar]\r\nVersion= 2.31\r\nAppPath=C:\\QUILL\r\n"));
    EXPECT_EQ(entries(), QStringList{"NEW.INI"}); // no temporary left behind
}

TEST_F(ProfileTest, WriteReplacesTheFileAndSkipsNoChange) {
    const QString file = write("[A]\nk=1\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    // An unchanged value counts as success although nothing is written.
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", file));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // same value: the file is left alone
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", file));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    // The old file still holds its inode while the new one is created beside it, so the two
    // numbers cannot be equal by reuse.
    EXPECT_NE(after.st_ino, before.st_ino); // a new file renamed into place, not rewritten
    EXPECT_EQ(get("A", "k", file), "2");    // and the reader sees it at once
}

TEST_F(ProfileTest, WritesThatWouldBreakTheFileAreRefused) {
    const QByteArray before = "[A]\nk=1\n";
    const QString file = write(before);
    // Written out, these names and values would be read back as something else. The value "1\n[B]"
    // would open a section B, "a=b" set to 1 would give the line "a=b=1" and so a key a with the
    // value "b=1", and "A]x" would be found as section A. Empty names are refused because a lookup
    // does not find them.
    struct Case {
        const char* name;
        QString section, key, value;
    } cases[] = {
        {"line feed in value", "A", "k", "1\n[B]"},
        {"carriage return in value", "A", "k", "1\rx"},
        {"line break in key", "A", "k\nx", "1"},
        {"equals in key", "A", "a=b", "1"},
        {"bracket in section", "A]x", "k", "1"},
        {"empty key", "A", "", "1"},
        {"empty section", "", "k", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file));
        EXPECT_EQ(contents(), before);
    }
    // Missing folders are not created on the way; the write fails.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1", path("NO/SUCH/FOLDER.INI")));
}

TEST_F(ProfileTest, WriteKeepsPermissionsAndFollowsSymlinks) {
    const QString file = write("[A]\nk=1\n");
    // 0640 differs from both 0600, the usual mode of a temporary file, and 0644, the usual mode of
    // a new one, so the check below passes only if the mode is carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const QString link = path("LINK.INI");
    ASSERT_TRUE(QFile::link(file, link));
    // Renaming onto the link's own path would put a regular file in place of the link and leave
    // the target old. The target has to be found first and replaced there.
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", link));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(), QByteArray("[A]\nk=2\n"));
    // A link that names nothing stays a link; the write fails.
    const QString dangling = path("DANGLING.INI");
    // The target's folder does not exist either, so the write cannot succeed by creating the file
    // the link names.
    ASSERT_TRUE(QFile::link(path("NOWHERE/GONE.INI"), dangling));
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "3", dangling));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

TEST_F(ProfileTest, FailedWriteLeavesOldFileAndNoTemporary) {
    const QByteArray before = "[A]\r\nk=small\r\n";
    const QString file = write(before);
    const QStringList beforeEntries = entries();

    // The temporary cannot take the new bytes: the file-size limit makes write() fail.
    struct sigaction ignore {
    }, old{};
    // With the signal ignored, a write past the limit returns an error instead of ending the test
    // process.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    // The old file has 14 bytes and fits; the new one would need 5 + 204 = 209. Lowering just the
    // soft limit lets the process raise it again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and judged after limit and signal are restored, so that the output of a
    // failed check is not itself held to 64 bytes.
    const bool wrote = WritePrivateProfileString("A", "k", QString(200, u'x'), file);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(wrote);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(entries(), beforeEntries);
    EXPECT_EQ(get("A", "k", file), "small");
}

TEST_F(ProfileTest, FailedRenameLeavesNoTemporary) {
    // A folder stands where the profile should be: nothing can be renamed over it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("BUSY.INI/inside"));
    // The listing is taken after the folder is made, so a difference can come only from the write.
    const QStringList beforeEntries = entries();
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", path("BUSY.INI")));
    EXPECT_EQ(entries(), beforeEntries);
    EXPECT_TRUE(QFileInfo(path("BUSY.INI")).isDir());
}

TEST_F(ProfileTest, DosPathsAndWinIni) {
    fixture::TestPrefix prefix;
    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsLanguage=deu\r\n"));
    // Starts with an empty cache, so that the reads below come from the files of this prefix.
    clearProfileCache();
    QString out;
    // The return value is the length without the terminating zero, 3 for "deu". This call names no
    // file and reads WIN.INI.
    EXPECT_EQ(GetProfileString("INTL", "slanguage", "", out, 10), 3);
    EXPECT_EQ(out, "deu");
    EXPECT_EQ(GetPrivateProfileString("intl", "sLanguage", "", out, 10, "C:\\WINDOWS\\WIN.INI"), 3);
    // The DOS path is matched without regard to case, although the file on disk is
    // WINDOWS/WIN.INI.
    EXPECT_EQ(GetPrivateProfileString("intl", "sLanguage", "", out, 10, "c:\\windows\\win.ini"), 3);

    // A bare name lives in the Windows directory.
    ASSERT_TRUE(WritePrivateProfileString("Quillmar", "Beep", "OFF", "NORLIGHT.INI"));
    QFile f(prefix.driveC() + "/WINDOWS/NORLIGHT.INI");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Quillmar]\r\nBeep=OFF\r\n"));
    EXPECT_EQ(GetPrivateProfileString("Quillmar", "Beep", "", out, 128, "C:\\WINDOWS\\NORLIGHT.INI"), 3);
    // An unmapped drive reads as the default and cannot be written.
    EXPECT_EQ(GetPrivateProfileString("Quillmar", "Beep", "d", out, 128, "Q:\\X.INI"), 1);
    EXPECT_FALSE(WritePrivateProfileString("Quillmar", "Beep", "OFF", "Q:\\X.INI"));
}

TEST_F(ProfileTest, ByteOrderMarkIsNoPartOfTheFirstLine) {
    // These three bytes are the UTF-8 byte order mark. Taken as part of the first line, they would
    // keep "[Quillmar]" from being seen as a section, and a write would add a second one at the
    // end.
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"value of the first section changes", bom + "[Quillmar]\r\nBeep=ON\r\n", "Quillmar", "Beep", "OFF",
         bom + "[Quillmar]\r\nBeep=OFF\r\n"},
        {"key added to the first section", bom + "[Quillmar]\nBeep=ON\n[x]\n", "quillmar", "Version", " 2.31",
         bom + "[Quillmar]\nBeep=ON\nVersion= 2.31\n[x]\n"},
        {"key before any section stays no key", bom + "Beep=ON\r\n[A]\r\n", "A", "Beep", "1",
         bom + "Beep=ON\r\n[A]\r\nBeep=1\r\n"},
        {"a file of the mark alone gets its section after it", bom, "A", "k", "v", bom + "[A]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, QString::fromUtf8(c.value), file));
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(get(c.section, c.key, file), QString::fromUtf8(c.value).trimmed());
    }
    // Read alone, the first section's keys are found; only the first three bytes are a mark.
    const QString file = write(bom + "[A]\r\nk=1\r\n");
    EXPECT_EQ(get("A", "k", file), "1");
    // The first mark is skipped and the second stays in the line, which then does not begin with
    // "[". So there is no section A to find.
    const QString twice = write(bom + bom + "[A]\r\nk=1\r\n", "TWICE.INI");
    EXPECT_EQ(get("A", "k", twice), "<def>");
}

TEST_F(ProfileTest, ReadOnlyFileIsNeverRewritten) {
    struct Case {
        const char* name;
        mode_t mode;
        // The value is a hexadecimal number in text form whose lowest bit means read-only: 0x21
        // has it, 0x20 does not. In the longer form the number ends at a zero byte and binary data
        // follows, so the text has to be read up to that byte, and the row gives its length, 7.
        QByteArray dosAttrib; // empty: none
        bool writable;
    } cases[] = {
        {"no owner write bit", 0444, "", false},
        {"no owner write bit, group may write", 0464, "", false},
        {"read-only in DOSATTRIB", 0644, "0x21", false},
        {"read-only in DOSATTRIB as Samba writes it", 0644, QByteArray("0x1\0\x03\x00\x11", 7), false},
        {"archive only in DOSATTRIB", 0644, "0x20", true},
        {"writable", 0644, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = "[A]\r\nk=1\r\n";
        const QString file = write(before);
        if (!c.dosAttrib.isEmpty() && !setXattr(file, "user.DOSATTRIB", c.dosAttrib)) {
            // Lack of support skips the row; another error fails the test instead of hiding behind
            // the skip.
            ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP);
            continue; // no user attributes on this file system
        }
        // The mode is set after the attribute, because setting a user attribute needs write
        // permission on the file. The 0444 and 0464 rows must be refused even when the tests run
        // as root, whom the kernel would let write.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        const ino_t was = inode(file);
        const QStringList beforeEntries = entries();
        EXPECT_EQ(WritePrivateProfileString("A", "k", "2", file), c.writable);
        // Adding a key is tried as well as changing one, since both have to respect the read-only
        // state.
        EXPECT_EQ(WritePrivateProfileString("A", "new", "3", file), c.writable);
        EXPECT_EQ(get("A", "k", file), c.writable ? "2" : "1");
        if (!c.writable) {
            EXPECT_EQ(contents(), before);
            EXPECT_EQ(inode(file), was);
            EXPECT_EQ(entries(), beforeEntries);
        }
        // Removing the file also removes its attribute. Otherwise the 0x21 of one row could stay
        // on the file and make the next one read-only.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        QFile::remove(file);
    }
}

TEST_F(ProfileTest, ReplacementKeepsExtendedAttributes) {
    const QString file = write("[A]\r\nk=1\r\n");
    // 0x22 has the read-only bit clear, so the writes below are allowed.
    if (!setXattr(file, "user.DOSATTRIB", "0x22")) {
        ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP);
        GTEST_SKIP() << "no user attributes on this file system";
    }
    // Starts with a zero byte, so copying the attribute as a C string would lose it entirely.
    const QByteArray binary("\x00\x01\xFF tag", 7);
    ASSERT_TRUE(setXattr(file, "user.quillmar.test", binary));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0604), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", file));
    // A second write replaces the file that the first one made, so the attributes have to survive
    // two replacements in a row.
    ASSERT_TRUE(WritePrivateProfileString("B", "n", "3", file));
    EXPECT_EQ(contents(), QByteArray("[A]\r\nk=2\r\n[B]\r\nn=3\r\n"));
    EXPECT_EQ(xattr(file, "user.DOSATTRIB"), QByteArray("0x22"));
    EXPECT_EQ(xattr(file, "user.quillmar.test"), binary);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(), QStringList{"TEST.INI"});
}

TEST_F(ProfileTest, AnotherUsersFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another user";
    // Root's file that the ordinary user may write through its group, in the user's folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // The folder belongs to the ordinary user, so that user could put a new file there. Such a
    // file would be owned by its creator, and without root it cannot be given back to user 0. The
    // owner checked below therefore holds only if the existing file is written in place.
    const QString folder = dir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
    const QString file = write("[A]\r\nk=1\r\n", "mine/TEST.INI");
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0664), 0);
    // Exit code 3 means that root could not be given up and 1 that the write was refused, so a
    // failing status tells setup from behaviour.
    const int status = inChild([&] {
        if (!becomeOrdinaryUser()) return 3;
        return WritePrivateProfileString("A", "k", "2", file) ? 0 : 1;
    });
    EXPECT_TRUE(exitedWith(status, 0)) << status;
    EXPECT_EQ(contents("mine/TEST.INI"), QByteArray("[A]\r\nk=2\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"TEST.INI"});
}

TEST_F(ProfileTest, WritableFileInReadOnlyFolderIsWrittenInPlace) {
    // The shrinking row goes from 20 bytes to 15. Written in place without cutting the file, it
    // would leave the last five old bytes behind the new text.
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"value grows", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", "longer", "[A]\r\nk=longer\r\nj=2\r\n"},
        {"value shrinks", "[A]\r\nk=longer\r\nj=2\r\n", "A", "k", "1", "[A]\r\nk=1\r\nj=2\r\n"},
        {"new section", "[A]\nk=1\n", "B", "n", "v", "[A]\nk=1\n[B]\nn=v\n"},
    };
    // A temporary folder is created for its owner alone; the child, under another user id, has to
    // be able to pass through it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(c.before, "ro/TEST.INI");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        // Closed after the file is in it: from here on the child can neither create a temporary in
        // the folder nor rename one over the profile.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        const ino_t was = inode(file);
        const int status = inChild([&] {
            if (!becomeOrdinaryUser()) return 3;
            return WritePrivateProfileString(c.section, c.key, c.value, file) ? 0 : 1;
        });
        // Opened again before the checks, so that the next row can write here and the temporary
        // folder can be removed even if an assertion ends the test.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        EXPECT_TRUE(exitedWith(status, 0)) << status;
        EXPECT_EQ(contents("ro/TEST.INI"), c.after);
        EXPECT_EQ(inode(file), was);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"TEST.INI"});
    }
}

TEST_F(ProfileTest, FileSizeLimitLeavesOldFileWholeAndNoTemporary) {
    // The child keeps the default action of SIGXFSZ, which ends a process that writes
    // past its limit unless the writer takes the signal out of the way.
    struct Case {
        const char* name;
        bool readOnlyFolder;
    } cases[] = {{"replacement beside the file", false}, {"in place in a read-only folder", true}};
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("f");
    ASSERT_TRUE(QDir().mkpath(folder));
    // These 24 bytes lie below the 64-byte limit, while the new contents would take 219. In the
    // in-place case a write that stopped at the limit would already have destroyed the old text,
    // so the old bytes must be kept or put back.
    const QByteArray before = "[A]\r\nk=small\r\n[B]\r\nj=1\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(before, "f/TEST.INI");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.readOnlyFolder ? 0555 : 0777), 0);
        const int status = inChild([&] {
            // Root ignores the folder's mode, so the read-only case works only under an ordinary
            // user; the other case needs no change of user.
            if (c.readOnlyFolder && !becomeOrdinaryUser()) return 3;
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit small{64, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 4;
            // Reaching the return at all shows that the process outlived the refused write.
            return WritePrivateProfileString("A", "k", QString(200, u'x'), file) ? 1 : 0;
        });
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status;
        EXPECT_EQ(contents("f/TEST.INI"), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"TEST.INI"});
    }
}

TEST_F(ProfileTest, FullDiskLeavesOldFileWholeAndNoTemporary) {
    // A small file system of its own, filled up, in a child with a mount namespace of its
    // own, so that the mount goes away with the child. The child checks the file itself.
    constexpr int kSkip = 77;
    struct Case {
        const char* name;
        bool readOnlyFolder;
    } cases[] = {{"replacement beside the file", false}, {"in place in a read-only folder", true}};
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QByteArray before = "[A]\r\nk=small\r\n[B]\r\nj=1\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit codes: 1 the write reported success, 2 setup failed, 3 root could not be given up,
        // 4 the old bytes changed, 5 something was left in the folder. 77 lies apart from these
        // and means that the mount was not possible.
        const int status = inChild([&]() -> int {
            const QByteArray mountPoint = QFile::encodeName(disk);
            // Making the mounts private comes before mounting the tmpfs; on a shared mount tree it
            // would otherwise appear in the parent's namespace too and outlast the child.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0)
                return kSkip;
            const QString folder = disk + "/f";
            const QString file = folder + "/TEST.INI";
            if (!QDir().mkpath(folder) || !fixture::writeFile(QFile::encodeName(file).toStdString(),
                                                              fixture::Bytes().text(before.toStdString())))
                return 2;
            ::chmod(QFile::encodeName(file).constData(), 0666);
            // Fill what is left of the disk.
            QFile filler(disk + "/FILLER");
            if (!filler.open(QIODevice::WriteOnly)) return 2;
            const QByteArray block(4096, 'f');
            // QFile buffers, so write() alone may succeed on a full disk. The flush hands the
            // block to the system, and the first failure ends the loop.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            ::chmod(QFile::encodeName(folder).constData(), c.readOnlyFolder ? 0555 : 0777);
            if (c.readOnlyFolder && !becomeOrdinaryUser()) return 3;
            // The loop stopped when 4096 bytes no longer fitted, so a value of 8192 cannot be
            // stored by either route.
            if (WritePrivateProfileString("A", "k", QString(8192, u'x'), file)) return 1;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != before) return 4;
            if (QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) !=
                QStringList{"TEST.INI"})
                return 5;
            return 0;
        });
        // Skips the whole test, not just this row, since the other row needs the same mount.
        if (exitedWith(status, kSkip)) GTEST_SKIP() << "no small file system can be mounted here";
        EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status;
    }
}

TEST_F(ProfileTest, TwoWritersInTwoProcessesKeepEveryKey) {
    const QString file = path("SHARED.INI");
    // A write reads the file, adds its key and puts back the whole. If both processes started from
    // the same state, the later one would drop the other's key, so a missing lock shows up as a
    // count below 600.
    constexpr int kWrites = 300;
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        // Forks directly because inChild() waits for its child to end, and here the two writers
        // have to overlap. The file does not exist yet, so they also compete to create it and its
        // section.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kWrites; ++i)
                if (!WritePrivateProfileString("Shared", prefix + QString::number(i), QString::number(i),
                                               file))
                    ++failed;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(exitedWith(status, 0)) << status;
    }
    clearProfileCache();
    int kept = 0;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kWrites; ++i)
            if (get("Shared", prefix + QString::number(i), file) == QString::number(i)) ++kept;
    EXPECT_EQ(kept, 2 * kWrites);
    // Two headers would mean that both writers added the section; the lookup would then see just
    // the first one's keys.
    EXPECT_EQ(contents("SHARED.INI").count("[Shared]"), 1);
    EXPECT_EQ(entries(), QStringList{"SHARED.INI"});
}

TEST_F(ProfileTest, HugeFilesReadWithinBoundedMemory) {
    // Millions of short lines, and one value of megabytes: a read looks at them without
    // building anything per line, and hands out no more than the buffer takes.
    QByteArray many(24 * 1024 * 1024, '\n');
    many.prepend("[A]\r\nk=first\r\n");
    many.append("[B]\r\nlast=found\r\n[C]\r\nbig=" + QByteArray(10 * 1024 * 1024, 'v') + "\r\n");
    const QString file = write(many);
    // Runs in a child because the hard limit is lowered as well, which an ordinary process cannot
    // undo.
    const int status = inChild([&] {
        // The address space the child already uses, plus room for the file and a little.
        rlimit limit{};
        QFile statusFile("/proc/self/status");
        if (!statusFile.open(QIODevice::ReadOnly)) return 3;
        const QByteArray text = statusFile.readAll();
        const qsizetype at = text.indexOf("VmSize:");
        if (at < 0) return 3;
        // VmSize is given in kB, hence the factor 1024; 7 is the length of "VmSize:". The figure
        // includes memory taken over from the parent, such as the test data, so the limit has to
        // be set on top of it.
        const rlim_t used =
            text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().split(' ').front().toULongLong() *
            1024;
        limit.rlim_cur = limit.rlim_max = used + 160ull * 1024 * 1024;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 4;
        QString out;
        if (GetPrivateProfileString("A", "k", "", out, 128, file) != 5 || out != "first") return 1;
        // Section B lies behind all the empty lines, so this read has to pass over the full 24
        // MiB.
        if (GetPrivateProfileString("B", "last", "", out, 128, file) != 5 || out != "found") return 1;
        // The value has ten million characters and the buffer takes three and the terminating
        // zero.
        if (GetPrivateProfileString("C", "big", "", out, 4, file) != 3 || out != "vvv") return 1;
        return 0;
    });
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status;
}
