// The DLL overrides of a prefix's user.reg: the lines of the key as Wine writes them, its
// escapes, the names a module file is found by, the lines that are no overrides, damaged
// and oversized files, the reading in pieces, and the prefix's table read again only
// when the file changed.
#include "platform/DllOverrides.h"

#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/TextBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

QByteArray bytesOf(const fixture::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data.data()), qsizetype(b.size()));
}

DllOverrides parse(const fixture::Bytes& b) {
    return parseDllOverrides(bytesOf(b));
}

DllOverrides overridesOf(const std::vector<std::string>& lines) {
    return parse(fixture::userReg({{fixture::kDllOverridesKey, lines}}));
}

const std::optional<QString> none = std::nullopt;

struct LookupCase {
    const char* what;
    std::vector<std::string> lines; // of the overrides key
    QString fileName;
    std::optional<QString> expected;
};

TEST(DllOverridesTest, AModuleFileFindsItsEntry) {
    const std::vector<LookupCase> cases = {
        {"name without .dll", {R"("comctl32"="native,builtin")"}, "COMCTL32.DLL", "native,builtin"},
        {"name with .dll", {R"("comctl32.dll"="native")"}, "comctl32.dll", "native"},
        {"entry in upper case", {R"("COMCTL32"="builtin")"}, "ComCtl32.Dll", "builtin"},
        {"starred entry", {R"("*d3d9"="native")"}, "D3D9.DLL", "native"},
        {"starred entry with .dll", {R"("*d3d9.dll"="native")"}, "d3d9.dll", "native"},
        {"own name before the starred one",
         {R"("*ole32"="builtin")", R"("ole32"="native")"},
         "OLE32.DLL",
         "native"},
        {"a driver by its whole name", {R"("winex11.drv"="builtin")"}, "WINEX11.DRV", "builtin"},
        {"a driver is not found without its extension", {R"("winex11"="builtin")"}, "WINEX11.DRV", none},
        {"another extension is no .dll", {R"("mouse"="native")"}, "MOUSE.DLL16", none},
        {"an empty value is the module disabled", {R"("msxml3"="")"}, "MSXML3.DLL", QString()},
        {"an expandable string", {R"("ddraw"=str(2):"native,builtin")"}, "DDRAW.DLL", "native,builtin"},
        {"a number is no override", {R"("ddraw"=dword:00000001)"}, "DDRAW.DLL", none},
        {"the last of two entries", {R"("ddraw"="native")", R"("DDraw"="builtin")"}, "ddraw.dll", "builtin"},
        {"the default value is no module", {R"(@="native")"}, "@.DLL", none},
        {"an escaped quote and backslash", {R"("q\"x\\y"="n\"b")"}, R"(Q"X\Y.DLL)", R"(n"b)"},
        {"a non-ASCII letter as \\x", {R"("*B\xe4r"="builtin")"}, QString::fromUtf8("BÄR.DLL"), "builtin"},
        {"\\x padded before a hex letter", {R"("\x00e4b"="x")"}, QString::fromUtf8("äb.dll"), "x"},
        {"\\x of four digits before a letter",
         {R"("\x4e2da"="native")"},
         QString::fromUtf8("中A.DLL"),
         "native"},
        {"a surrogate pair", {R"("\xd83d\xde001"="z")"}, QString::fromUtf8("😀1.dll"), "z"},
        {"raw UTF-8",
         {"\"stra\xC3\x9F"
          "e\"=\"native\""},
         QString::fromUtf8("STRAßE.DLL"),
         "native"},
        {"octal and C escapes",
         {R"("c\1d\nq"="y\tz")"},
         QString("c\x01"
                 "d\nq.dll"),
         "y\tz"},
        {"carriage return line ends", {"\"crlf\"=\"native\"\r"}, "CRLF.DLL", "native"},
        {"after a continued hex value",
         {R"("bin"=hex:00,11,22,33,\)", "  44,55,66,\\", "  77", R"("after"="builtin")"},
         "AFTER.DLL",
         "builtin"},
        {"a continued hex value is no entry of its own",
         {R"("bin"=hex:00,11,\)", R"(  "fake"="native")"},
         "FAKE.DLL",
         none},
        {"a continued line without indentation",
         {R"("bin"=hex:00,11,\)", R"("fake"="native")"},
         "FAKE.DLL",
         none},
        {"an unterminated name", {R"("open="native")", R"("next"="builtin")"}, "NEXT.DLL", "builtin"},
        {"an unterminated value", {R"("open"="native)"}, "OPEN.DLL", none},
        {"no equals sign", {R"("bare" "native")"}, "BARE.DLL", none},
        {"comment lines",
         {";\"commented\"=\"native\"", "#\"hashed\"=\"native\"", R"("real"="b")"},
         "REAL.DLL",
         "b"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(overridesOf(c.lines).overrideFor(c.fileName), c.expected);
    }
}

// Only the overrides key itself counts, found without regard to case; an application's
// own overrides and the keys around it do not.
TEST(DllOverridesTest, OnlyTheOverridesKeyCounts) {
    const DllOverrides o = parse(fixture::userReg({
        {"Software\\\\Wine\\\\AppDefaults\\\\game.exe\\\\DllOverrides", {R"("appone"="native")"}},
        {"Software\\\\Wine", {R"("wineone"="native")"}},
        {"software\\\\wine\\\\dlloverrides", {R"("lower"="native")"}},
        {"Software\\\\Wine\\\\DllOverrides\\\\Sub", {R"("sub"="native")"}},
        {"Software\\\\Wine\\\\Drivers", {R"("Audio"="pulse")"}},
        {fixture::kDllOverridesKey, {R"("own"="builtin")"}},
    }));
    EXPECT_EQ(o.overrideFor(u"LOWER.DLL"), "native");
    EXPECT_EQ(o.overrideFor(u"OWN.DLL"), "builtin");
    for (const char16_t* other : {u"APPONE.DLL", u"WINEONE.DLL", u"SUB.DLL", u"AUDIO"})
        EXPECT_EQ(o.overrideFor(other), none) << QString::fromUtf16(other).toStdString();
    EXPECT_EQ(o.entries().size(), 2);
}

TEST(DllOverridesTest, DamagedFilesHoldWhatCanBeRead) {
    // Without the header line the file is no registry of Wine's.
    fixture::Bytes noHeader;
    noHeader.text("REGEDIT4\n\n[" + fixture::kDllOverridesKey + "] 1\n\"x\"=\"native\"\n");
    EXPECT_TRUE(parse(noHeader).isEmpty());
    EXPECT_TRUE(parseDllOverrides(QByteArray()).isEmpty());

    // Garbage between good lines: NULs, lone bytes that are no UTF-8, a key never closed,
    // a line of nothing but a backslash, a file that ends inside a string.
    fixture::Bytes b = fixture::userReg({});
    b.text("[" + fixture::kDllOverridesKey + "] 1\n");
    b.text("\"one\"=\"native\"\n");
    b.u8(0).u8(0xFF).u8(0xC3).text("\"zero\"=\"native\"\n");
    b.text("\"\x80\"=\"\xFE\"\n");
    b.text("\\\n");
    b.text("\"two\"=\"builtin\"\n");
    b.text("[never closed\n\"three\"=\"native\"\n");
    b.text("[" + fixture::kDllOverridesKey + "] 2\n\"four\"=\"native,builtin\"\n\"five\"=\"unterminated");
    const DllOverrides o = parse(b);
    EXPECT_EQ(o.overrideFor(u"one.dll"), "native");
    EXPECT_EQ(o.overrideFor(u"two.dll"), "builtin");
    EXPECT_EQ(o.overrideFor(u"three.dll"), none); // the unclosed key left the section
    EXPECT_EQ(o.overrideFor(u"four.dll"), "native,builtin");
    EXPECT_EQ(o.overrideFor(u"five.dll"), none);
    // The name that is no UTF-8 is kept with its replacement characters, not dropped whole.
    EXPECT_EQ(o.overrideFor(u"\uFFFD.dll"), QString(QChar(0xFFFD)));
}

TEST(DllOverridesTest, LongLinesAndManyEntriesAreBounded) {
    // A line over 64 KiB goes whole, also as a value continued over many lines; the
    // lines after it read as before.
    const std::string huge = "\"big\"=\"" + std::string(70000, 'n') + "\"";
    std::vector<std::string> lines = {huge, R"("small"="native")", R"("cont"=hex:00,\)"};
    for (int i = 0; i < 3000; ++i)
        lines.push_back("  00,11,22,33,44,55,66,77,88,99,00,11,22,33,44,55,66,77,88,99,00,11,22,\\");
    lines.push_back("  00");
    lines.push_back(R"("last"="builtin")");
    const DllOverrides o = overridesOf(lines);
    EXPECT_EQ(o.overrideFor(u"BIG.DLL"), none);
    EXPECT_EQ(o.overrideFor(u"SMALL.DLL"), "native");
    EXPECT_EQ(o.overrideFor(u"LAST.DLL"), "builtin");

    std::vector<std::string> many;
    for (qsizetype i = 0; i < DllOverrides::kMaxEntries + 10; ++i)
        many.push_back("\"m" + std::to_string(i) + "\"=\"native\"");
    const DllOverrides bounded = overridesOf(many);
    EXPECT_EQ(bounded.entries().size(), DllOverrides::kMaxEntries);
    EXPECT_EQ(bounded.overrideFor(u"m0.dll"), "native");
}

// The file is read in pieces of 64 KiB: a line across the border of two pieces is one
// line, and a file read from disk gives what its text gives.
TEST(DllOverridesTest, AFileReadsAsItsText) {
    QTemporaryDir dir;
    for (const size_t border : {size_t(65536), size_t(2 * 65536)}) {
        for (const size_t before : {size_t(1), size_t(5), size_t(12)}) {
            SCOPED_TRACE(std::to_string(border) + " - " + std::to_string(before));
            fixture::Bytes b = fixture::userReg({{fixture::kDllOverridesKey, {}}});
            const std::string entry = "\"across\"=\"native,builtin\"\n";
            // Comment lines fill the file up to `before` bytes ahead of the border.
            while (b.size() + before < border) {
                const size_t rest = border - before - b.size();
                b.text(rest == 1 ? std::string("\n")
                                 : ";" + std::string(std::min<size_t>(rest, 60000) - 2, 'c') + "\n");
            }
            ASSERT_EQ(b.size() + before, border);
            b.text(entry).text("\"tail\"=\"b\"");
            const QString path = dir.path() + "/user.reg";
            ASSERT_TRUE(fixture::writeFile(path.toStdString(), b));
            const DllOverrides read = readDllOverrides(path);
            EXPECT_EQ(read.overrideFor(u"ACROSS.DLL"), "native,builtin");
            EXPECT_EQ(read.overrideFor(u"TAIL.DLL"), "b"); // no line end at the end of the file
            EXPECT_EQ(read.entries(), parse(b).entries());
        }
    }
    EXPECT_TRUE(readDllOverrides(dir.path() + "/missing.reg").isEmpty());
    EXPECT_TRUE(readDllOverrides(dir.path()).isEmpty()); // a folder
}

// Past 64 MiB nothing more is read: a sparse file of zeros that long, then an entry.
TEST(DllOverridesTest, NothingPastTheReadLimit) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/user.reg";
    fixture::Bytes b = fixture::userReg({{fixture::kDllOverridesKey, {R"("early"="native")"}}});
    ASSERT_TRUE(fixture::writeFile(path.toStdString(), b));
    const QByteArray late = "\n\"late\"=\"native\"\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(64) * 1024 * 1024 + 10));
        f.write(late);
    }
    const DllOverrides o = readDllOverrides(path);
    EXPECT_EQ(o.overrideFor(u"EARLY.DLL"), "native");
    EXPECT_EQ(o.overrideFor(u"LATE.DLL"), none);
}

// The prefix's table: read once and handed out again while the file stays, read anew
// when it changed or the prefix is another one.
TEST(DllOverridesTest, ThePrefixTableFollowsItsFile) {
    fixture::TestPrefix prefix;
    EXPECT_TRUE(prefixDllOverrides()->isEmpty()); // no user.reg yet
    prefix.writeUserReg(fixture::userReg({{fixture::kDllOverridesKey, {R"("first"="native")"}}}));
    const std::shared_ptr<const DllOverrides> first = prefixDllOverrides();
    EXPECT_EQ(first->overrideFor(u"FIRST.DLL"), "native");
    EXPECT_EQ(prefixDllOverrides(), first);

    // Another file of the same size put in its place: a new inode, read anew.
    const QString path = prefix.root() + "/user.reg";
    const QString replacement = path + ".new";
    ASSERT_TRUE(fixture::writeFile(replacement.toStdString(),
                                   fixture::userReg({{fixture::kDllOverridesKey, {R"("other"="native")"}}})));
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);
    const std::shared_ptr<const DllOverrides> second = prefixDllOverrides();
    EXPECT_EQ(second->overrideFor(u"FIRST.DLL"), none);
    EXPECT_EQ(second->overrideFor(u"OTHER.DLL"), "native");
    EXPECT_EQ(first->overrideFor(u"FIRST.DLL"), "native"); // a table handed out stays as it was

    {
        fixture::TestPrefix another;
        EXPECT_TRUE(prefixDllOverrides()->isEmpty());
    }
}

} // namespace
