// The path-based version services: size query, block read, value query, the kept block
// and the language names.
#include "platform/Version.h"

#include "platform/VersionResource.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace fixture;

namespace {

// Builds a description with one string table and one translation that agree: the key 040904E4 is
// language 0x0409 followed by code page 0x04E4, which is 1252. The key stays the same whatever
// language the resource is later filed under, so tests tell two versions apart by fileVersionMS or
// the description.
VersionInfo infoWith(uint32_t fileVersionMS, const std::string& description) {
    VersionInfo info;
    info.fileVersionMS = fileVersionMS;
    info.tables = {{"040904E4", {{"FileDescription", description}}}};
    info.translations = {{0x0409, 1252}};
    return info;
}

class VersionTest : public testing::Test {
  protected:
    void SetUp() override {
        // Kept blocks and the interface language outlive a single call, so both are reset here;
        // otherwise a test could be answered with what an earlier one left behind.
        clearVersionCache();
        setVersionInterfaceGerman(false);
    }
    // Runs even when an ASSERT ends the test early, so German never leaks into the next test.
    void TearDown() override { setVersionInterfaceGerman(false); }

    QString write(const QString& name, const Bytes& bytes) {
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(writeFile(path.toStdString(), bytes));
        return path;
    }

    QTemporaryDir dir;
};

// Makes the two calls in the order a caller has to: the size query supplies the handle and the
// buffer size for the read. An empty result means the size was 0. The buffer starts as spaces, so
// a zero byte that the read failed to write shows up when the block is compared.
std::vector<uint8_t> readBlock(const QString& path, uint32_t* handle = nullptr) {
    uint32_t h = 0;
    const uint32_t size = GetFileVersionInfoSize(path, &h);
    // Stored before the early return, so that callers can check the handle of a file without a
    // version too.
    if (handle) *handle = h;
    if (size == 0) return {};
    std::vector<uint8_t> block(size, ' ');
    EXPECT_TRUE(GetFileVersionInfo(path, h, size, block.data()));
    return block;
}

// Copies the value out of the block, so the result stays valid after the block is gone. A failed
// query gives nullopt, which keeps it distinct from a value of length 0.
std::optional<QByteArray> query(const std::vector<uint8_t>& block, const QString& path) {
    const void* value = nullptr;
    uint32_t len = 0;
    if (!VerQueryValue(block.data(), uint32_t(block.size()), path, &value, &len)) return std::nullopt;
    return QByteArray(static_cast<const char*>(value), len);
}

// The root path yields the fixed file information, where the high half of the file version is the
// third 32-bit field, at bytes 8 to 11; hence the minimum of 12. For version 3.10 it is
// 0x0003000A. A failed query gives 0, so the versions compared through this helper are all
// nonzero.
uint32_t fileVersionMS(const std::vector<uint8_t>& block) {
    const auto fixed = query(block, "\\");
    if (!fixed || fixed->size() < 12) return 0;
    uint32_t v = 0;
    std::memcpy(&v, fixed->constData() + 8, 4);
    return v;
}

} // namespace

TEST_F(VersionTest, FilesGiveTheirBlockAndTheResourceOffsetAsHandle) {
    const VersionInfo info = infoWith(0x0003000A, "Foo");
    PeSpec pe32, pe64;
    pe32.versions = {{0x0409, info}};
    pe64.pe32plus = true;
    pe64.versions = {{0x0409, info}};
    NeSpec neSpec;
    neSpec.version = info;
    LeSpec leSpec;
    leSpec.version = info;
    const struct {
        const char* name;
        Bytes file;
        bool hasVersion;
    } cases[] = {
        {"NE", neFile(neSpec), true},           {"PE32", peFile(pe32), true},
        {"PE32+", peFile(pe64), true},          {"LE", leFile(leSpec), true},
        {"NE without", neFile({}), false},      {"PE without", peFile({}), false},
        {"LE without", leFile({}), false},      {"DOS", dosFile(), false},
        {"text", Bytes{}.text("hello"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString(c.name).replace(' ', '_') + ".BIN", c.file);
        uint32_t handle = 1;
        const std::vector<uint8_t> block = readBlock(path, &handle);
        if (!c.hasVersion) {
            EXPECT_TRUE(block.empty());
            EXPECT_EQ(handle, 0u);
            continue;
        }
        // One expected block serves all four formats: the caller gets the same 16-bit layout
        // whether the file is NE, LE, PE32 or PE32+.
        EXPECT_EQ(block, versionBlock16(info).data);
        // 0x09 is the primary language part of 0x0409, matching the non-German interface set up
        // for the test.
        const auto where = locateVersionResource(ByteReader(c.file.data.data(), c.file.size()), 0x09);
        ASSERT_TRUE(where);
        EXPECT_EQ(handle, where->offset);
        EXPECT_EQ(fileVersionMS(block), 0x0003000Au);
        // The path is in lower case while the block holds 040904E4 and FileDescription, so the
        // lookup has to ignore case. The length 4 counts the terminating zero after Foo.
        EXPECT_EQ(query(block, "\\StringFileInfo\\040904e4\\filedescription"), QByteArray("Foo", 4));
    }
}

// The resource tree first, then the data of each resource in turn: a large resource before
// the version block puts the block in the tree's page, across a page end, at the end of
// the first window read or far past it; its block is the same wherever it lies.
TEST_F(VersionTest, AVersionBlockIsReadWhereverItLiesInALargeResourceSection) {
    const VersionInfo info = infoWith(0x00070009, "Far away");
    // Several sizes sit just below 4096 and 16384, for example 16300, which leaves 84 bytes to the
    // boundary, so the headers and the block fall around it.
    for (const size_t before : {size_t(0), size_t(3000), size_t(3900), size_t(12000), size_t(16000),
                                size_t(16300), size_t(40000), size_t(70000)}) {
        for (const bool pe32plus : {false, true}) {
            SCOPED_TRACE(testing::Message() << before << " bytes before, PE32+ " << pe32plus);
            PeSpec spec;
            spec.pe32plus = pe32plus;
            Bytes data;
            // The step of 7 runs through all 256 byte values before repeating, so a read from the
            // wrong offset picks up filler that does not look like the block.
            for (size_t i = 0; i < before; ++i)
                data.u8(uint8_t(i * 7));
            // Type 10 is below the 16 of RT_VERSION, and resource directories list their ids in
            // ascending order, so this data comes ahead of the version.
            spec.resources = {{10, 1, 0x0409, data}}; // RT_RCDATA
            spec.versions = {{0x0409, info}};
            const QString path = write(QStringLiteral("FAR%1%2.DLL").arg(before).arg(pe32plus), peFile(spec));
            const std::vector<uint8_t> block = readBlock(path);
            EXPECT_EQ(block, versionBlock16(info).data);
            EXPECT_EQ(fileVersionMS(block), 0x00070009u);
            EXPECT_EQ(query(block, "\\StringFileInfo\\040904e4\\FileDescription"), QByteArray("Far away", 9));
        }
    }
}

// A file without a version is kept as such between the size query and the read; written
// anew with one, under the same size and time where it can, it has its version.
TEST_F(VersionTest, AFileWithoutAVersionHasOneOnceItIsWrittenWithOne) {
    PeSpec with;
    with.versions = {{0x0409, infoWith(0x00030001, "Now")}};
    const QString path = write("LATER.DLL", peFile({}));
    EXPECT_EQ(GetFileVersionInfoSize(path, nullptr), 0u);
    // The repeated query must give the same answer when the first result has been kept.
    EXPECT_EQ(GetFileVersionInfoSize(path, nullptr), 0u);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    write("LATER.DLL", peFile(with));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(fileVersionMS(readBlock(path)), 0x00030001u);
    // And back: the version goes with it.
    write("LATER.DLL", peFile({}));
    EXPECT_EQ(GetFileVersionInfoSize(path, nullptr), 0u);
}

TEST_F(VersionTest, MissingAndUnreadableEntriesHaveNoVersion) {
    // Starts nonzero, so the 0 checked below proves that a failed query writes the handle.
    uint32_t handle = 7;
    EXPECT_EQ(GetFileVersionInfoSize(dir.path() + "/NOTHERE.DLL", &handle), 0u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(GetFileVersionInfoSize(dir.path(), &handle), 0u); // a directory
    char buffer[8] = {};
    EXPECT_FALSE(GetFileVersionInfo(dir.path() + "/NOTHERE.DLL", 0, sizeof buffer, buffer));
    PeSpec spec;
    spec.versions = {{0x0409, infoWith(1, "x")}};
    // The file does have a version, so the two failures below come from the zero size and the null
    // buffer alone.
    const QString path = write("A.DLL", peFile(spec));
    EXPECT_FALSE(GetFileVersionInfo(path, 0, 0, buffer));
    EXPECT_FALSE(GetFileVersionInfo(path, 0, sizeof buffer, nullptr));
}

TEST_F(VersionTest, DosPathsOpenThroughTheDrives) {
    TestPrefix prefix;
    NeSpec spec;
    spec.version = infoWith(0x00040000, "Bar");
    prefix.writeC("WINDOWS/SYSTEM/BAR.DRV", neFile(spec));
    const std::vector<uint8_t> block = readBlock("C:\\WINDOWS\\SYSTEM\\BAR.DRV");
    EXPECT_EQ(fileVersionMS(block), 0x00040000u);
}

TEST_F(VersionTest, TheInterfaceLanguageChoosesAmongPeLanguages) {
    PeSpec spec;
    // Each version number equals its language id, so the number read back names the resource that
    // was chosen.
    spec.versions = {{0x0409, infoWith(0x0409, "English")}, {0x0407, infoWith(0x0407, "Deutsch")}};
    const QString path = write("TWO.DLL", peFile(spec));
    // Each switch must take effect at once, even though the same file was just parsed.
    for (bool german : {false, true, false, true}) {
        SCOPED_TRACE(german);
        setVersionInterfaceGerman(german);
        EXPECT_EQ(fileVersionMS(readBlock(path)), german ? 0x0407u : 0x0409u);
    }
}

TEST_F(VersionTest, AFileRewrittenWithTheSameSizeAndTimeIsReadAnew) {
    PeSpec first, second;
    first.versions = {{0x0409, infoWith(0x00010000, "One")}};
    second.versions = {{0x0409, infoWith(0x00020000, "Two")}};
    const Bytes a = peFile(first), b = peFile(second);
    // One and Two have the same length to make this hold; with different sizes, the size alone
    // would give the rewrite away.
    ASSERT_EQ(a.size(), b.size());
    const QString path = write("SAME.DLL", a);
    uint32_t handle = 0;
    // This query comes before the rewrite, so a block of the first file may already be kept when
    // the read below asks for the second.
    const uint32_t size = GetFileVersionInfoSize(path, &handle);
    ASSERT_GT(size, 0u);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    write("SAME.DLL", b);
    // The very same modification time, to the nanosecond, as a quick rewrite can leave.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfo(path, handle, size, block.data()));
    EXPECT_EQ(fileVersionMS(block), 0x00020000u);
}

TEST_F(VersionTest, ALargeBlockIsHandedOutWholeOrCutToTheBuffer) {
    VersionInfo info = infoWith(0x00050000, "Large");
    // About 60000 bytes of strings; the fixed part and the first table come first.
    for (int i = 0; i < 30; ++i)
        info.tables[0].strings.emplace_back("Key" + std::to_string(i), std::string(1990, char('a' + i % 26)));
    NeSpec spec;
    spec.version = info;
    const QString path = write("BIG.DLL", neFile(spec));
    const std::vector<uint8_t> expected = versionBlock16(info).data;
    // Makes sure that the cut at 50000 below really removes something.
    ASSERT_GT(expected.size(), 50000u);

    uint32_t handle = 0;
    const uint32_t size = GetFileVersionInfoSize(path, &handle);
    ASSERT_EQ(size, expected.size());
    std::vector<uint8_t> whole(size);
    ASSERT_TRUE(GetFileVersionInfo(path, handle, size, whole.data()));
    EXPECT_EQ(whole, expected);

    // Cut to 50000 bytes: the copy stops there, and queries never reach past it.
    constexpr uint32_t cap = 50000;
    // The 16 extra bytes of 0xAA are a guard zone: any write past the stated size changes them.
    std::vector<uint8_t> cut(cap + 16, 0xAA);
    ASSERT_TRUE(GetFileVersionInfo(path, handle, cap, cut.data()));
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + cap, expected.begin()));
    EXPECT_TRUE(std::all_of(cut.begin() + cap, cut.end(), [](uint8_t v) { return v == 0xAA; }));
    int found = 0;
    // Keys beyond the cut may be missing, but a value that is found has to end within the first
    // 50000 bytes; ending exactly at the limit is allowed.
    for (const auto& [key, value] : info.tables[0].strings) {
        const void* p = nullptr;
        uint32_t len = 0;
        if (!VerQueryValue(cut.data(), cap, QString::fromStdString("\\StringFileInfo\\040904E4\\" + key), &p,
                           &len))
            continue;
        ++found;
        EXPECT_LE(static_cast<const uint8_t*>(p) + len, cut.data() + cap) << key;
    }
    // Without this the loop would also pass if every lookup failed.
    EXPECT_GT(found, 0);
    // At least 29 values of 1990 characters, 57710 bytes, lie ahead of Key29, so it is wholly
    // beyond the cut. Both output pointers may be null.
    EXPECT_FALSE(VerQueryValue(cut.data(), cap, "\\StringFileInfo\\040904E4\\Key29", nullptr, nullptr));
    EXPECT_EQ(fileVersionMS(std::vector<uint8_t>(cut.begin(), cut.begin() + cap)), 0x00050000u);
}

// The size counts the terminating zero: 8 leaves room for the 7 characters of English, and 1 and 0
// both leave none. An unknown id still gets a text.
TEST(VerLanguageName, NamesCommonLanguagesAndCutsToTheBuffer) {
    const struct {
        uint16_t id;
        int size;
        const char* name;
    } cases[] = {
        {0x0407, 50, "German"},
        {0x0409, 50, "English (United States)"},
        {0x0809, 50, "English (United Kingdom)"},
        {0x040C, 50, "French"},
        {0x0410, 50, "Italian"},
        {0x0C0A, 50, "Spanish (Modern Sort)"},
        {0x040A, 50, "Spanish (Traditional Sort)"},
        {0x0000, 50, "Language Neutral"},
        {0x7777, 50, "Unknown language"},
        {0x0409, 8, "English"}, // size less one characters
        {0x0407, 1, ""},
        {0x0407, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " size " << std::dec << c.size);
        // The old text must be replaced even when the size is 0.
        QString out = "stale";
        // The result is the length after cutting, so 0x0409 with size 8 returns 7 rather than the
        // 23 of the full name.
        EXPECT_EQ(VerLanguageName(c.id, out, c.size), int(strlen(c.name)));
        EXPECT_EQ(out, QString(c.name));
    }
}
