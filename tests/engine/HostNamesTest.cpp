// Host names between bytes and texts: every name decodes readably and encodes back to
// the bytes of the entry it was read from.
#include "platform/HostNames.h"
#include "platform/Files.h"
#include "tests/fixtures/TemporaryFolder.h"
#include "tests/fixtures/QtPrinters.h"

#include <QSet>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Passes the bytes straight to open(), so the name reaches the disk without any text conversion.
// An existing file is emptied and counts as success.
bool makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

} // namespace

TEST(HostNames, DecodeUtf8AsUtf8AndEverythingElseAsCodePage1252) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    // One bad byte turns the whole name to 1252: in "caf C3 A9 FF" the pair C3 A9 would be é, but
    // the FF after it makes them Ã and ©. Overlong forms, surrogates and cut sequences count as
    // bad too. Byte 81, which 1252 leaves undefined, becomes U+0081, so that it can be turned
    // back.
    const std::vector<Case> cases = {
        {"ASCII", "USER.EXE", "USER.EXE"},
        {"UTF-8",
         "stra\xC3\x9F"
         "e.dll",
         QString::fromUtf8("straße.dll")},
        {"Latin-1 U umlaut",
         "\xDC"
         "BER.DLL",
         QString::fromUtf8("ÜBER.DLL")},
        {"Latin-1 y diaeresis", "\xFF.dll", QString::fromUtf8("ÿ.dll")},
        {"1252 euro sign", "\x80.dll", QString::fromUtf8("€.dll")},
        {"undefined in 1252", "\x81.dll", QString(QChar(0x81)) + ".dll"},
        {"valid then invalid UTF-8", "caf\xC3\xA9\xFF", QString::fromUtf8("cafÃ©ÿ")},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         QString("a") + QChar(0xC0) + QChar(0xAF) + "b"},
        {"encoded surrogate", "\xED\xA0\x80", QString(QChar(0xED)) + QChar(0xA0) + QChar(0x20AC)},
        {"cut sequence", "x\xE2\x82", QString("x") + QChar(0xE2) + QChar(0x201A)},
        {"byte-order mark kept", "\xEF\xBB\xBFx", QString(QChar(0xFEFF)) + "x"},
        {"beyond the BMP", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeHostName(c.bytes), c.text);
    }
    // A path is decoded one component at a time.
    EXPECT_EQ(decodeHostPath("/home/j\xC3\xBCrgen/\xDC.dll"), QString::fromUtf8("/home/jürgen/Ü.dll"));
}

TEST(HostNames, EveryDecodedNameEncodesToTheBytesOnDisk) {
    fixture::TemporaryFolder tmp;
    const QByteArray dir = tmp.path().toUtf8();
    const std::vector<QByteArray> names = {
        "plain.dll",
        "stra\xC3\x9F"
        "e.dll",
        "\xDC"
        "BER.DLL",
        "\xFF.dll",
        "\x81\x8D\x8F\x90\x9D.dll",
        "caf\xC3\xA9\xFF",
        "\xEF\xBB\xBF"
        "bom",
        "esc\x1B[2J.dll",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        // The file must exist before its text is encoded, since the text alone does not tell the
        // spelling: byte FF and the UTF-8 pair C3 BF both read as ÿ. "caf C3 A9 FF" decodes to six
        // characters that would take nine bytes in UTF-8, but must come back as the six on disk.
        ASSERT_TRUE(makeFile(dir + '/' + name));
        const QString text = decodeHostPath(dir + '/' + name);
        EXPECT_EQ(encodeHostPath(text), dir + '/' + name);
    }
}

TEST(HostNames, TypedNamesFindTheirLatin1SpellingAndNewNamesAreUtf8) {
    fixture::TemporaryFolder tmp;
    const QByteArray dir = tmp.path().toUtf8();
    // The literal is split because b and e are hex digits and would extend the escape.
    ASSERT_TRUE(makeFile(dir + "/\xDC"
                               "ber.dll"));
    ASSERT_EQ(::mkdir(dir + "/M\xFCll", 0755), 0);
    ASSERT_TRUE(makeFile(dir + "/M\xFCll/x.dll"));
    // Two separate files whose names decode to the same text, for the case where both spellings
    // exist.
    ASSERT_TRUE(makeFile(dir + "/both-\xC3\x9C"));
    ASSERT_TRUE(makeFile(dir + "/both-\xDC"));
    struct Case {
        const char* what;
        QString path;
        QByteArray bytes;
    };
    const QString d = tmp.path();
    // The path is matched component by component: "Müll" is found in its 1252 spelling, and x.dll
    // is then looked up inside it. Where neither spelling exists, as for "neu-ä.dll", the result
    // is UTF-8.
    const std::vector<Case> cases = {
        {"typed as Unicode, stored in 1252", d + QString::fromUtf8("/Über.dll"),
         dir + "/\xDC"
               "ber.dll"},
        {"a folder in 1252 on the way", d + QString::fromUtf8("/Müll/x.dll"), dir + "/M\xFCll/x.dll"},
        {"new file", d + QString::fromUtf8("/neu-ä.dll"), dir + "/neu-\xC3\xA4.dll"},
        {"both spellings: UTF-8 wins", d + QString::fromUtf8("/both-Ü"), dir + "/both-\xC3\x9C"},
        {"outside 1252", d + QString::fromUtf8("/α.dll"), dir + "/\xCE\xB1.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodeHostPath(c.path), c.bytes);
    }
}

TEST(HostNames, CurrentFolderLinksAndCanonicalPathsKeepTheirBytes) {
    fixture::TemporaryFolder tmp;
    const QByteArray dir = tmp.path().toUtf8();
    const QByteArray latin = dir + "/Gr\xFC\xDF"
                                   "e";
    ASSERT_EQ(::mkdir(latin.constData(), 0755), 0);
    ASSERT_EQ(::symlink(latin.constData(), (dir + "/link").constData()), 0);
    const QString latinText = tmp.path() + QString::fromUtf8("/Grüße");

    EXPECT_EQ(readHostLink(tmp.path() + "/link"), std::optional<QString>(latinText));
    // Both sides are made canonical instead of comparing with latinText, because the temporary
    // folder may itself be reached through a link.
    EXPECT_EQ(canonicalHostPath(tmp.path() + "/link"), canonicalHostPath(latinText));
    EXPECT_TRUE(canonicalHostPath(latinText).endsWith(QString::fromUtf8("/Grüße")));
    EXPECT_EQ(canonicalHostPath(tmp.path() + "/missing"), QString());

    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    // The current folder belongs to the whole process, so it is put back below. Use EXPECT between
    // the two chdir calls: a failing ASSERT would return early and leave later tests in a folder
    // that is being removed.
    ASSERT_EQ(::chdir(latin.constData()), 0);
    EXPECT_EQ(currentHostDirectory(), canonicalHostPath(latinText));
    // No folder "a" is made here, so "a/.." has to be resolved from the text and not on disk.
    EXPECT_EQ(absoluteHostPath("a/../x.dll"), canonicalHostPath(latinText) + "/x.dll");
    ASSERT_EQ(::chdir(saved), 0);
}

// A folder's entries as a directory read gives them (their texts, and bytes only for names
// that are not ASCII) become the bytes of their paths again, in a folder of any name; only
// a path that is ASCII throughout keeps no bytes.
TEST(HostNames, FolderEntriesGetTheirPathBytesBackAndOnlyAsciiPathsKeepNone) {
    fixture::TemporaryFolder tmp;
    const QByteArray top = encodeHostPath(tmp.path());
    // The last folder comes with its slash, the others without; HostFolder must end both kinds in
    // exactly one.
    const std::vector<QByteArray> folders = {"plain", "d\xFF", "u\xC3\xBC", "e\x80/"};
    const std::vector<QByteArray> names = {"A.DLL", "\xFF.dll", "caf\xC3\xA9.dll", "\x80x.dll",
                                           "\xEF\xBB\xBF"
                                           "bom"};
    auto ascii = [](const QByteArray& bytes) {
        // char may be signed, in which case FF would be -1 and pass as ASCII without the cast.
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    };
    for (const QByteArray& folder : folders) {
        SCOPED_TRACE(folder.toHex().toStdString());
        const QByteArray folderBytes = top + '/' + folder;
        ASSERT_EQ(::mkdir(folderBytes.constData(), 0755), 0);
        QSet<QByteArray> made;
        for (const QByteArray& name : names) {
            const QByteArray path = (folderBytes.endsWith('/') ? folderBytes : folderBytes + '/') + name;
            ASSERT_TRUE(makeFile(path));
            made.insert(path);
        }
        const QString folderText = decodeHostPath(folderBytes);
        // ofPath gets only the text and ofBytes the bytes themselves. The folder already exists at
        // this point, so both must arrive at the same bytes, also for "d FF".
        const HostFolder byPath = HostFolder::ofPath(folderText);
        const HostFolder byBytes = HostFolder::ofBytes(folderBytes);
        for (const HostFolder* f : {&byPath, &byBytes}) {
            EXPECT_TRUE(f->bytes.endsWith('/') && !f->bytes.endsWith("//"));
            EXPECT_TRUE(f->text.endsWith('/') && !f->text.endsWith(QStringLiteral("//")));
            EXPECT_EQ(f->text, decodeHostPath(f->bytes));
            EXPECT_EQ(f->ascii, ascii(f->bytes));
        }
        EXPECT_EQ(byPath.bytes, byBytes.bytes);
        EXPECT_EQ(byPath.text, byBytes.text);

        const MatchingFiles read = readMatchingFiles(folderText, QStringLiteral("*"));
        // names and bytes are parallel lists walked with one index, so a wrong count ends the test
        // here.
        ASSERT_EQ(read.names.size(), qsizetype(names.size()));
        // A directory read has no fixed order, so the paths are compared as sets.
        QSet<QByteArray> found;
        for (qsizetype i = 0; i < read.names.size(); ++i) {
            const QByteArray& nameBytes = read.bytes[size_t(i)];
            const QString& name = read.names[i];
            SCOPED_TRACE(name.toStdString());
            const QByteArray path = byPath.pathBytes(nameBytes, name);
            found.insert(path);
            EXPECT_EQ(decodeHostPath(path), byPath.text + name);
            // ASCII is judged over the whole path: A.DLL keeps its bytes in the folder "d FF"
            // although its own name is plain ASCII.
            const QByteArray kept = byPath.keptPathBytes(nameBytes, name);
            EXPECT_EQ(kept.isEmpty(), ascii(path));
            if (!kept.isEmpty()) {
                EXPECT_EQ(kept, path);
            }
            // With nothing kept, the path is rebuilt from the text, so both ways must lead to the
            // same bytes.
            EXPECT_EQ(keptBytesOr(kept, byPath.text + name), path);
        }
        EXPECT_EQ(found, made);
    }
}
