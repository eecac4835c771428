// quillmar --picture FILE --png OUT, run as the program: bitmaps of every depth and
// compression and placeable metafiles written as PNG without a display, the sizes of
// --width and --height, the exit statuses, the font substitution lines, and that a
// failure leaves neither a PNG nor a stray file behind.
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TestPrefix.h"
#include "viewers/paint/MetafileRenderer.h"
#include "viewers/PictureOutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using fixture::Bytes;
using fixture::metaRecord;
using fixture::words;

namespace {

constexpr uint32_t BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr QRgb K = 0xFF000000, W = 0xFFFFFFFF, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, Y = 0xFFFFFF00;
// COLORREF values: 0x00BBGGRR.
constexpr uint32_t refRed = 0x0000FF, refBlue = 0xFF0000;

using Rows = std::vector<std::vector<uint32_t>>;

using fixture::ProgramBytesRun;

// The program with the tests' fonts (DejaVu only), no display, and a window platform
// that would fail without one: the command must draw on the offscreen platform whatever
// the environment asks for.
ProgramBytesRun quillmar(const QStringList& args, const QString& lang = QStringLiteral("C.UTF-8"),
                         const std::function<void()>& inChild = nullptr) {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", QDir::tempPath() + "/quillmar-no-home");
    env.insert("LANG", lang);
    env.insert("FONTCONFIG_FILE", QStringLiteral(QUILLMAR_TEST_FONTS));
    env.insert("QT_QPA_PLATFORM", "xcb");
    return fixture::runProgramForBytes(QStringLiteral(QUILLMAR_BINARY), args, env, inChild);
}

class PictureCommand : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QString put(const QString& name, const Bytes& bytes) const {
        EXPECT_TRUE(fixture::writeFile(path(name).toStdString(), bytes));
        return path(name);
    }
    // Runs the command on the fixture and reads the PNG it wrote.
    QImage written(const Bytes& picture, const QStringList& more = {}) {
        const QString in = put("in.pic", picture), out = path("out.png");
        QFile::remove(out);
        const ProgramBytesRun r = quillmar(QStringList{"--picture", in, "--png", out} + more);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        QImage image(out, "PNG");
        EXPECT_FALSE(image.isNull());
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

Rows pixelsOf(const QImage& image) {
    Rows rows(size_t(image.height()), std::vector<uint32_t>(size_t(image.width())));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            rows[size_t(y)][size_t(x)] = image.pixel(x, y);
    return rows;
}

using fixture::bitmapOfRows;

const std::vector<uint32_t> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};

fixture::BitmapSpec runLength(uint32_t compression, const Bytes& runs) {
    fixture::BitmapSpec s = bitmapOfRows(4, 2, compression == BI_RLE8 ? 8 : 4, {}, palette, compression);
    s.bits = runs;
    return s;
}

Bytes brush(uint32_t ref) {
    return metaRecord(META_CREATEBRUSHINDIRECT, Bytes().u16le(0).u32le(ref).u16le(0));
}
Bytes pen(uint32_t ref, int16_t width, uint16_t style = 0) {
    return metaRecord(META_CREATEPENINDIRECT,
                      Bytes().u16le(style).u16le(uint16_t(width)).u16le(0).u32le(ref));
}
Bytes select(int index) {
    return metaRecord(META_SELECTOBJECT, words({index}));
}
Bytes font(const std::string& face) {
    Bytes b = words({-200, 0, 0, 0, 700});
    b.zeros(8).fixed(face, 32);
    return metaRecord(META_CREATEFONTINDIRECT, b);
}
Bytes textOut(const std::string& text, int x, int y) {
    Bytes b = words({int(text.size())});
    b.text(text).alignTo(2);
    return metaRecord(META_TEXTOUT, b.append(words({y, x})));
}
// A box of 2000 x 1000 units at 1000 an inch, so 133 x 67 pixels at its own size: red
// over its left half, a thick blue line across the right half's middle.
Bytes shapesMetafile() {
    return fixture::placeableMetafileWith(
        0, 0, 2000, 1000, 1000,
        {brush(refRed), select(0), pen(0, 0, 5), select(1),
         metaRecord(META_RECTANGLE, words({1000, 1000, 0, 0})), pen(refBlue, 100), select(2),
         metaRecord(META_MOVETO, words({500, 1000})), metaRecord(META_LINETO, words({500, 2000}))});
}

} // namespace

// Each kind the bitmap preview shows comes out pixel for pixel at its own size: every
// depth, the bit fields, both run-length codings, the old and new headers, top-down rows.
TEST_F(PictureCommand, EveryBitmapKindIsWrittenPixelForPixel) {
    const Rows top{{1, 1, 2, 2}, {3, 3, 4, 4}}; // R R G G / B B W W
    const Rows expected{{R, R, G, G}, {B, B, W, W}};
    Bytes rle8;
    rle8.u8(2).u8(3).u8(2).u8(4).u8(0).u8(0); // bottom row: 2 x blue, 2 x white, end of line
    rle8.u8(2).u8(1).u8(2).u8(2).u8(0).u8(1); // top row: 2 x red, 2 x green, end of bitmap
    Bytes rle4;
    rle4.u8(2).u8(0x33).u8(2).u8(0x44).u8(0).u8(0);
    rle4.u8(0).u8(4).u8(0x11).u8(0x22).u8(0).u8(1); // an absolute run of four
    const struct {
        const char* name;
        fixture::BitmapSpec spec;
    } cases[] = {
        {"1 bit", bitmapOfRows(4, 2, 1, {{1, 1, 0, 0}, {0, 0, 1, 1}}, {0xFF0000, 0x00FF00})},
        {"4 bits", bitmapOfRows(4, 2, 4, top, palette)},
        {"8 bits", bitmapOfRows(4, 2, 8, top, palette)},
        {"16 bits",
         bitmapOfRows(4, 2, 16, {{0x7C00, 0x7C00, 0x03E0, 0x03E0}, {0x001F, 0x001F, 0x7FFF, 0x7FFF}})},
        {"16 bits 5-6-5",
         bitmapOfRows(4, 2, 16, {{0xF800, 0xF800, 0x07E0, 0x07E0}, {0x001F, 0x001F, 0xFFFF, 0xFFFF}}, {},
                      BI_BITFIELDS, {0xF800, 0x07E0, 0x001F})},
        {"24 bits",
         bitmapOfRows(4, 2, 24,
                      {{0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}})},
        {"32 bits",
         bitmapOfRows(4, 2, 32,
                      {{0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}})},
        {"32 bits with fields",
         bitmapOfRows(4, 2, 32, {{0xFF, 0xFF, 0xFF00, 0xFF00}, {0xFF0000, 0xFF0000, 0xFFFFFF, 0xFFFFFF}}, {},
                      BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000})},
        {"RLE8", runLength(BI_RLE8, rle8)},
        {"RLE4", runLength(BI_RLE4, rle4)},
        {"core header", bitmapOfRows(4, 2, 8, top, palette, 0, {}, 12)},
        {"OS/2 2.x header", bitmapOfRows(4, 2, 8, top, palette, 0, {}, 16)},
        {"V5 header",
         bitmapOfRows(4, 2, 24,
                      {{0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}},
                      {}, 0, {}, 124)},
        {"top-down", bitmapOfRows(4, -2, 8, top, palette)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = written(fixture::bitmapWithBits(c.spec));
        if (std::string(c.name) == "1 bit")
            EXPECT_EQ(pixelsOf(image), (Rows{{G, G, R, R}, {R, R, G, G}}));
        else
            EXPECT_EQ(pixelsOf(image), expected);
    }
}

// A placeable metafile at the size the picture view opens with, its shapes where the
// records put them; a bitmap inside a record is drawn as well.
TEST_F(PictureCommand, MetafilesAreDrawnAsThePictureViewDrawsThem) {
    const QImage shapes = written(shapesMetafile());
    ASSERT_EQ(shapes.size(), QSize(133, 67));
    EXPECT_EQ(shapes.pixel(30, 33), R);
    EXPECT_EQ(shapes.pixel(100, 33), B);
    EXPECT_EQ(shapes.pixel(100, 10), W);
    EXPECT_EQ(shapes.pixel(100, 60), W);

    // A 2 x 1 bitmap stretched over the whole box: yellow left, blue right.
    fixture::BitmapSpec dib = bitmapOfRows(2, 1, 24, {{0xFFFF00, 0x0000FF}});
    Bytes stretch = Bytes().u32le(0x00CC0020).append(words({0, 1, 2, 0, 0, 1000, 2000, 0, 0}));
    const QImage withBitmap = written(fixture::placeableMetafileWith(
        0, 0, 2000, 1000, 1000, {metaRecord(META_STRETCHDIB, stretch.append(fixture::packedDib(dib)))}));
    EXPECT_EQ(withBitmap.pixel(20, 33), Y);
    EXPECT_EQ(withBitmap.pixel(110, 33), B);
}

// --width or --height scales keeping the aspect; the picture's pixels land where they
// belong at the new size.
TEST_F(PictureCommand, WidthOrHeightScalesKeepingTheAspect) {
    const Bytes bitmap = fixture::bitmapWithBits(bitmapOfRows(
        4, 2, 24, {{0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}}));
    const struct {
        const char* name;
        Bytes picture;
        QStringList options;
        QSize size;
    } cases[] = {
        {"bitmap, own size", bitmap, {}, QSize(4, 2)},
        {"bitmap, wider", bitmap, {"--width", "400"}, QSize(400, 200)},
        {"bitmap, higher", bitmap, {"--height=50"}, QSize(100, 50)},
        {"metafile, own size", shapesMetafile(), {}, QSize(133, 67)},
        {"metafile, wider", shapesMetafile(), {"--width=1000"}, QSize(1000, 500)},
        {"metafile, smaller", shapesMetafile(), {"--height", "20"}, QSize(40, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = written(c.picture, c.options);
        ASSERT_EQ(image.size(), c.size);
        const int w = c.size.width(), h = c.size.height();
        if (c.picture.data == bitmap.data) {
            EXPECT_EQ(image.pixel(w / 8, h / 4), R);
            EXPECT_EQ(image.pixel(w * 7 / 8, h / 4), G);
            EXPECT_EQ(image.pixel(w / 8, h * 3 / 4), B);
            EXPECT_EQ(image.pixel(w * 7 / 8, h * 3 / 4), W);
        } else {
            EXPECT_EQ(image.pixel(w / 4, h / 2), R);
            EXPECT_EQ(image.pixel(w * 3 / 4, h / 2), B);
            EXPECT_EQ(image.pixel(w * 3 / 4, h / 10), W);
        }
    }
}

// 0 written, 1 a readable file that is no picture the viewers show, 2 a bad option or a
// file that cannot be read or written; one line on standard error, and no PNG.
TEST_F(PictureCommand, ExitStatusesAndTheirMessages) {
    const QString bmp = put(
        "good.bmp", fixture::bitmapWithBits(bitmapOfRows(4, 2, 8, {{1, 1, 2, 2}, {3, 3, 4, 4}}, palette)));
    const QString text = put("notes.txt", Bytes().text("just a text\n"));
    // A metafile without the placeable header, which the picture view does not show.
    const QString plain =
        put("plain.wmf",
            Bytes().u16le(1).u16le(9).u16le(0x300).u32le(12).u16le(0).u32le(3).u16le(0).u32le(3).u16le(0));
    // The file header whole, the information header cut after its size.
    const QString damaged = put("damaged.bmp", Bytes().text("BM").zeros(12).u32le(40));
    fixture::BitmapSpec rle4At8 = bitmapOfRows(4, 1, 8, {{0, 0, 0, 0}}, palette, BI_RLE4);
    const QString unsupported = put("rle4at8.bmp", fixture::bitmapWithBits(rle4At8));
    const QString wide =
        put("wide.bmp",
            fixture::bitmapWithBits(bitmapOfRows(1000, 1, 8, {std::vector<uint32_t>(1000, 1)}, palette)));
    const QString out = path("out.png");
    const struct {
        QStringList args;
        int code;
        const char* err; // the start of the one line
    } cases[] = {
        {{"--picture", text, "--png", out}, 1, "quillmar: the file '"},
        {{"--picture", plain, "--png", out}, 1, "quillmar: the file '"},
        {{"--picture", damaged, "--png", out}, 1, "quillmar: The bitmap '"},
        {{"--picture", unsupported, "--png", out}, 1, "quillmar: The bitmap '"},
        {{"--picture", path("missing.bmp"), "--png", out}, 2, "quillmar: the file '"},
        {{"--picture", dir.path(), "--png", out}, 2, "quillmar: the file '"},
        {{"--picture", bmp, "--png", path("no/such/folder/out.png")},
         2,
         "quillmar: cannot write the PNG file '"},
        {{"--picture", bmp, "--png", dir.path()}, 2, "quillmar: cannot write the PNG file '"},
        {{"--picture", bmp}, 2, "quillmar: --picture needs --png OUT; usage: "},
        {{"--png", out}, 2, "quillmar: --png goes with --picture only; usage: "},
        {{"--list", "--width", "3"}, 2, "quillmar: --width goes with --picture only; usage: "},
        {{"--picture", bmp, bmp, "--png", out}, 2, "quillmar: --picture takes one file only: "},
        {{"--picture", bmp, "--png", out, "--width", "10", "--height", "10"},
         2,
         "quillmar: --width and --height exclude each other"},
        {{"--picture", bmp, "--png", out, "--json"}, 2, "quillmar: --picture goes alone"},
        {{"--picture", bmp, "--png", out, "--width", "0"},
         2,
         "quillmar: --width needs a number from 1 to 16384, not '0'"},
        {{"--picture", bmp, "--png", out, "--width=-5"},
         2,
         "quillmar: --width needs a number from 1 to 16384, not '-5'"},
        {{"--picture", bmp, "--png", out, "--height", "abc"},
         2,
         "quillmar: --height needs a number from 1 to 16384"},
        {{"--picture", bmp, "--png", out, "--height", "16385"},
         2,
         "quillmar: --height needs a number from 1 to 16384"},
        {{"--picture", bmp, "--png", out, "--height"},
         2,
         "quillmar: --height needs a number from 1 to 16384"},
        // The other side, from the aspect, over the cap.
        {{"--picture", wide, "--png", out, "--height", "20"}, 2, "quillmar: the picture '"},
        {{"--picture", text, "--png", out, "--lang", "de"}, 1, "quillmar: die Datei '"},
        {{"--picture", bmp, "--png", out, "--width", "0", "--lang", "de"},
         2,
         "quillmar: --width braucht eine Zahl von 1 bis 16384, nicht '0'"},
    };
    for (const auto& c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        const ProgramBytesRun r = quillmar(c.args);
        EXPECT_EQ(r.exitCode, c.code) << name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.err))) << name << "\n" << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << name;
        EXPECT_FALSE(QFile::exists(out)) << name;
    }
    EXPECT_TRUE(
        quillmar({"--picture", wide, "--png", out, "--height", "20"}).err.contains("20000 × 20 pixels"));
    // The system's reason in the language asked for, not in the C library's English.
    EXPECT_TRUE(
        quillmar({"--picture", bmp, "--png", path("no/such/folder/out.png"), "--lang", "de"})
            .err.endsWith("out.png' kann nicht geschrieben werden: der Ordner oder die Datei fehlt\n"));
    // Nothing was written beside the fixtures, not even for a moment.
    EXPECT_EQ(entries(),
              (QStringList{"damaged.bmp", "good.bmp", "notes.txt", "plain.wmf", "rle4at8.bmp", "wide.bmp"}));
}

// A write that fails half way (here at a file-size limit) leaves the PNG that was there
// before as it was and no file of its own; a good write replaces it.
TEST_F(PictureCommand, AFailedWriteLeavesTheOldFileAndNothingElse) {
    const QString in = put("in.wmf", shapesMetafile());
    const QString out = put("out.png", Bytes().text("the old picture"));
    const ProgramBytesRun failed =
        quillmar({"--picture", in, "--png", out, "--width", "2000"}, "C.UTF-8", [] {
            const rlimit limit{300, 300};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_EQ(failed.err, "quillmar: cannot write the PNG file '" + out + "': the file grows too large\n");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the old picture");
    EXPECT_EQ(entries(), (QStringList{"in.wmf", "out.png"}));

    const ProgramBytesRun good = quillmar({"--picture", in, "--png", out});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(QImage(out).size(), QSize(133, 67));
    EXPECT_EQ(entries(), (QStringList{"in.wmf", "out.png"}));
}

// A PNG name given in bytes that are no UTF-8 is written under those bytes; the name
// reaches the picture library, which has its own copy of the name conversions.
TEST_F(PictureCommand, TheOutputNameKeepsTheBytesItWasGiven) {
    const QString in = put("in.wmf", shapesMetafile());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    const std::vector<QByteArray> env{"LANG=C.UTF-8", "HOME=" + base + "home",
                                      "FONTCONFIG_FILE=" QUILLMAR_TEST_FONTS};
    const fixture::RawRun r = fixture::runRaw(
        QUILLMAR_BINARY, {"--picture", QFile::encodeName(in), "--png", base + "bild\xe4.png"}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray written = base + "bild\xe4.png";
    EXPECT_EQ(::access(written.constData(), F_OK), 0);
    EXPECT_FALSE(QFile::exists(path("bild\u00e4.png")));
    ::unlink(written.constData());
}

// "-" writes the PNG to standard output: the same bytes as the file.
TEST_F(PictureCommand, ADashWritesToStandardOutput) {
    const QString in = put("in.wmf", shapesMetafile());
    const ProgramBytesRun toFile = quillmar({"--picture", in, "--png", path("out.png")});
    const ProgramBytesRun toOut = quillmar({"--picture", in, "--png", "-"});
    ASSERT_EQ(toOut.exitCode, 0) << toOut.err.toStdString();
    QFile file(path("out.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(toOut.out, file.readAll());
    EXPECT_EQ(entries(), (QStringList{"in.wmf", "out.png"}));
}

// Each face a text asks for that the desktop lacks is named once on standard error with
// the font drawn instead, in the language of the command; a face the desktop has, and
// one asked for again in other letters, gives no line. The text is drawn either way.
TEST_F(PictureCommand, SubstitutedFontsAreNamedOnce) {
    const Bytes picture = fixture::placeableMetafileWith(
        0, 0, 2000, 1000, 1000,
        {font("Arial"), select(0), textOut("Hello", 0, 0), font("DejaVu Sans"), select(1),
         textOut("Hi", 0, 400), font("ARIAL"), select(2), textOut("Again", 0, 600),
         font("Quillmar Test Face"), select(3), textOut("Last", 1000, 0)});
    const QString in = put("text.wmf", picture);
    const ProgramBytesRun en = quillmar({"--picture", in, "--png", path("en.png")});
    EXPECT_EQ(en.exitCode, 0);
    EXPECT_EQ(en.err, "quillmar: font \"Arial\" replaced by \"DejaVu Sans\"\n"
                      "quillmar: font \"Quillmar Test Face\" replaced by \"DejaVu Sans\"\n");
    const ProgramBytesRun de = quillmar({"--picture", in, "--png", path("de.png"), "--lang", "de"});
    EXPECT_EQ(de.exitCode, 0);
    EXPECT_EQ(de.err, "quillmar: Schrift \"Arial\" ersetzt durch \"DejaVu Sans\"\n"
                      "quillmar: Schrift \"Quillmar Test Face\" ersetzt durch \"DejaVu Sans\"\n");
    const QImage image = QImage(path("en.png")).convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 60; ++x)
            inked += image.pixel(x, y) != W;
    EXPECT_GT(inked, 20);
}

// A picture whose name is not UTF-8 (a Latin-1 byte) is read by its bytes.
TEST_F(PictureCommand, AFileNameOfOtherBytesIsRead) {
    const QByteArray name = QFile::encodeName(dir.path()) + "/\xDC"
                                                            "BER.BMP";
    ASSERT_TRUE(fixture::writeFile(name.toStdString(),
                                   fixture::bitmapWithBits(bitmapOfRows(1, 1, 24, {{0xFF0000}}))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C.UTF-8");
    env.insert("FONTCONFIG_FILE", QStringLiteral(QUILLMAR_TEST_FONTS));
    const fixture::ProgramRun r = fixture::runProgramIn(
        "/bin/sh",
        {"-c", "exec \"$0\" --picture \"$(printf '%s/\\334BER.BMP' \"$1\")\" --png \"$1/out.png\"",
         QStringLiteral(QUILLMAR_BINARY), dir.path()},
        env);
    ASSERT_NE(r.exitCode, -1) << "did not end normally within a minute";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(path("out.png")).convertToFormat(QImage::Format_RGB32).pixel(0, 0), R);
    ::unlink(name.constData()); // QTemporaryDir cannot reach a name of other bytes
}

// The scaled size keeps the aspect to the nearest pixel, never falls to 0, and stays
// within the caps on each side and in all.
TEST(PictureSize, ScaledSizesAndTheirCaps) {
    const struct {
        QSize own;
        int width, height;
        QSizeF exact;
        QSize expected; // empty: over the caps
    } cases[] = {
        {QSize(4, 2), 0, 0, {}, QSize(4, 2)},
        {QSize(3, 1000), 1, 0, {}, QSize(1, 333)},
        {QSize(1000, 1), 10, 0, {}, QSize(10, 1)},
        {QSize(1, 1000), 0, 1, {}, QSize(1, 1)},
        // A metafile's own size is rounded; the aspect comes from its box.
        {QSize(133, 67), 1000, 0, QSizeF(2000, 1000), QSize(1000, 500)},
        {QSize(133, 67), 1000, 0, {}, QSize(1000, 504)},
        {QSize(4, 1), 16384, 0, {}, QSize(16384, 4096)},
        {QSize(4000, 1001), 16384, 0, {}, QSize()},
        {QSize(1, 2), 0, 8192, {}, QSize(4096, 8192)},
        {QSize(1, 2), 0, 16384, {}, QSize()}, // 8192 x 16384: more pixels than the cap
        {QSize(1000, 1), 0, 20, {}, QSize()},
        {QSize(0, 5), 10, 0, {}, QSize()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaledPictureSize(c.own, c.width, c.height, c.exact), c.expected)
            << c.own.width() << "x" << c.own.height() << " " << c.width << " " << c.height;
    for (const char* bad : {"", "0", "-1", "+5", " 5", "5 ", "0x10", "16385", "99999999999", "1e3", "٣"})
        EXPECT_FALSE(pictureSideValue(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(pictureSideValue("1"), 1);
    EXPECT_EQ(pictureSideValue("16384"), 16384);
    EXPECT_EQ(pictureSideValue("0640"), 640);
}

// A DOS path is read through the prefix's drives, as --version-info reads it; a drive the
// prefix does not have is a file that cannot be read.
TEST_F(PictureCommand, ADosPathIsReadThroughThePrefix) {
    fixture::TestPrefix prefix(fixture::TestPrefix::Beside);
    prefix.writeC("PICS/RED.BMP", fixture::bitmapWithBits(bitmapOfRows(2, 1, 24, {{0xFF0000, 0xFF0000}})));
    const ProgramBytesRun r =
        quillmar({"--picture", "C:\\PICS\\RED.BMP", "--png", path("red.png"), "--prefix", prefix.root()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(path("red.png")).convertToFormat(QImage::Format_RGB32).pixel(1, 0), R);
    const ProgramBytesRun missing =
        quillmar({"--picture", "Q:\\RED.BMP", "--png", path("q.png"), "--prefix", prefix.root()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "quillmar: the file 'Q:\\RED.BMP' is on no drive\n");
    EXPECT_FALSE(QFile::exists(path("q.png")));
}
