// Line-by-line reading of pseudo-files: lines across the reader's buffer, lines too long
// to keep, and files that cannot be read.
#include "platform/PseudoFiles.h"
#include "tests/fixtures/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes small files and reads them back through forEachLine, collecting the lines it hands to its
// callback. The cases place line ends, buffer edges and the length limit against each other, then
// check that unreadable paths return false.
constexpr qsizetype kChunk = 64 * 1024; // the reader's buffer

QList<QByteArray> linesOf(const QString& path, qsizetype maxLine, bool* ok = nullptr) {
    QList<QByteArray> lines;
    const bool read =
        forEachLine(path, maxLine, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    // The callback's bytes are copied above, so the lines outlive the read.
    if (ok) *ok = read;
    return lines;
}

} // namespace

TEST(PseudoFiles, LinesAreWholeAcrossTheBufferAndTooLongOnesArePassedOver) {
    const QByteArray across(kChunk - 3, 'a'); // its line ends in the next buffer
    const QByteArray exact(1000, 'e');
    const QByteArray tooLong(1001, 't');
    const QByteArray tooLongAcross(3 * kChunk, 'l');
    struct Case {
        const char* what;
        QByteArray content;
        QList<QByteArray> lines;
    };
    // In "across the buffer", 2 + 65530 + 1 bytes come before "next", which therefore starts three
    // bytes before the 65536 edge and is split by it.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"last line without line end", "one\ntwo", {"one", "two"}},
        {"empty lines", "\n\nx\n", {"", "", "x"}},
        {"across the buffer",
         "b\n" + across.left(kChunk - 6) + "\nnext\n",
         {"b", across.left(kChunk - 6), "next"}},
        {"exactly the longest", exact + "\n" + tooLong + "\nafter\n", {exact, "after"}},
        {"too long across buffers", "x\n" + tooLongAcross + "\ny\n" + tooLongAcross, {"x", "y"}},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.path() + "/lines";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        bool ok = false;
        // The limit is 1000, except where the 65530-byte line must be kept; there it is 66536.
        EXPECT_EQ(linesOf(path, 1000 + (c.lines.contains(across.left(kChunk - 6)) ? kChunk : 0), &ok),
                  c.lines);
        // Passing over a line that is too long is not a failure.
        EXPECT_TRUE(ok);
    }
}

TEST(PseudoFiles, FilesThatCannotBeReadFail) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("folder");
    for (const QString& path : {tmp.path() + "/missing", tmp.path() + "/folder"}) {
        SCOPED_TRACE(path.toStdString());
        // Starts as true, so the false must come from the call.
        bool ok = true;
        EXPECT_TRUE(linesOf(path, 100, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
}
