// The text view's text: the 10,240-byte cut and its marker lines, decoding, files that
// cannot be read, the search in the text and the line ends for the text box.
#include "inspect/TextFile.h"

#include "common/Language.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Repeats a ten-byte line and trims the rest: 25 gives two whole lines and "abcde", 0 gives
// nothing. The bytes are plain ASCII, so one byte is one character and the expected text can be
// cut by byte count.
QByteArray letters(qsizetype size) {
    QByteArray b;
    while (b.size() < size)
        b += "abcdefghi\n";
    b.truncate(size);
    return b;
}

class TextFile : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Each call replaces the same file.txt. The QFile closes as it goes out of scope, which
    // flushes the bytes before the caller reads the path.
    QString write(const QByteArray& bytes) {
        const QString path = dir.filePath("file.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // The language outlives a single test; without this reset the German set in
    // FilesThatCannotBeRead would reach the tests run after it.
    void TearDown() override { setGermanLanguage(false); }
};

TEST_F(TextFile, TheCutAtTenKilobytes) {
    const QString marker = QString::fromLatin1(textCutMarker);
    EXPECT_EQ(marker, QStringLiteral("\r\n_________\r\n |<10k>|  "));
    // 10,240 bytes still pass whole and 10,241 is the first size cut, so the marker appears only
    // where at least one byte was dropped.
    struct Case {
        qsizetype size;
        bool cut;
    } cases[] = {{0, false}, {10, false}, {10239, false}, {10240, false}, {10241, true}, {20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = letters(c.size);
        const FileText t = textViewText(write(bytes));
        EXPECT_TRUE(t.readable);
        EXPECT_EQ(t.cut, c.cut);
        const QString shown = QString::fromLatin1(bytes.left(10240));
        EXPECT_EQ(t.text, c.cut ? shown + marker : shown);
    }
}

TEST_F(TextFile, FilesThatCannotBeRead) {
    EXPECT_FALSE(textViewText(dir.filePath("missing.txt")).readable);
    EXPECT_FALSE(textViewText(dir.path()).readable);
    EXPECT_EQ(unreadableFileMessage("C:\\X.TXT"), QStringLiteral("The file 'C:\\X.TXT' cannot be read."));
    setGermanLanguage(true);
    EXPECT_EQ(unreadableFileMessage("C:\\X.TXT"), QStringLiteral("Die Datei 'C:\\X.TXT' kann nicht gelesen werden."));
}

TEST(DecodeFileText, Utf8ElseCodePage1252) {
    // With cut set, C3 A4 E2 82 gives ä from UTF-8 and only the unfinished E2 82 goes through code
    // page 1252, as â and ‚. Without it, a loose C3 at the end turns the whole text to 1252.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool cut;
        QString expected;
    } cases[] = {
        {"ASCII", "plain", false, "plain"},
        {"UTF-8", "Gr\xC3\xB6\xC3\x9F" "e", false, QString::fromUtf8("Größe")},
        {"byte-order mark dropped", "\xEF\xBB\xBFok", false, "ok"},
        {"code page 1252", "Gr\xF6\xDF" "e \x80\x81", false, QString::fromUtf8("Größe €\u0081")},
        {"UTF-8 broken at the end of a whole file is 1252", "a\xC3", false, QString::fromUtf8("aÃ")},
        {"UTF-8 broken by the cut", "\xC3\xA4\xE2\x82", true, QString::fromUtf8("ä\u00E2\u201A")},
        {"a cut file that is 1252 anyway", "\xE4\xE2\x82", true, QString::fromUtf8("äâ‚")},
        {"a byte 0 is kept", QByteArray("a\0b", 3), false, QString(QStringLiteral("a")) + QChar(0) + u'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeFileText(c.bytes, c.cut), c.expected);
    }
}

TEST(FindInText, FromThePlaceOnAndOnceRound) {
    const QString text = QStringLiteral("Alpha beta ALPHA gamma");
    // From 12 both places where "alpha" begins are passed, so the search goes round to 0; 99 lies
    // beyond the 22 characters and starts over too. An empty wanted text gives -1, not a hit at
    // the place.
    struct Case {
        const char* wanted;
        qsizetype from;
        qsizetype found;
    } cases[] = {
        {"alpha", 0, 0}, {"alpha", 1, 11}, {"alpha", 12, 0}, {"GAMMA", 0, 17},
        {"delta", 0, -1}, {"", 0, -1},     {"alpha", 99, 0}, {"a b", 0, 4},
        // A hit that begins before the place but reaches past it is found going round.
        {"beta", 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " from " + std::to_string(c.from));
        EXPECT_EQ(findInText(text, QString::fromLatin1(c.wanted), c.from), c.found);
    }
    EXPECT_EQ(findInText(QString(), QStringLiteral("x"), 0), -1);
}

TEST(WithLineFeeds, EveryLineEndBecomesOneLineFeed) {
    // A CR LF pair counts as one line end: the two pairs after d give two line feeds, not four.
    EXPECT_EQ(withLineFeeds(QStringLiteral("a\r\nb\rc\nd\r\n\r\n")), QStringLiteral("a\nb\nc\nd\n\n"));
    EXPECT_EQ(withLineFeeds(QStringLiteral("\r")), QStringLiteral("\n"));
}

} // namespace
