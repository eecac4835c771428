// The version column over NE, PE and LE fixtures in a throw-away prefix: the four
// unsigned parts, the placeholder in both languages, and the error mode put back.
#include "inspect/VersionText.h"
#include "common/Language.h"
#include "inspect/ExeProbe.h"
#include "platform/Kernel.h"
#include "platform/Version.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/TestPrefix.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::Bytes;

// Builds small NE, PE and LE files with chosen version numbers, writes them to drive C of a
// temporary prefix and compares the text that fileVersionText returns for their DOS paths. The
// block made here goes into a file spec, the spec into bytes, and put() turns the bytes into a
// path. Tests that look at the text set the language first, because the placeholder depends on it.
// The language, the version cache and the error mode outlive a single test, so they are cleared or
// restored around it.
fixture::VersionInfo version(uint32_t ms, uint32_t ls) {
    fixture::VersionInfo v;
    v.fileVersionMS = ms;
    v.fileVersionLS = ls;
    // A product version unlike the file version, so that the wrong field shows.
    v.productVersionMS = 0x00090009;
    v.productVersionLS = 0x00090009;
    // The key is the language 0409 followed by the code page 04E4, the same pair as the
    // translation entry below. The description "Fixture" comes back in the suffix checked in
    // NoVersionWithoutTheFixedPartSignature.
    v.tables.push_back({"040904E4", {{"FileDescription", "Fixture"}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

Bytes neWith(uint32_t ms, uint32_t ls) {
    fixture::NeSpec s;
    s.version = version(ms, ls);
    return fixture::neFile(s);
}

class VersionTextTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    // Read while the fixture is constructed, before a test body can change the language, so
    // TearDown restores the setting the process had.
    bool savedLanguage = germanLanguage();

    // Tests reuse names such as NOVER.DLL and TOOLBOX.DLL, the latter with different versions, so
    // a result kept from an earlier test must not answer for a new file.
    void SetUp() override { clearVersionCache(); }
    void TearDown() override { setGermanLanguage(savedLanguage); }

    // The name is relative to the root of drive C. Writing the same name again is expected: the
    // language loops put their files once per language.
    QString put(const QString& name, const Bytes& bytes) {
        prefix.writeC(name, bytes);
        return "C:\\" + name;
    }
};

// The parts are the high and low words of the MS value, then those of the LS value. 0x000A0000 and
// 0x4A610001 give 10, 0, 0x4A61 = 19041 and 1. In HIGHBIT.DLL three words are 0x8000 or more and
// one is 0xFFFF twice over, so a signed 16-bit reading would print negative numbers.
TEST_F(VersionTextTest, FourUnsignedParts) {
    fixture::PeSpec pe;
    pe.versions.push_back({0x0409, version(0x00040000, 0x00000950)});
    fixture::PeSpec pe64;
    pe64.pe32plus = true;
    pe64.versions.push_back({0x0409, version(0x000A0000, 0x4A610001)});
    fixture::LeSpec le;
    le.version = version(0x00040000, 0x0000045F);

    struct Case {
        const char* name;
        Bytes bytes;
        const char* expected;
    } cases[] = {
        {"TOOLBOX.DLL", neWith((3u << 16) | 10, 103), "3.10.0.103"},
        {"ONE.DLL", neWith(0x00010000, 0), "1.0.0.0"},
        {"ZERO.DLL", neWith(0, 0), "0.0.0.0"},
        {"HIGHBIT.DLL", neWith(0xFFFF8000u, 0x8001FFFFu), "65535.32768.32769.65535"},
        {"PE32.DLL", fixture::peFile(pe), "4.0.0.2384"},
        {"PE64.DLL", fixture::peFile(pe64), "10.0.19041.1"},
        {"VDEV.386", fixture::leFile(le), "4.0.0.1119"},
    };
    // The digits must be the same in both languages; only the placeholder is translated.
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (german ? " German" : " English"));
            EXPECT_EQ(fileVersionText(put(QString::fromLatin1(c.name), c.bytes)), c.expected);
        }
    }
}

TEST_F(VersionTextTest, PlaceholderWithoutAReadableBlock) {
    // A resource whose length covers less than the fixed part.
    fixture::NeSpec shortBlock;
    shortBlock.version = version(0x00030000, 0);
    Bytes tooShort = fixture::neFile(shortBlock);
    // The word at 0x24 of the NE header is the offset of the resource table, counted from that
    // header and stored low byte first.
    const size_t resources =
        tooShort.data[fixture::kNeHeaderOffset + 0x24] | tooShort.data[fixture::kNeHeaderOffset + 0x25] << 8;
    // The table opens with a 2-byte alignment shift and an 8-byte type entry; the first resource
    // entry then holds its 2-byte offset before its length.
    tooShort.putU16le(fixture::kNeHeaderOffset + resources + 2 + 8 + 2, 1); // rnLength: one unit

    // No process writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    const QString fifo = prefix.driveC() + "/PIPE.DLL";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const bool root = geteuid() == 0;
    // The file holds a valid version, so the placeholder can only come from the denied read.
    const QString locked = put("LOCKED.DLL", neWith(0x00030000, 0));
    if (!root) {
        ASSERT_EQ(chmod(QFile::encodeName(prefix.driveC() + "/LOCKED.DLL").constData(), 0), 0);
    }

    QStringList paths = {
        put("NOVER.DLL", fixture::neFile({})),
        put("NOVER32.DLL", fixture::peFile({})),
        put("DOS.EXE", fixture::dosFile()),
        put("PIC.BMP", fixture::bitmapFile(16, 16, 1)),
        put("SHORT.DLL", tooShort),
        put("EMPTY.DLL", Bytes()),
        "C:\\GONE.DLL",
        "C:\\PIPE.DLL",
    };
    if (!root) paths.append(locked); // permissions do not stop reads for root
    // The same paths are asked for in German and then in English, so a placeholder remembered as
    // text from the first round would fail the second.
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString() + (german ? " German" : " English"));
            EXPECT_EQ(fileVersionText(path), german ? "<Version fehlt>" : "<no version>");
        }
    }
}

// Without a fixed part whose dwSignature is 0xFEEF04BD the block has no version number:
// the bytes at the fixed offsets then belong to a key such as "StringFileInfo".
TEST_F(VersionTextTest, NoVersionWithoutTheFixedPartSignature) {
    fixture::VersionInfo noFixed = version(0x00030000, 0);
    noFixed.fixedPart = false;
    fixture::VersionInfo badSignature = version(0x00030000, 0);
    // One less than the valid signature, with the version numbers left intact, so that only the
    // signature check can reject the block.
    badSignature.signature = 0xFEEF04BC;
    fixture::NeSpec ne;
    ne.version = noFixed;
    fixture::NeSpec neBad;
    neBad.version = badSignature;
    fixture::PeSpec pe;
    pe.versions.push_back({0x0409, noFixed});
    fixture::LeSpec le;
    le.version = badSignature;
    // The control case: a block of the same kind with its fixed part in order still gives a
    // number, 0x0000000A becoming the last part, 10.
    fixture::NeSpec good;
    good.version = version(0x00030000, 0x0000000A);

    struct Case {
        const char* name;
        Bytes bytes;
        const char* english;
    } cases[] = {
        {"NOFIXED.DLL", fixture::neFile(ne), "<no version>"},
        {"BADSIG.DLL", fixture::neFile(neBad), "<no version>"},
        {"NOFIXED32.DLL", fixture::peFile(pe), "<no version>"},
        {"BADSIG.386", fixture::leFile(le), "<no version>"},
        {"GOOD.DLL", fixture::neFile(good), "3.0.0.10"},
    };
    setGermanLanguage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileVersionText(put(QString::fromLatin1(c.name), c.bytes)), c.english);
    }
    // The rest of the block is still read: the description suffix needs no fixed part.
    EXPECT_EQ(versionDescriptionSuffix(put("NOFIXED.DLL", fixture::neFile(ne))), " [(VerInfo) --> Fixture]");
}

TEST_F(VersionTextTest, ErrorModeIsPutBackOnEveryPath) {
    const QString withVersion = put("TOOLBOX.DLL", neWith(0x00030000, 0));
    const QString without = put("NOVER.DLL", fixture::neFile({}));
    // Puts a known mode in place and keeps the earlier one for the end of the test.
    const unsigned before = SetErrorMode(SEM_FAILCRITICALERRORS);
    for (const QString& path : {withVersion, without, QString("C:\\GONE.DLL")}) {
        SCOPED_TRACE(path.toStdString());
        fileVersionText(path);
        // SetErrorMode returns the mode it replaces, so passing the value already expected reads
        // the current mode without changing it.
        EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), unsigned(SEM_FAILCRITICALERRORS));
    }
    SetErrorMode(before);
}

TEST_F(VersionTextTest, LanguageIsThatOfTheMomentOfTheCall) {
    const QString path = put("NOVER.DLL", fixture::neFile({}));
    setGermanLanguage(true);
    // The text is kept across the language switch: the string already made stays German, while a
    // new call for the same path answers in English.
    const QString made = fileVersionText(path);
    setGermanLanguage(false);
    EXPECT_EQ(made, "<Version fehlt>");
    EXPECT_EQ(fileVersionText(path), "<no version>");
}

} // namespace
