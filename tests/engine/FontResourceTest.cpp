// The font resource file: its two fields at 1024 and 1270 written and read back, fields
// that do not fit refused before anything is written, short and damaged files, paths
// without drive taken from the system directory, and the [fonts] registration test.
#include "inspect/FontResource.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "platform/Profile.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

namespace {

// The std::string in between carries its length, so zero bytes inside a font resource image do not
// end it.
fixture::Bytes bytesOf(const QByteArray& data) {
    fixture::Bytes b;
    b.text(data.toStdString());
    return b;
}

// gtest builds a new fixture object, and so a new prefix, for each test. The language and the
// profile cache live outside it, so SetUp resets both; otherwise a test could see what an earlier
// one left.
class FontResourceTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    void SetUp() override {
        setGermanLanguage(false);
        clearProfileCache();
    }
    // Returns the path as systemDirectory() spells it, not a host path, because that is the form
    // the functions under test receive. The name is appended directly, so the directory must end
    // with its separator.
    QString writeSystem(const QString& name, const fixture::Bytes& bytes) {
        prefix.writeC("WINDOWS/SYSTEM/" + name, bytes);
        return systemDirectory() + name;
    }
    // Replaces the whole WIN.INI, so entries of an earlier call are gone. The cache is cleared
    // after the write; before it, a lookup could still answer from the old text.
    void registry(const QString& lines) {
        prefix.writeC("WINDOWS/WIN.INI", ("[fonts]\r\n" + lines).toUtf8());
        clearProfileCache();
    }
};

TEST_F(FontResourceTest, FieldsSitAtTheirOffsetsAndReadBack) {
    const std::optional<QByteArray> file = fontResourceBytes("C:\\FONTS\\Straße.TTF", "Straße Sans");
    ASSERT_TRUE(file);
    EXPECT_EQ(uint64_t(file->size()), fotFileSize);
    // The path has 19 characters and must take 19 bytes: ß is the single byte DF, where UTF-8
    // would need two. The literal is split after \xdf because the e that follows is a hex digit
    // and would join the escape.
    EXPECT_EQ(file->mid(1024, 19), QByteArray("C:\\FONTS\\Stra\xdf" "e.TTF"));
    EXPECT_EQ(file->at(1024 + 19), '\0');
    EXPECT_EQ(file->mid(1270, 11), QByteArray("Stra\xdf" "e Sans"));
    EXPECT_EQ(file->at(1270 + 11), '\0');
    const QString fot = writeSystem("A.FOT", bytesOf(*file));
    const std::optional<FontResourceFields> fields = readFontResource(fot);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->trueTypePath, QString::fromUtf8("C:\\FONTS\\Straße.TTF"));
    EXPECT_EQ(fields->faceName, QString::fromUtf8("Straße Sans"));
    EXPECT_EQ(fotTargetPath(fot), fields->trueTypePath);
}

// A host path is stored through the drive that holds it.
TEST_F(FontResourceTest, HostPathsAreStoredAsDosPaths) {
    const std::optional<QByteArray> file = fontResourceBytes(prefix.driveC() + "/FONTS/X.TTF", "X");
    ASSERT_TRUE(file);
    // The host path comes back as 14 bytes, with the drive letter in front and backslashes for the
    // slashes.
    EXPECT_EQ(file->mid(1024, 14), QByteArray("C:\\FONTS\\X.TTF"));
}

TEST_F(FontResourceTest, FieldsThatDoNotFitAreRefused) {
    // The three characters of "C:\" count towards the limit: 3 + (fotPathLimit - 3) is exactly the
    // limit and passes, one p more is refused.
    const struct {
        const char* name;
        QString path, face;
        bool ok;
    } cases[] = {
        {"longest path", "C:\\" + QString(fotPathLimit - 3, 'p'), "F", true},
        {"path into the face field", "C:\\" + QString(fotPathLimit - 2, 'p'), "F", false},
        {"longest face", "C:\\A.TTF", QString(fotFaceLimit, 'f'), true},
        {"face past the file", "C:\\A.TTF", QString(fotFaceLimit + 1, 'f'), false},
        {"character without code", "C:\\\u65e5.TTF", "F", false},
        {"NUL in the face", "C:\\A.TTF", QString("F") + QChar(0) + "G", false},
        {"no path", "", "F", false},
        {"no face", "C:\\A.TTF", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> file = fontResourceBytes(c.path, c.face);
        EXPECT_EQ(file.has_value(), c.ok);
        // An accepted pair gives the same file size whatever the length of its fields.
        if (file) {
            EXPECT_EQ(uint64_t(file->size()), fotFileSize);
        }
    }
}

// A field that fills its 255 bytes without NUL reads 255 bytes; a short file gives what
// it holds; a file that cannot be opened gives nothing.
TEST_F(FontResourceTest, ShortAndUnterminatedFiles) {
    fixture::Bytes full;
    // The p's fill 1024 to 1269 and the f's start at 1270. Reading 255 bytes from 1024 ends at
    // 1278, so the path is 246 p's and 9 f's. The face stops after 255 of the 300 f's, by its
    // limit and not by the end of the file.
    full.zeros(1024).text(std::string(246, 'p')).text(std::string(300, 'f'));
    const std::optional<FontResourceFields> f = readFontResource(writeSystem("FULL.FOT", full));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->trueTypePath, QString(246, 'p') + QString(9, 'f'));
    EXPECT_EQ(f->faceName, QString(255, 'f'));

    fixture::Bytes cut;
    // The file ends at 1032, inside the path field and before the face field at 1270. The path
    // keeps its 8 characters and the face is empty, but there is still a result.
    cut.zeros(1024).text("C:\\CUT.T");
    const std::optional<FontResourceFields> c = readFontResource(writeSystem("CUT.FOT", cut));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->trueTypePath, QString("C:\\CUT.T"));
    EXPECT_EQ(c->faceName, QString());

    // value() throws on an empty optional, so this line also checks that an empty file counts as
    // read, unlike the missing one below.
    EXPECT_EQ(readFontResource(writeSystem("EMPTY.FOT", fixture::Bytes())).value().trueTypePath, QString());
    EXPECT_FALSE(readFontResource(systemDirectory() + "MISSING.FOT"));
    EXPECT_EQ(fotTargetPath(systemDirectory() + "MISSING.FOT"), QString());
}

TEST_F(FontResourceTest, PathsWithoutDriveAreInTheSystemDirectory) {
    EXPECT_EQ(fontFileInSystemDirectory("ARIAL.FOT"), systemDirectory() + "ARIAL.FOT");
    EXPECT_EQ(fontFileInSystemDirectory("D:\\FONTS\\ARIAL.FOT"), QString("D:\\FONTS\\ARIAL.FOT"));
    // A leading slash marks a host path, which is kept just like one with a drive.
    EXPECT_EQ(fontFileInSystemDirectory("/usr/share/fonts/a.ttf"), QString("/usr/share/fonts/a.ttf"));
    EXPECT_EQ(fontFileInSystemDirectory(""), systemDirectory());
}

TEST_F(FontResourceTest, RegistrationNamesThisExistingFile) {
    const QString fot = writeSystem("ARIAL.FOT", bytesOf(*fontResourceBytes("ARIAL.TTF", "Arial")));
    // For GONE.FOT the entry and the caption agree, yet the answer is no because the file is not
    // there. OTHER.FOT fails the other way: the caption's file exists but the entry names another.
    const struct {
        const char* name;
        QString entry;
        QString caption;
        bool registered;
    } cases[] = {
        {"relative entry", "Arial (TrueType)=ARIAL.FOT", fot, true},
        {"absolute entry", "Arial (TrueType)=" + fot, fot, true},
        {"other letter case", "Arial (TrueType)=arial.fot", fot, true},
        {"other file", "Arial (TrueType)=OTHER.FOT", fot, false},
        {"entry of a missing file", "Arial (TrueType)=GONE.FOT", systemDirectory() + "GONE.FOT", false},
        {"no entry", "Other (TrueType)=ARIAL.FOT", fot, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry(c.entry + "\r\n");
        EXPECT_EQ(fontRegistered("Arial", c.caption), c.registered);
    }
}

// The check's texts are built from the file; control characters of a stored path show
// as "?", so that a hostile .FOT cannot break the message's lines.
TEST_F(FontResourceTest, CheckShowsControlCharactersAsQuestionMarks) {
    fixture::Bytes fot;
    fot.zeros(1024).text("C:\\A\r\nB.TTF").padTo(fotFileSize);
    const FontCheck check = checkFontResource(writeSystem("CTL.FOT", fot), "FONTRES:Ctl");
    EXPECT_EQ(check.trueTypePath, QString("C:\\A\r\nB.TTF"));
    EXPECT_FALSE(check.trueTypeExists);
    EXPECT_EQ(check.text, QString("The associated TTF-file\nC:\\A??B.TTF\ndoes not exist anymore.\n\n"
                                  "The associated entry was not found in the WIN.INI."));
    EXPECT_EQ(check.title, QString("Ctl (TrueType)"));
}

} // namespace
