// Tests of the version viewer's decoding without a window: the fixed-info lines and their
// tables, the translations, the string lines, the forced search, the Copy report, damaged
// and oversized blocks, and quillmar --version-info.
#include "viewers/VersionInfoData.h"

#include "common/Language.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Builds the 16-bit block in memory and decodes it, so no file has to be located. The offset plays
// no part in the decoding here; it is the number shown in the Offset line.
VersionViewData viewOf(const fixture::VersionInfo& info, uint32_t offset = 0) {
    const fixture::Bytes block = fixture::versionBlock16(info);
    return versionViewFromBlock(block.data, offset);
}

// The value of a fixed-info line by its key.
QString fixedValue(const VersionViewData& view, const QString& key) {
    // The key ends at the first tab and the value is all that follows it. A line that is absent
    // gives "<missing>", which keeps it apart from a line with an empty value, as file type 0 has.
    for (const QString& line : fixedInfoLines(view))
        if (line.section('\t', 0, 0) == key) return line.section('\t', 1);
    return QStringLiteral("<missing>");
}

// The fixed part most tests here share. 0x30001 and 0x67 read as 3.1.0.103. The product version
// puts 0xFFFF in its first and last part, which must show as 65535 and not as a negative number.
// It has no string tables and no translations; tests add their own.
fixture::VersionInfo library() {
    fixture::VersionInfo v;
    v.fileVersionMS = 0x30001;
    v.fileVersionLS = 0x67;
    v.productVersionMS = 0xFFFF0002;
    v.productVersionLS = 0x0004FFFF;
    v.fileOS = 1;
    v.fileType = 2;
    v.fileDateMS = 0x00010002;
    v.fileDateLS = 0x00030004;
    return v;
}

TEST(VersionInfoData, fixedLinesOfAStandardLibrary) {
    const VersionViewData view = viewOf(library(), 0x1234);
    const QStringList lines = fixedInfoLines(view);
    // Taken from the same fixture block, so the expected line follows the builder if its layout
    // changes. The 52 bytes of the fixed part are written out, as that size is set by the format.
    const uint16_t total = uint16_t(fixture::versionBlock16(library()).size());
    const QStringList expected{
        "Offset\t0x00001234 (4660)",
        QString("Total Length\t%1 Bytes").arg(total),
        "Fixed Length\t52 Bytes",
        "Signature\t0xFEEF04BD",
        "Structure Version\t0x00010000",
        "File Version\t3.1.0.103",
        "Product Version\t65535.2.4.65535",
        "File Flags Mask\t0x0000003F",
        "File Flags\tNo File Flags",
        "File OS\tWindows (16 bit)",
        "File Type\tDynamic Link Library",
        "File Subtype\tunknown",
        "File Date\t1.2.3.4",
    };
    EXPECT_EQ(lines, expected);
}

TEST(VersionInfoData, fixedPartTables) {
    struct Case {
        const char* name;
        uint32_t flags, os, type, subtype;
        const char* key;
        const char* value;
    };
    // Flags are a sum of bits: 0x21 is 0x20 and 0x01, SpecialBuild and Debug. Each name but
    // SpecialBuild brings a blank after it, so 0x03 ends in one and 0x3F does not. 0xC0 holds none
    // of the six bits. The meaning of a subtype depends on the type: 3 is True Type for type 4 but
    // Language Driver for type 1. 10 is the last driver subtype with a name, and 11 falls to
    // Private.
    const Case cases[] = {
        {"flags 0x21", 0x21, 1, 1, 0, "File Flags", "Debug SpecialBuild"},
        {"flags 0x03 keep their blank", 0x03, 1, 1, 0, "File Flags", "Debug PreReleased "},
        {"every flag", 0x3F, 1, 1, 0, "File Flags", "Debug PreReleased Patched PrivateBuild InfoInferred SpecialBuild"},
        {"flags outside the table", 0xC0, 1, 1, 0, "File Flags", "No File Flags"},
        {"OS 0", 0, 0, 1, 0, "File OS", "undefined or unknown"},
        {"OS 5", 0, 5, 1, 0, "File OS", "Private"},
        {"OS DOS Windows 16", 0, 0x10001, 1, 0, "File OS", "Windows (16 bit) running with DOS"},
        {"OS NT", 0, 0x40004, 1, 0, "File OS", "Windows (32 bit) running with Windows NT"},
        {"OS OS/2 PM", 0, 0x20002, 1, 0, "File OS", "OS/2 (16 bit) running with PM 16"},
        {"type 0", 0, 1, 0, 0, "File Type", ""},
        {"type 6", 0, 1, 6, 0, "File Type", "Private"},
        {"type 7", 0, 1, 7, 0, "File Type", "Static Link Library"},
        {"TrueType font", 0, 1, 4, 3, "File Subtype", "True Type"},
        {"font subtype 0", 0, 1, 4, 0, "File Subtype", "Private"},
        {"application subtype 3", 0, 1, 1, 3, "File Subtype", "Language Driver"},
        {"driver subtype 10", 0, 1, 3, 10, "File Subtype", "Communications Driver"},
        {"driver subtype 11", 0, 1, 3, 11, "File Subtype", "Private"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so no flag or type is carried over from the case before.
        fixture::VersionInfo v;
        v.fileFlags = c.flags;
        v.fileOS = c.os;
        v.fileType = c.type;
        v.fileSubtype = c.subtype;
        EXPECT_EQ(fixedValue(viewOf(v), c.key), QString::fromUtf8(c.value));
    }
}

TEST(VersionInfoData, missingFixedPartShowsZeros) {
    fixture::VersionInfo v = library();
    // The block itself is still there, so the lines are shown with zeros. Only a view without any
    // block, as in the next test, has no lines at all.
    v.fixedPart = false;
    const VersionViewData view = viewOf(v);
    EXPECT_EQ(fixedValue(view, "Signature"), "0x00000000");
    EXPECT_EQ(fixedValue(view, "Fixed Length"), "0 Bytes");
    EXPECT_EQ(fixedValue(view, "File Version"), "0.0.0.0");
    EXPECT_EQ(fixedValue(view, "File OS"), "undefined or unknown");
}

TEST(VersionInfoData, noVersionDataGivesNoLines) {
    EXPECT_TRUE(fixedInfoLines(VersionViewData{}).isEmpty());
    // Two bytes are less than a block header. The length word in them says 4, yet the view shows
    // 0, so nothing is taken from a header that is not complete.
    const VersionViewData tiny = versionViewFromBlock({0x04, 0x00}, 0);
    EXPECT_EQ(fixedValue(tiny, "Total Length"), "0 Bytes");
    EXPECT_TRUE(tiny.translationCodes.empty());
    EXPECT_FALSE(forceTranslation(tiny));
}

TEST(VersionInfoData, translationsInDeclarationOrder) {
    fixture::VersionInfo v;
    // The code is language and code page as four hex digits each: 0x0407 with 1252 gives 040704E4,
    // and 932 gives 03A4. Code page 437 has no name in the table, so its entry ends after the
    // dashes, while its code is still listed.
    v.translations = {{0x0407, 1252}, {0x0409, 0}, {0x040C, 1251}, {0x0411, 932}, {0x0409, 437}};
    const VersionViewData view = viewOf(v);
    EXPECT_EQ(view.translationCodes,
              (std::vector<QString>{"040704E4", "04090000", "040C04E3", "041103A4", "040901B5"}));
    EXPECT_EQ(view.translationEntries,
              (QStringList{"German -- Windows, Multilingual", "English (United States) -- 7-bit ASCII",
                           "French -- Windows, Cyrillic",
                           "Japanese -- Windows, Japan (Shift - JIS X-0208)", "English (United States) -- "}));
}

TEST(VersionInfoData, stringLinesOfATranslation) {
    fixture::VersionInfo v;
    // The shown lines follow the viewer's own order, not the file's: ProductName is first here and
    // last in the result. Values that are empty or only blanks are left out, as is a name the
    // viewer does not list. Blanks at the end go, and a value stops at its NUL, which is why the
    // std::string is given its length of 8. CR, LF and tab each become a blank, so CR LF leaves
    // two; the escape byte becomes a question mark.
    v.tables.push_back({"040904E4",
                        {{"ProductName", "Quill"},
                         {"CompanyName", "Norlight  "},
                         {"Comments", ""},
                         {"FileDescription", std::string("Cut\0here", 8)},
                         {"LegalCopyright", "\xA9 line\r\nbreak\tand\x1B" "esc"},
                         {"Unlisted", "not shown"},
                         {"InternalName", "   "}}});
    v.tables.push_back({"040704E4", {{"CompanyName", "Nordlicht"}}});
    v.translations = {{0x0409, 1252}, {0x0407, 1252}};
    const VersionViewData view = viewOf(v);
    EXPECT_EQ(stringInfoLines(view, "040904E4"),
              (QStringList{"CompanyName\tNorlight", "FileDescription\tCut",
                           QString::fromUtf8("LegalCopyright\t© line  break and?esc"), "ProductName\tQuill"}));
    // The code is matched without regard to case: the table was stored as 040704E4.
    EXPECT_EQ(stringInfoLines(view, "040704e4"), QStringList{"CompanyName\tNordlicht"});
    EXPECT_TRUE(stringInfoLines(view, "041104E4").isEmpty());
    // The values themselves keep what the file says.
    const auto strings = versionStrings(view, "040904E4");
    // Four, as in the shown lines: the empty, blank and unlisted values are missing here too.
    // Index 2 is LegalCopyright, and the assertion on the size guards that access.
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[2].value, QString::fromUtf8("© line\r\nbreak\tand\x1B" "esc"));
}

TEST(VersionInfoData, forcedSearchFindsAnUndeclaredTable) {
    struct Case {
        const char* name;
        std::vector<std::string> tables; // each with an InternalName
        const char* code;                // "" for none found
        const char* line;
    };
    // The code page is the outer step of the search: 041E04E4 wins over 0C0C0000 because 1252 is
    // tried for all languages before code page 0. Within a code page the lower language wins. The
    // cases mark out the languages searched: 0401 to 0421, 0804 to 081A, and 0C0C and 100C alone.
    const Case cases[] = {
        {"English, code page 1252",
         {"040904E4"},
         "040904E4",
         "True Translation\t[English (United States) -- Windows, Multilingual]"},
        {"code pages before languages",
         {"0C0C0000", "041E04E4"},
         "041E04E4",
         "True Translation\t[Thai -- Windows, Multilingual]"},
        {"lower language first",
         {"041004E4", "040104E4"},
         "040104E4",
         "True Translation\t[Arabic -- Windows, Multilingual]"},
        {"second range",
         {"081A04E2"},
         "081A04E2",
         "True Translation\t[Serbian (Latin) -- Windows, Latin-2 (Eastern European)]"},
        {"Swiss French, Arabic code page",
         {"100C04E8"},
         "100C04E8",
         "True Translation\t[French (Switzerland) -- Windows, Arabic]"},
        // The ends of the ranges are searched, the languages just outside them are not.
        {"end of the first range",
         {"042104E4"},
         "042104E4",
         "True Translation\t[Indonesian -- Windows, Multilingual]"},
        {"start of the second range",
         {"080404E4"},
         "080404E4",
         "True Translation\t[Chinese (PRC) -- Windows, Multilingual]"},
        {"French (Canada)",
         {"0C0C04E4"},
         "0C0C04E4",
         "True Translation\t[French (Canada) -- Windows, Multilingual]"},
        {"outside the searched languages", {"040004E4", "042204E4", "000004E4"}, "", ""},
        {"just outside the other ranges",
         {"080304E4", "081B04E4", "0C0B04E4", "0C0D04E4", "100B04E4", "100D04E4"},
         "",
         ""},
        {"outside the searched code pages", {"040901B5"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::VersionInfo v;
        // No translations are declared, so a table can be found only by trying its code.
        for (const std::string& t : c.tables)
            v.tables.push_back({t, {{"InternalName", "HIDDEN"}, {"CompanyName", "Undeclared"}}});
        const auto found = forceTranslation(viewOf(v));
        if (*c.code == 0) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->code, c.code);
        EXPECT_EQ(found->line, QString::fromUtf8(c.line));
    }
    // A table without InternalName is not what the search looks for.
    fixture::VersionInfo noName;
    // The same code is found in the first case above, so the missing InternalName alone makes this
    // search fail.
    noName.tables.push_back({"040904E4", {{"CompanyName", "Someone"}}});
    EXPECT_FALSE(forceTranslation(viewOf(noName)));
}

// Each refusal changes one value of an accepted call: 13 to 1, the first 0 to 1, the last 0 to 2.
// The last argument may still be 1.
TEST(VersionInfoData, forceIsOfferedByItsFourConditions) {
    VersionViewData view;
    view.wLength = 100;
    view.wValueLength = 52;
    EXPECT_TRUE(forceOffered(view, 13, 0, 0));
    EXPECT_TRUE(forceOffered(view, 13, 0, 1));
    EXPECT_FALSE(forceOffered(view, 1, 0, 0));
    EXPECT_FALSE(forceOffered(view, 13, 1, 0));
    EXPECT_FALSE(forceOffered(view, 13, 0, 2));
    // Now the block is no longer than its value: 52 against 52. Equal lengths already refuse the
    // offer.
    view.wLength = 52;
    EXPECT_FALSE(forceOffered(view, 13, 0, 0));
}

TEST(VersionInfoData, reportLayout) {
    // Lines end in CR LF, and a blank line stands between the sections but not after the last.
    EXPECT_EQ(versionReport("Main", "C:\\A.DLL", {"Offset\t0x0", "Total Length\t1 Bytes"}, {"CompanyName\tX"},
                            {"T1", "T2"}),
              "Main\r\n\r\nC:\\A.DLL\r\n\r\nFIXED_FILE_INFO\r\nOffset\t0x0\r\nTotal Length\t1 Bytes\r\n\r\n"
              "STRING_FILE_INFO\r\nCompanyName\tX\r\n\r\nTRANSLATION_TABLES\r\nT1\r\nT2\r\n");
    // An empty section keeps its heading, so the three headings are always found in the report.
    EXPECT_EQ(versionReport("Main", "C:\\A.DLL", {}, {}, {}),
              "Main\r\n\r\nC:\\A.DLL\r\n\r\nFIXED_FILE_INFO\r\n\r\nSTRING_FILE_INFO\r\n\r\nTRANSLATION_TABLES\r\n");
}

TEST(VersionInfoData, blockOverTheLimitIsCut) {
    fixture::VersionInfo v;
    // The long Comments value uses up the room, so that CompanyName and the translation table land
    // behind the limit.
    v.tables.push_back({"040904E4", {{"Comments", std::string(52000, 'c')}, {"CompanyName", "After the cut"}}});
    v.translations = {{0x0409, 1252}};
    const fixture::Bytes block = fixture::versionBlock16(v);
    // Guards the setup: if the limit were raised above this block, nothing would be cut and the
    // checks below would mean nothing.
    ASSERT_GT(block.size(), kVersionDataLimit);
    const VersionViewData view = versionViewFromBlock(block.data, 0);
    EXPECT_EQ(view.data.size(), kVersionDataLimit);
    // The translation table lay past the cut; the strings cannot be reached through it.
    EXPECT_TRUE(view.translationCodes.empty());
    for (const QString& line : stringInfoLines(view, "040904E4"))
        EXPECT_FALSE(line.startsWith("CompanyName")) << line.toStdString();
}

TEST(VersionInfoData, damagedBlocksNeverReadOutside) {
    fixture::VersionInfo v = library();
    v.tables.push_back({"040904E4", {{"CompanyName", "Norlight"}, {"InternalName", "Q"}}});
    v.translations = {{0x0409, 1252}};
    const fixture::Bytes good = fixture::versionBlock16(v);
    // Every cut of the block, and a root that claims more than it holds.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // The results are dropped on purpose; what counts is that each call returns for every
        // length from 0 up to one byte short. forceTranslation reaches the tables even where the
        // cut has removed the translations and the inner loop has nothing to do.
        SCOPED_TRACE(cut);
        const VersionViewData view = versionViewFromBlock(good.truncated(cut).data, 0);
        fixedInfoLines(view);
        for (const QString& code : view.translationCodes)
            stringInfoLines(view, code);
        forceTranslation(view);
    }
    fixture::Bytes liar = good;
    // The first word of the block is its length. The line shows what the file claims, 65535,
    // though far fewer bytes are held.
    liar.putU16le(0, 0xFFFF);
    const VersionViewData view = versionViewFromBlock(liar.data, 0);
    EXPECT_EQ(fixedValue(view, "Total Length"), "65535 Bytes");
}

// quillmar --version-info through the program itself.
using fixture::ProgramRun;

// QUILLMAR_BINARY has to be a string literal given by the build, as QStringLiteral takes nothing
// else.
ProgramRun runQuillmar(const QStringList& args) {
    return fixture::runProgram(QStringLiteral(QUILLMAR_BINARY), args);
}

class VersionInfoCommand : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    // Each run sees only this test's prefix, and the language is fixed because the checks compare
    // English texts.
    QStringList base() const { return {"--prefix", prefix.root(), "--lang", "en"}; }
    // English is declared first: the text report shows the strings of that translation alone,
    // while the JSON holds both.
    fixture::VersionInfo info() const {
        fixture::VersionInfo v = library();
        v.tables.push_back({"040904E4", {{"CompanyName", "Norlight"}, {"FileDescription", "Quill library"}}});
        v.tables.push_back({"040704E4", {{"CompanyName", "Nordlicht"}}});
        v.translations = {{0x0409, 1252}, {0x0407, 1252}};
        return v;
    }
};

TEST_F(VersionInfoCommand, textIsTheCopyReport) {
    fixture::NeSpec ne;
    ne.version = info();
    const QString host = prefix.writeC("WINDOWS/SYSTEM/QUILL.DLL", fixture::neFile(ne));
    // A host path is named through its drive, a DOS path as it is given.
    for (const QString& file : {host, QStringLiteral("C:\\windows\\system\\quill.dll")}) {
        SCOPED_TRACE(file.toStdString());
        const ProgramRun r = runQuillmar(base() << "--version-info" << file);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = r.out.split('\n');
        // The full report splits into 27 pieces: 5 up to the first heading, 13 fixed lines, 8 more
        // and the empty piece after the last line feed. The assertion keeps the indexing below in
        // range when a run prints less.
        ASSERT_GT(lines.size(), 25);
        EXPECT_EQ(lines[0], "Tessaly for Windows");
        EXPECT_EQ(lines[2], file == host ? "C:\\WINDOWS\\SYSTEM\\QUILL.DLL" : file);
        EXPECT_EQ(lines[4], "FIXED_FILE_INFO");
        EXPECT_TRUE(r.out.contains("\nFile Version\t3.1.0.103\n"));
        EXPECT_TRUE(r.out.contains("\nSTRING_FILE_INFO\nCompanyName\tNorlight\nFileDescription\tQuill library\n\n"));
        EXPECT_TRUE(r.out.endsWith("TRANSLATION_TABLES\nEnglish (United States) -- Windows, Multilingual\n"
                                   "German -- Windows, Multilingual\n"));
        // The report is built with CR LF for the clipboard; on the output it has plain line feeds.
        EXPECT_FALSE(r.out.contains('\r'));
    }
}

TEST_F(VersionInfoCommand, jsonHoldsEveryTranslation) {
    fixture::PeSpec pe;
    // A PE file stores its version block in the 32-bit layout, so this run also passes through the
    // conversion, and the values must match those of the NE file.
    pe.versions = {{0x0409, info()}};
    prefix.writeC("WINDOWS/SYSTEM/QUILL32.DLL", fixture::peFile(pe));
    const ProgramRun r = runQuillmar(base() << "--json" << "--version-info" << "C:\\WINDOWS\\SYSTEM\\QUILL32.DLL");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Output that is not JSON gives an empty object, so the checks below fail instead of crashing.
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(o["versionInfo"].toBool());
    EXPECT_EQ(o["fixed"]["fileVersion"].toString(), "3.1.0.103");
    EXPECT_EQ(o["fixed"]["fileTypeText"].toString(), "Dynamic Link Library");
    const QJsonArray t = o["translations"].toArray();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0]["code"].toString(), "040904E4");
    EXPECT_EQ(t[0]["strings"]["FileDescription"].toString(), "Quill library");
    EXPECT_EQ(t[1]["strings"]["CompanyName"].toString(), "Nordlicht");
    EXPECT_TRUE(t[1]["declared"].toBool());
}

TEST_F(VersionInfoCommand, jsonGivesTheForcedTranslationWhenNoneIsDeclared) {
    fixture::VersionInfo v;
    // Language 0407 with code page 1252 is within the forced search and the table has an
    // InternalName, so it can be found although no translation is declared.
    v.tables.push_back({"040704E4", {{"InternalName", "GEHEIM"}}});
    fixture::NeSpec ne;
    ne.version = v;
    const QString host = prefix.writeC("HIDDEN.DLL", fixture::neFile(ne));
    // Here --json comes after the file and in the test above it comes first; both orders are
    // accepted.
    const ProgramRun r = runQuillmar(base() << "--version-info" << host << "--json");
    ASSERT_EQ(r.exitCode, 0);
    const QJsonArray t = QJsonDocument::fromJson(r.out.toUtf8()).object()["translations"].toArray();
    ASSERT_EQ(t.size(), 1);
    EXPECT_FALSE(t[0]["declared"].toBool());
    EXPECT_EQ(t[0]["strings"]["InternalName"].toString(), "GEHEIM");
    // The text report is what Copy gives at the opening: no strings before Force.
    const ProgramRun text = runQuillmar(base() << "--version-info" << host);
    EXPECT_TRUE(text.out.contains("STRING_FILE_INFO\n\nTRANSLATION_TABLES\n"));
}

TEST_F(VersionInfoCommand, exitCodes) {
    prefix.writeC("PLAIN.TXT", QByteArray("just text"));
    QDir().mkpath(prefix.driveC() + "/FOLDER");
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* err;
    };
    // Code 1 means that the file was read but has no version resource; 2 stands for a file that
    // cannot be used or a wrong command line. A.DLL and B.DLL are not created, so their messages
    // show that the arguments are judged before the files are looked for.
    const Case cases[] = {
        {"no version resource", {"--version-info", prefix.driveC() + "/PLAIN.TXT"}, 1, "holds no version information"},
        {"missing file", {"--version-info", prefix.driveC() + "/NONE.DLL"}, 2, "does not exist"},
        {"a folder", {"--version-info", prefix.driveC() + "/FOLDER"}, 2, "is not a regular file"},
        {"no file named", {"--version-info"}, 2, "--version-info needs a file"},
        {"two files", {"--version-info", "A.DLL", "B.DLL"}, 2, "takes one file only"},
        {"with --list", {"--list", "--version-info", "A.DLL"}, 2, "goes alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = runQuillmar(base() << c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    // Built without base(), which would already set the language to English.
    const ProgramRun german = runQuillmar(QStringList{"--prefix", prefix.root(), "--lang", "de", "--version-info",
                                               prefix.driveC() + "/NONE.DLL"});
    EXPECT_TRUE(german.err.contains("existiert nicht")) << german.err.toStdString();
}

} // namespace
