// File kind descriptions and TrueType names over fixture files in a throw-away prefix,
// read through DOS paths, with good, short and damaged variants of every kind.
#include "inspect/FileKind.h"
#include "common/Language.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/PermissionsApply.h"
#include "tests/fixtures/TestPrefix.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::Bytes;
using fixture::NameRecord;
using fixture::utf16be;

// Checks the one-line descriptions of wave sounds, bitmaps, metafiles, group files, "#!" texts and
// TrueType fonts, and the lookup of single font names. Each test builds a file in memory, often
// patches or cuts it, writes it below the prefix and has it read by its DOS path. The description
// is passed in and out, so it starts with this text: finding it again means the file was not
// recognised, while an empty string means it was recognised but gave nothing to show. Language and
// decimal separator influence the output, so the fixture sets the separator before each test and
// restores the language afterwards.
const QString unchanged = QStringLiteral("<no description>");

// The expected text is a QString, so a case can name the untouched start text or build a long
// string in place.
struct Case {
    const char* name;
    Bytes bytes;
    QString expected;
};

// The separator is written to WIN.INI of the prefix, which goes away with the test. The language
// is shared by the whole process and has to be put back by hand.
class FileKindTest : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    bool savedLanguage = germanLanguage();

    // Gives each test a point as separator, so the numbers in the expected texts do not depend on
    // a default.
    void SetUp() override { useDecimalSeparator("."); }
    void TearDown() override { setGermanLanguage(savedLanguage); }

    // The two settings differ in length, so that a profile kept by size and time is read anew.
    void useDecimalSeparator(const char* separator) {
        // Compared as a QByteArray because == on two char pointers would compare addresses. A
        // comma as decimal separator also gets a point for thousands, and that extra line makes
        // the file longer than the one SetUp wrote.
        const QByteArray thousands = QByteArray(separator) == "," ? "sThousand=.\r\n" : "";
        prefix.writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsDecimal=") + separator + "\r\n" + thousands);
    }
    // Writes the file below C:\ and returns its DOS path.
    QString put(const QString& name, const Bytes& bytes) {
        prefix.writeC(name, bytes);
        return "C:\\" + name;
    }
    // The path for all kinds: write the file, start from the untouched text, let the call replace
    // it or leave it.
    QString describe(const QString& name, const Bytes& bytes) {
        QString description = unchanged;
        describeFileKind(put(name, bytes), description);
        return description;
    }
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(describe(QString::fromLatin1(c.name), c.bytes), c.expected);
        }
    }
};

// Starts from a sound without samples and overwrites the form type at 8 and the first chunk's name
// at 12. Sizes and length stay valid, so only the names can make the reader turn the file down.
Bytes riffWithForm(const char* form, const char* firstChunk) {
    Bytes b = fixture::waveFile(1, 8000, 8000, 8, 0);
    b.putText(8, form);
    b.putText(12, firstChunk);
    return b;
}

TEST_F(FileKindTest, WaveSoundFacts) {
    setGermanLanguage(false);
    // The duration is data size divided by bytes per second, cut to two decimals: 16538 / 11025
    // gives 1.50 and 1239 / 1000 gives 1.23. Zero bytes per second shows "?" instead of dividing.
    // More than one channel reads "Stereo", four included. In the canonical layout the data size
    // stands at byte 40, so the file cut there has a duration of 0.00.
    const std::vector<Case> cases = {
        {"STEREO.WAV", fixture::waveFile(2, 44100, 176400, 16, 176400),
         "WAVE Stereo: 1.00 sec, 16 bit, 44100 Hz"},
        {"FOURCH.WAV", fixture::waveFile(4, 22050, 176400, 16, 176400),
         "WAVE Stereo: 1.00 sec, 16 bit, 22050 Hz"},
        {"MONO.WAV", fixture::waveFile(1, 11025, 11025, 8, 16538), "WAVE Mono: 1.50 sec, 8 bit, 11025 Hz"},
        // Truncated, not rounded.
        {"TRUNC.WAV", fixture::waveFile(1, 8000, 1000, 8, 1239), "WAVE Mono: 1.23 sec, 8 bit, 8000 Hz"},
        // 1.15 as a double times 100 lies just below 115.
        {"EXACT.WAV", fixture::waveFile(1, 8000, 100, 8, 115), "WAVE Mono: 1.15 sec, 8 bit, 8000 Hz"},
        // data size times 100 does not fit 32 bits.
        {"LONG.WAV", fixture::waveFile(1, 8000, 1, 8, 0xFFFFFFFFu),
         "WAVE Mono: 4294967295.00 sec, 8 bit, 8000 Hz"},
        {"ZERO.WAV", fixture::waveFile(1, 8000, 0, 8, 8000), "WAVE Mono: ? sec, 8 bit, 8000 Hz"},
        {"NODATA.WAV", fixture::waveFile(1, 8000, 8000, 8, 4000).truncated(40),
         "WAVE Mono: 0.00 sec, 8 bit, 8000 Hz"},
        // A RIFF file that is no wave sound still replaces the description, with nothing.
        {"VIDEO.AVI", riffWithForm("AVI ", "LIST"), ""},
        {"NOFMT.WAV", riffWithForm("WAVE", "LIST"), ""},
        {"SHORT.WAV", Bytes().text("RIFF"), ""},
    };
    runCases(cases);
}

// The format and data chunks are found by walking the chunks, wherever they stand and
// however long the format chunk is.
TEST_F(FileKindTest, WaveChunksAreWalked) {
    setGermanLanguage(false);
    using fixture::riffFile;
    using fixture::waveFormat;
    // At the 1000 bytes per second used below, 2500 bytes last 2.50 seconds. That number shows
    // that the reader found the real data chunk.
    const Bytes samples = Bytes().zeros(2500);
    const Bytes fact = Bytes().u32le(2500); // dwSampleLength
    // 17 bytes long, so LIST.WAV too needs the pad byte before its data chunk is found.
    const Bytes info = Bytes().text("INFOISFT").u32le(5).text("Tool").u8(0);
    // Format chunks of 16, 18 and 40 bytes give the same facts, and the format may follow the
    // data. Without a data chunk the duration is 0.00; without a format the whole description is
    // empty. In HUGEJUNK.WAV the content of the first chunk starts at 20, and 20 + 0xFFFFFFF0 in
    // 32 bits would wrap to 4, back into the file. EMPTYCKS.WAV holds 3000 empty chunks and no
    // format, so the walk has to move on past the header of each.
    const std::vector<Case> cases = {
        {"FMT18.WAV", riffFile("WAVE", {{"fmt ", waveFormat(1, 8000, 1000, 8, 18)}, {"data", samples}}),
         "WAVE Mono: 2.50 sec, 8 bit, 8000 Hz"},
        {"FMT40.WAV", riffFile("WAVE", {{"fmt ", waveFormat(2, 44100, 1000, 16, 40)}, {"data", samples}}),
         "WAVE Stereo: 2.50 sec, 16 bit, 44100 Hz"},
        {"FACT.WAV",
         riffFile("WAVE", {{"fmt ", waveFormat(1, 8000, 1000, 8, 18)}, {"fact", fact}, {"data", samples}}),
         "WAVE Mono: 2.50 sec, 8 bit, 8000 Hz"},
        {"LIST.WAV",
         riffFile("WAVE", {{"fmt ", waveFormat(1, 8000, 1000, 8)}, {"LIST", info}, {"data", samples}}),
         "WAVE Mono: 2.50 sec, 8 bit, 8000 Hz"},
        // A chunk of odd length is followed by a pad byte before the next chunk.
        {"ODD.WAV",
         riffFile("WAVE", {{"LIST", Bytes().text("INFO").u8(1)},
                           {"fmt ", waveFormat(1, 8000, 1000, 8)},
                           {"data", samples}}),
         "WAVE Mono: 2.50 sec, 8 bit, 8000 Hz"},
        {"LATEFMT.WAV", riffFile("WAVE", {{"data", samples}, {"fmt ", waveFormat(1, 8000, 1000, 8)}}),
         "WAVE Mono: 2.50 sec, 8 bit, 8000 Hz"},
        // The 14-byte WAVEFORMAT ends before wBitsPerSample: no bits are read from the data chunk.
        {"FMT14.WAV",
         riffFile("WAVE", {{"fmt ", waveFormat(1, 8000, 1000, 8).truncated(14)}, {"data", samples}}),
         "WAVE Mono: 2.50 sec, 0 bit, 8000 Hz"},
        {"NODATA2.WAV", riffFile("WAVE", {{"fmt ", waveFormat(1, 8000, 1000, 8, 18)}}),
         "WAVE Mono: 0.00 sec, 8 bit, 8000 Hz"},
        // A chunk that claims more than the file holds ends the walk before the format.
        {"HUGEJUNK.WAV",
         riffFile("WAVE", {{"JUNK", Bytes().zeros(4), 0xFFFFFFF0u}, {"fmt ", waveFormat(1, 8000, 1000, 8)}}),
         ""},
        {"EMPTYCKS.WAV", riffFile("WAVE", std::vector<fixture::RiffChunk>(3000, {"JUNK", Bytes()})), ""},
    };
    runCases(cases);
}

TEST_F(FileKindTest, DurationUsesTheRegionalDecimalSeparator) {
    // Replaces the setting SetUp has just written, so this also shows that a changed WIN.INI takes
    // effect.
    useDecimalSeparator(",");
    EXPECT_EQ(describe("COMMA.WAV", fixture::waveFile(1, 8000, 1000, 8, 1239)),
              "WAVE Mono: 1,23 sec, 8 bit, 8000 Hz");
    // 1000 units at 1000 per inch are exactly 1, and the separator stays behind the whole number:
    // "1,". Half an inch is "0,5", and the centimetres are 2.54 times as much.
    EXPECT_EQ(describe("COMMA.WMF", fixture::placeableMetafile(0, 0, 1000, 500, 1000)),
              "1000-inch Metafile: 1000x500 units (1,x0,5 inch ==> 2,54x1,27 cm)");
}

TEST_F(FileKindTest, BitmapFacts) {
    // A depth without a name, such as 16 bits, leaves the word out but keeps the blank before
    // "Bitmap". Cutting at 26 bytes keeps width and height, which end there, and loses the depth.
    // With the core header the width ends at byte 20, so the cut there leaves a height of 0.
    // Compression 1 and 2 both show "(RLE)". With a 16-byte header the palette starts at byte 30,
    // just where a 40-byte header keeps its compression.
    const std::vector<Case> cases = {
        {"MONO.BMP", fixture::bitmapFile(16, 16, 1), "Black & White Bitmap: 16x16 Pixel"},
        {"RLE4.BMP", fixture::bitmapFile(32, 32, 4, 2), "16-Color Bitmap: 32x32 Pixel (RLE)"},
        {"VGA.BMP", fixture::bitmapFile(640, 480, 8), "256-Color Bitmap: 640x480 Pixel"},
        {"TRUE.BMP", fixture::bitmapFile(800, 600, 24), "TrueColor Bitmap: 800x600 Pixel"},
        {"HIGH.BMP", fixture::bitmapFile(100, 50, 16), " Bitmap: 100x50 Pixel"},
        // Top-down bitmaps store a negative height.
        {"TOPDOWN.BMP", fixture::bitmapFile(640, -480, 8), "256-Color Bitmap: 640x-480 Pixel"},
        {"SHORT.BMP", fixture::bitmapFile(640, 480, 8).truncated(26), " Bitmap: 640x480 Pixel"},
        {"TINY.BMP", Bytes().text("BM"), " Bitmap: 0x0 Pixel"},
        // The core header holds 16-bit width and height and no compression.
        {"CORE.BMP", fixture::bitmapFile(100, 50, 8, 0, 12), "256-Color Bitmap: 100x50 Pixel"},
        {"CORE1.BMP", fixture::bitmapFile(640, 480, 1, 0, 12), "Black & White Bitmap: 640x480 Pixel"},
        {"COREBIG.BMP", fixture::bitmapFile(65535, 40000, 24, 0, 12), "TrueColor Bitmap: 65535x40000 Pixel"},
        {"CORECUT.BMP", fixture::bitmapFile(100, 50, 8, 0, 12).truncated(20), " Bitmap: 100x0 Pixel"},
        // A 16-byte OS/2 header ends before biCompression: the palette after it is no compression.
        {"OS2V2.BMP", fixture::bitmapFile(32, 32, 4, 0, 16).putU32le(30, 0x00FFFFFF),
         "16-Color Bitmap: 32x32 Pixel"},
        {"OS2RLE.BMP", fixture::bitmapFile(32, 32, 4, 2, 64), "16-Color Bitmap: 32x32 Pixel (RLE)"},
        {"V4.BMP", fixture::bitmapFile(640, -480, 24, 0, 108), "TrueColor Bitmap: 640x-480 Pixel"},
        {"V5.BMP", fixture::bitmapFile(800, 600, 8, 1, 124), "256-Color Bitmap: 800x600 Pixel (RLE)"},
    };
    runCases(cases);
}

TEST_F(FileKindTest, MetafileFacts) {
    // Width and height are right minus left and bottom minus top: 32767 - (-32768) is 65535.
    // Unlike the sound durations these numbers are rounded: 2/3 inch is 0.667, and 1/3 inch is
    // 0.847 cm. Trailing zeros go but the point stays, so 2 is "2.". The file cut at 12 bytes
    // still has its right edge but neither bottom nor units per inch; both count as 0, and with 0
    // units the sizes become "?".
    const std::vector<Case> cases = {
        {"TWIPS.WMF", fixture::placeableMetafile(0, 0, 2880, 1440, 1440),
         "1440-inch Metafile: 2880x1440 units (2.x1. inch ==> 5.08x2.54 cm)"},
        {"THIRDS.WMF", fixture::placeableMetafile(0, 0, 1, 2, 3),
         "3-inch Metafile: 1x2 units (0.333x0.667 inch ==> 0.847x1.693 cm)"},
        // The box is signed; its width can exceed 16 bits.
        {"WIDE.WMF", fixture::placeableMetafile(-32768, 10, 32767, 20, 1),
         "1-inch Metafile: 65535x10 units (65535.x10. inch ==> 166458.9x25.4 cm)"},
        {"NOUNITS.WMF", fixture::placeableMetafile(0, 0, 2880, 1440, 0),
         "0-inch Metafile: 2880x1440 units (?x? inch ==> ?x? cm)"},
        {"SHORT.WMF", fixture::placeableMetafile(0, 0, 2880, 1440, 1440).truncated(12),
         "0-inch Metafile: 2880x0 units (?x? inch ==> ?x? cm)"},
    };
    runCases(cases);
}

TEST_F(FileKindTest, GroupNameInBothLanguages) {
    Bytes noTerminator = fixture::groupFile("Spiele");
    // Takes off the last byte, the NUL behind the name, so the name ends with the file and has to
    // be accepted without a terminator.
    noTerminator = noTerminator.truncated(noTerminator.size() - 1);
    Bytes pastEnd = fixture::groupFile("Spiele");
    // The word at 22 is the position of the group name. 0xFFF0 lies far behind the end of this
    // small file.
    pastEnd.putU16le(22, 0xFFF0);
    struct GroupCase {
        const char* name;
        Bytes bytes;
        const char* german;
        const char* english;
    } cases[] = {
        {"ZUBEHOER.GRP", fixture::groupFile("Zubeh\xF6r"), "Programm-Manager-Gruppe: Zubehör",
         "Program-Manager-Group: Zubehör"},
        {"NOTERM.GRP", noTerminator, "Programm-Manager-Gruppe: Spiele", "Program-Manager-Group: Spiele"},
        {"EMPTY.GRP", fixture::groupFile(""), "", ""},
        {"PASTEND.GRP", pastEnd, "", ""},
    };
    // Without a name the description is empty in both languages, not the label alone. The empty
    // name and the one that lies past the end are treated alike.
    for (const GroupCase& c : cases) {
        for (bool german : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (german ? " German" : " English"));
            setGermanLanguage(german);
            EXPECT_EQ(describe(QString::fromLatin1(c.name), c.bytes),
                      QString::fromUtf8(german ? c.german : c.english));
        }
    }
}

TEST_F(FileKindTest, GroupNameIsCutAt255Bytes) {
    setGermanLanguage(false);
    // The limit applies to the name alone: 255 of the 300 letters are kept, and the label in front
    // is not counted.
    EXPECT_EQ(describe("LONG.GRP", fixture::groupFile(std::string(300, 'g'))),
              "Program-Manager-Group: " + QString(255, 'g'));
}

TEST_F(FileKindTest, HashBangTitles) {
    // A description of this kind is the title, a colon and a blank, and the start of the body. The
    // separator stays even when no body is shown.
    const QString title = "Title"; // the NUL padding of the 39 bytes is no part of it
    const std::string body = "Hello world";
    // As long as the body can get, so a count of 1000 has to stop at 255 characters.
    const std::string full(255, 'b');
    // For "#!2x" and "#!3x" the stored number less 77 is the count of body characters: 82 gives
    // "Hello", 77 gives none, and -5 gives none as well. In the fifth form the number is the count
    // itself, and there is no title. A title of 39 letters fills its field without a NUL and must
    // not run on into what follows. FIVESHRT.TXT asks for 10 characters but is cut after 12 bytes,
    // which leaves "He".
    const std::vector<Case> cases = {
        {"TWO.TXT", fixture::hashBangTitleFile("#!2x", 77 + 5, "Title", body), title + ": Hello"},
        {"THREE.TXT", fixture::hashBangTitleFile("#!3x", 77 + 11, "Title", body), title + ": Hello world"},
        {"NONE.TXT", fixture::hashBangTitleFile("#!2x", 77, "Title", body), title + ": "},
        {"NEG.TXT", fixture::hashBangTitleFile("#!2x", -5, "Title", body), title + ": "},
        {"ALL.TXT", fixture::hashBangTitleFile("#!3x", 1000, "Title", full),
         title + ": " + QString(255, 'b')},
        {"FULLT.TXT", fixture::hashBangTitleFile("#!2x", 77 + 2, std::string(39, 'T'), "ab"),
         QString(39, 'T') + ": ab"},
        {"ANSI.TXT", fixture::hashBangTitleFile("#!2x", 77 + 1, "\xC4", "\xFC"), QString::fromUtf8("Ä: ü")},
        // The count reaches into the padding of B: the padding stays out as well.
        {"PADDED.TXT", fixture::hashBangTitleFile("#!3x", 1000, "Title", body), title + ": Hello world"},
        {"NULT.TXT", fixture::hashBangTitleFile("#!2x", 77 + 2, std::string("Ti\0tle", 6), "ab"), "Ti: ab"},
        // A short file gives only what it holds.
        {"SHORT2.TXT", fixture::hashBangTitleFile("#!2x", 77 + 5, "Title", body).truncated(85),
         title + ": He"},
        {"FIVE.TXT", fixture::hashBang5File(5, body), "Hello"},
        {"FIVE0.TXT", fixture::hashBang5File(0, body), ""},
        {"FIVENEG.TXT", fixture::hashBang5File(-1, body), ""},
        {"FIVEALL.TXT", fixture::hashBang5File(1000, full), QString(255, 'b')},
        {"FIVESHRT.TXT", fixture::hashBang5File(10, body).truncated(12), "He"},
        {"FIVEPAD.TXT", fixture::hashBang5File(1000, body), "Hello world"},
    };
    runCases(cases);
}

TEST_F(FileKindTest, UnrecognisedAndUnopenableFilesKeepTheDescription) {
    // Each near miss differs from a real signature in its last character or lacks it: "BN", "PMC"
    // and "RIF", and a single 0 byte where a font needs 0 and 1.
    const std::vector<Case> cases = {
        {"PLAIN.TXT", Bytes().text("Just some text\r\n"), unchanged},
        {"EMPTY.DAT", Bytes(), unchanged},
        {"ONE.DAT", Bytes().u8(0), unchanged},
        {"NEARBM.DAT", Bytes().text("BN"), unchanged},
        {"NEARPM.DAT", Bytes().text("PMC"), unchanged},
        {"NEARRIFF.DAT", Bytes().text("RIF"), unchanged},
    };
    runCases(cases);

    QString description = unchanged;
    // A missing file leaves the description alone, while the font name lookup, which has nothing
    // to leave, returns an empty string.
    describeFileKind("C:\\MISSING.BMP", description);
    EXPECT_EQ(description, unchanged);
    EXPECT_EQ(trueTypeName("C:\\MISSING.TTF", 1), "");
}

TEST_F(FileKindTest, FifoAndUnreadableFilesAreNotRead) {
    const QString fifoHost = prefix.driveC() + "/PIPE.BMP";
    // The mode allows reading, so it is not the permissions that keep the pipe from being read.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifoHost).constData(), 0600), 0);
    QString description = unchanged;
    describeFileKind("C:\\PIPE.BMP", description); // must not block
    EXPECT_EQ(description, unchanged);
    EXPECT_EQ(trueTypeName("C:\\PIPE.BMP", 1), "");

    // Comes after the pipe checks, because GTEST_SKIP leaves the test here and they should run in
    // any case.
    const fixture::PermissionsApply permissions;
    if (!permissions.active()) GTEST_SKIP() << "permissions do not stop reads for root here";
    const QString locked = put("LOCKED.BMP", fixture::bitmapFile(640, 480, 8));
    // Locked after put has written it; the bitmap itself is good, so an untouched description can
    // only come from the failed opening.
    ASSERT_EQ(chmod(QFile::encodeName(prefix.driveC() + "/LOCKED.BMP").constData(), 0), 0);
    // Set again so that the last check does not depend on what the pipe call left behind.
    description = unchanged;
    describeFileKind(locked, description);
    EXPECT_EQ(description, unchanged);
}

// The fields are platform, encoding, language, name id and the stored bytes. Platform 3 stores two
// bytes per character, platform 1 a single one. The order matters: id 4 appears twice, and the Mac
// record has to stay in front of the German one for the expected "Mac Full".
std::vector<NameRecord> arialNames() {
    return {
        {0, 3, 0, 1, utf16be("Unicode Family")},       // platform 0 is never used
        {1, 0, 0, 4, "Mac Full"},                      // first record with id 4
        {3, 1, 0x0409, 1, utf16be("Arial")},           // family
        {3, 1, 0x0409, 2, utf16be("Bold")},            // style
        {3, 1, 0x0407, 4, utf16be("Arial Fett")},      // a later id 4 loses
        {0, 3, 0, 5, utf16be("Version only Unicode")}, // id 5 only on platform 0
        {1, 0, 0, 6, "Arial-Bold"},
    };
}

TEST_F(FileKindTest, TrueTypeNamesByIdAndPlatform) {
    const QString font = put("ARIALBD.TTF", fixture::trueTypeFile(arialNames()));
    // Id 1 skips the platform 0 record in front and takes "Arial" from platform 3. Id 5 exists on
    // platform 0 alone, so it gives nothing. 65536 + 1 would turn into 1 if the id were cut to 16
    // bits and would wrongly find the family.
    struct NameCase {
        int id;
        const char* expected;
    } cases[] = {
        {1, "Arial"}, {2, "Bold"}, {4, "Mac Full"}, {5, ""},         {6, "Arial-Bold"},
        {0, ""},      {7, ""},     {-1, ""},        {65536 + 1, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(trueTypeName(font, c.id), QString::fromLatin1(c.expected));
    }
}

TEST_F(FileKindTest, PlatformThreeKeepsTheLowByteOfEachPair) {
    // The bytes are stored with an explicit length because they begin with NUL. The pair 01 41
    // gives "A": the high byte is dropped, not treated as part of the character. In the five-byte
    // string the last byte has no partner and is left out.
    struct PairCase {
        const char* name;
        std::string stored;
        QString expected;
    } cases[] = {
        {"ARIAL.TTF", std::string("\0A\0r\0i\0a\0l", 10), "Arial"},
        {"HIGH.TTF", std::string("\x01\x41\x00\xE9", 4), QString::fromUtf8("Aé")},
        {"ODD.TTF", std::string("\0A\0B\0", 5), "AB"},
        {"EMPTY.TTF", std::string(), ""},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString font =
            put(QString::fromLatin1(c.name), fixture::trueTypeFile({{3, 1, 0x0409, 1, c.stored}}));
        EXPECT_EQ(trueTypeName(font, 1), c.expected);
    }
}

TEST_F(FileKindTest, TrueTypeDescription) {
    // The three parts are ids 1, 4 and 2, in that order. A name that is not found leaves its place
    // empty while the slashes stay, as the next two checks show.
    EXPECT_EQ(describe("ARIALBD.TTF", fixture::trueTypeFile(arialNames())),
              "TrueTypeFont: (Family/Name/Style)  Arial / Mac Full / Bold");
    // Anything starting with 00 01 is read as a font.
    EXPECT_EQ(describe("FAKE.DAT", Bytes().u8(0).u8(1).text("not a font at all")),
              "TrueTypeFont: (Family/Name/Style)   /  / ");
    EXPECT_EQ(describe("TWO.DAT", Bytes().u8(0).u8(1)), "TrueTypeFont: (Family/Name/Style)   /  / ");
}

TEST_F(FileKindTest, DamagedTrueTypeFilesStopAtTheirEnd) {
    const std::vector<NameRecord> names = {{3, 1, 0x0409, 1, utf16be("Arial")}};
    // The sound font that the damaged ones are copied from. Each copy but the tiny ones changes
    // one field, so a failure points to the check of that field.
    const Bytes good = fixture::trueTypeFile(names);
    const size_t nameRecord = fixture::trueTypeNameRecordOffset;
    // Bytes 8 to 11 of a table record are the table's position in the file, high byte first. It is
    // read back from the built font so that the patches below follow the builder's layout.
    const uint32_t nameTable = uint32_t(good.data[nameRecord + 8] << 24 | good.data[nameRecord + 9] << 16 |
                                        good.data[nameRecord + 10] << 8 | good.data[nameRecord + 11]);

    // Claims 65535 tables, but the file ends right after the tag of the first record. The tag
    // matches, yet there is no position behind it to follow.
    Bytes manyTablesTiny = Bytes().u32be(0x00010000).u16be(65535).zeros(6).text("name");
    Bytes manyTables = good;
    // The table count stands at byte 4.
    manyTables.putU16be(4, 65535);
    Bytes manyRecords = good;
    // The record count stands at 2 in the name table. The first record is the wanted one, so the
    // lookup succeeds before the false count leads it past the end.
    manyRecords.putU16be(nameTable + 2, 65535);
    // Leaves the six-byte header of the name table and no record, so even the first of the claimed
    // records is not there.
    Bytes manyRecordsTiny = good.truncated(nameTable + 6);
    manyRecordsTiny.putU16be(nameTable + 2, 65535);
    Bytes namePastEnd = good;
    // Close to 4 GB, so that adding a small field offset in 32 bits could wrap round into the
    // file.
    namePastEnd.putU32be(nameRecord + 8, 0xFFFFFFF0u);
    Bytes stringPastEnd = good;
    // Records start at 6 in the name table. Within a record the length stands at 8 and the
    // position of the string at 10.
    stringPastEnd.putU16be(nameTable + 6 + 10, 0xFFFF);
    Bytes storagePastEnd = good;
    // The start of the string storage, counted from the name table. It is added to each string's
    // own position, so either value can lead past the end.
    storagePastEnd.putU16be(nameTable + 4, 0xFFFF);
    Bytes lengthPastEnd = good;
    lengthPastEnd.putU16be(nameTable + 6 + 8, 0xFFFF);
    // The string is the last thing in the file. Four bytes are two characters on platform 3, so
    // "Ari" is left.
    Bytes cutInString = good.truncated(good.size() - 4);
    Bytes noNameTable = good;
    // Changes one letter of the tag; the name table itself is still there but can no longer be
    // found.
    noNameTable.putText(nameRecord, "nome");

    const std::vector<Case> cases = {
        {"TABLES.TTF", manyTablesTiny, ""},
        // The real "name" record comes before the count runs out.
        {"TABLES2.TTF", manyTables, "Arial"},
        {"RECORDS.TTF", manyRecords, "Arial"},
        {"RECORDS2.TTF", manyRecordsTiny, ""},
        {"NAMEPAST.TTF", namePastEnd, ""},
        {"STRPAST.TTF", stringPastEnd, ""},
        {"STORPAST.TTF", storagePastEnd, ""},
        // The string's length reaches past the end: what is there is kept.
        {"LENPAST.TTF", lengthPastEnd, "Arial"},
        {"CUT.TTF", cutInString, "Ari"},
        {"NONAME.TTF", noNameTable, ""},
        {"HEADER.TTF", good.truncated(12), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trueTypeName(put(QString::fromLatin1(c.name), c.bytes), 1), c.expected);
    }
}

// This form returns the text up to the first NUL and takes its argument from a const case, so the
// original is left alone.
TEST(FileKindHelpers, StripAtNul) {
    struct StripCase {
        QString text, expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {QString("ab") + QChar(0) + "cd", "ab"},
        {QString(QChar(0)) + "x", ""},
        {QString("end") + QChar(0), "end"},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(stripAtNul(c.text), c.expected);
    }
}

// Reads the 16 bits of a signed value as a number from 0 to 65535: -1 gives 65535 and -32768 gives
// 32768. Widening straight to 32 bits would carry the sign along and turn -1 into 4294967295.
TEST(FileKindHelpers, UnsignedWord) {
    struct WordCase {
        int16_t value;
        uint32_t expected;
    } cases[] = {{0, 0}, {1, 1}, {32767, 32767}, {-1, 65535}, {-32768, 32768}, {-2, 65534}};
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(unsignedWord(c.value), c.expected);
    }
}

} // namespace
