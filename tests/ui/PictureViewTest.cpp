// Tests of the pictures: the metafile renderer record by record against the expected
// picture (pixels probed inside and outside each shape), and the bitmap preview and the
// picture view opened from the details window through their buttons, with their sizes,
// their pixels, closing, and the messages for pictures that cannot be shown.
#include "viewers/window/PictureView.h"
#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "platform/window/WidgetSeam.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"
#include "viewers/paint/MetafileRenderer.h"
#include "viewers/window/BitmapPreview.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

using fixture::Bytes;
using fixture::metaRecord;
using fixture::words;

namespace {

// QImage::pixel returns alpha along with the colour, so these constants carry FF in the top byte.
// A value such as 0x00FF0000 would never equal an opaque red pixel.
constexpr QRgb white = 0xFFFFFFFF, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, black = 0xFF000000;
// COLORREF values: 0x00BBGGRR.
constexpr int refRed = 0x0000FF, refGreen = 0x00FF00, refBlue = 0xFF0000;

// The four bytes go out lowest first, so refRed, 0x0000FF, is stored as FF 00 00 00, with red in
// the first byte.
Bytes colour(uint32_t ref) {
    return Bytes().u32le(ref);
}
// The record holds the style word, then the colour, then the hatch word. The rows below use style
// 0 for a solid brush, 1 for a null brush, 2 for a hatched one and 3 for an old pattern brush. The
// hatch number counts only with style 2.
Bytes brush(uint32_t ref, uint16_t style = 0, uint16_t hatch = 0) {
    return metaRecord(META_CREATEBRUSHINDIRECT, Bytes().u16le(style).u32le(ref).u16le(hatch));
}
// The width is stored as a point of two words of which the second is written as 0. It passes
// through a signed 16 bit value, so 32767 is the widest pen a test can ask for. A width of 0
// stands for a line of one pixel at any scale.
Bytes pen(uint32_t ref, int16_t width, uint16_t style = 0) {
    return metaRecord(META_CREATEPENINDIRECT, Bytes().u16le(style).u16le(uint16_t(width)).u16le(0).u32le(ref));
}
// Style 5 is the null pen: shapes drawn with it have no outline, so a probe next to an edge sees
// the brush or the ground and no line colour.
Bytes nullPen() {
    return pen(0, 0, 5);
}
// The index is a slot of the object table, not a handle. Each created object takes the lowest free
// slot, so a test has to count the create records before this one to know which object it selects.
Bytes select(int index) {
    return metaRecord(META_SELECTOBJECT, words({index}));
}
// A negative height gives the size of the characters themselves, so font(-20) is the counterpart
// of referenceFont(20). The five words are height, width, escapement, orientation and weight.
// Eight single bytes follow, starting with italic, underline and strike out, and then the face
// name in a field of 32 bytes.
Bytes font(int16_t height, const std::string& face = "DejaVu Sans") {
    Bytes b = words({height, 0, 0, 0, 400});
    b.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    b.fixed(face, 32);
    return metaRecord(META_CREATEFONTINDIRECT, b);
}
// A red brush in slot 0 and the null pen in slot 1, both selected.
std::vector<Bytes> redFill() {
    // Objects created by records appended to these start at slot 2, which is why the rows that add
    // a blue brush to this list select it with select(2). Adding an object here would shift all of
    // those numbers.
    return {brush(refRed), select(0), nullPen(), select(1)};
}
// The first list is taken by value, so the caller's list stays as it was and the result can be
// built in the copy. The order matters: the records of b are played after those of a.
std::vector<Bytes> with(std::vector<Bytes> a, const std::vector<Bytes>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A packed 2 x 2 DIB of 24 bits: red, green on top; blue, white below.
Bytes twoByTwo() {
    // The pixel values given to packRows are 0xRRGGBB, the reverse of the COLORREF order used by
    // the records: 0xFF0000 is red here but blue as a refBlue. The rows are listed from the top
    // one down.
    fixture::BitmapSpec s;
    s.width = 2, s.height = 2, s.bitCount = 24;
    s.bits = fixture::packRows({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 24);
    return fixture::packedDib(s);
}

// The position is in pixels of the finished image, not in units of the metafile. The colour must
// match exactly, so a probe belongs well inside or outside a shape unless the edge itself is what
// is tested.
struct Probe {
    int x, y;
    QRgb expected;
};
using Probes = std::vector<Probe>;

// The probes whose pixel is not the colour expected, each with the colour found there;
// empty when every probe holds.
QString probeMisses(const QImage& image, const Probes& probes) {
    // All misses are gathered instead of stopping at the first, so one failing row shows the whole
    // pattern. A white pixel found at 50,50 where red was expected reads "at 50,50: ffffffff". The
    // probes must lie inside the image, as nothing here checks their range.
    QStringList misses;
    for (const Probe& p : probes)
        if (image.pixel(p.x, p.y) != p.expected)
            misses << QStringLiteral("at %1,%2: %3").arg(p.x).arg(p.y).arg(image.pixel(p.x, p.y), 8, 16);
    return misses.join(QStringLiteral("; "));
}

// A file that cannot be decoded gives a null pointer, which the tests check with QVERIFY before
// they draw. The metafile is moved out of the result into shared ownership, the form in which the
// PictureView constructor is given it.
std::shared_ptr<Metafile> metafileOf(const Bytes& file) {
    MetafileResult r = decodeMetafile(ByteReader(file.data.data(), file.size()));
    if (!r.metafile) return nullptr;
    return std::make_shared<Metafile>(std::move(*r.metafile));
}

// Counts the pixels of that colour inside the rectangle.
int count(const QImage& image, const QRect& area, QRgb c) {
    // QRect::bottom and right name the last row and column inside the rectangle, so the loops
    // include them: QRect(10, 40, 50, 20) covers x 10 to 59 and y 40 to 59. The area must lie
    // inside the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == c) ++n;
    return n;
}

// The smallest rectangle holding every pixel that is not the ground colour.
QRect inkedArea(const QImage& image, QRgb ground) {
    // Uniting with a null rectangle gives the other operand, so the first inked pixel starts the
    // area. An image of nothing but the ground colour leaves it null, with a width of 0, which the
    // callers' checks on the width or the whole rectangle then catch.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) area |= QRect(x, y, 1, 1);
    return area;
}

// ---- the pictures as plain painter calls, to compare whole images with
using Reference = std::function<void(QPainter&)>;

// A cosmetic pen of width 0 stays one pixel wide under any painter transform, as a metafile pen of
// width 0 does. It is the reference for each record pen created with width 0.
QPen cosmeticPen(QRgb c, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen{QColor(c)};
    pen.setWidth(0);
    pen.setCosmetic(true);
    pen.setStyle(style);
    return pen;
}
// This pen scales with the painter, unlike the cosmetic one. Round caps and joins are what a plain
// metafile pen has, and they reach half the width past the ends of a line, so other caps would
// show up in the comparison of whole images.
QPen widePen(QRgb c, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen{QColor(c)};
    pen.setWidthF(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setStyle(style);
    return pen;
}
// The arguments are the four edges, like those of a rectangle record, not a position with a size.
// The bottom may be the smaller number: where y points upwards the caller passes -2 and -8, and
// the rectangle gets a negative height that the transform turns round again.
QPainterPath rectPath(double l, double t, double r, double b) {
    QPainterPath path;
    path.addRect(QRectF(QPointF(l, t), QPointF(r, b)));
    return path;
}
// Lines pass closed as false. Otherwise closeSubpath would add a stroke from the last point back
// to the first, which a polyline record does not draw.
QPainterPath polygonPath(const QPolygonF& points, Qt::FillRule rule = Qt::OddEvenFill, bool closed = true) {
    QPainterPath path;
    path.setFillRule(rule);
    path.addPolygon(points);
    if (closed) path.closeSubpath();
    return path;
}
void paintPath(QPainter& p, const QPainterPath& path, const QPen& pen, const QBrush& brush) {
    p.setPen(pen);
    p.setBrush(brush);
    p.drawPath(path);
}
// Without a pen the shape is the brush alone, the counterpart of a record list that has the null
// pen selected.
void fillPath(QPainter& p, const QPainterPath& path, QRgb c) {
    paintPath(p, path, Qt::NoPen, QColor(c));
}
// twoByTwo() as an image.
QImage twoByTwoImage() {
    // A new QImage has undefined contents, so each of the four pixels is written. The colours must
    // be kept in step with the rows in twoByTwo(), since the references draw this image where the
    // records carry that DIB.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, red);
    image.setPixel(1, 0, green);
    image.setPixel(0, 1, blue);
    image.setPixel(1, 1, white);
    return image;
}
QFont referenceFont(int pixels, int weight = 400, bool italic = false, bool underline = false,
                    bool strikeOut = false) {
    // The size is set in pixels so that the screen's resolution plays no part. Antialiasing is off
    // because blended edge pixels would be neither ink nor ground, and the text is compared pixel
    // by pixel with what the renderer draws.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}
// The width of a text as the characters' advances added up.
double advances(const QFont& f, const QString& text) {
    // Measuring the characters one at a time leaves out kerning between pairs. Measuring the whole
    // string at once could give another width, and with it another background box and another
    // start for centred or right aligned text.
    const QFontMetricsF metrics(f);
    double width = 0;
    for (const QChar c : text)
        width += metrics.horizontalAdvance(c);
    return width;
}
// Text with its left edge at x and its baseline at baseline (device pixels), on the
// background colour when given.
void paintText(QPainter& p, const QFont& f, QPointF device, double x, double baseline, const QString& text,
               QRgb ink, std::optional<QRgb> background, double rotation = 0) {
    // The origin is moved to the reference point first and turned there, so x and baseline are
    // offsets along the turned text. Centred text passes minus half its width as x, and text hung
    // from its top passes the ascent as baseline. The background goes down before the letters, and
    // save and restore keep the transform from the next call.
    const QFontMetricsF metrics(f);
    p.save();
    p.translate(device);
    if (rotation != 0) p.rotate(rotation);
    if (background)
        p.fillRect(
            QRectF(x, baseline - metrics.ascent(), advances(f, text), metrics.ascent() + metrics.descent()),
            QColor(*background));
    p.setFont(f);
    p.setPen(QColor(ink));
    p.drawText(QPointF(x, baseline), text);
    p.restore();
}

// 1440 x 720 units at 1000 per inch, 96 x 48 pixels: the left half red, the right half blue.
Bytes halves() {
    // Slot 0 is the red brush, 1 the blue one and 2 the null pen. A rectangle record lists bottom,
    // right, top, left: the first one ends at x 720, and the second runs from x 720 to 1440, so
    // the two meet in the middle without a gap.
    return fixture::placeableMetafileWith(0, 0, 1440, 720, 1000,
                                          {brush(refRed), brush(refBlue), nullPen(), select(2), select(0),
                                           metaRecord(META_RECTANGLE, words({720, 720, 0, 0})), select(1),
                                           metaRecord(META_RECTANGLE, words({720, 1440, 0, 720}))});
}

// A drawing gate that holds the drawings for one size until it is opened; a test that
// ends early opens it, so that no drawing waits for ever.
struct HeldSize {
    // Only a drawing of exactly this size waits; a drawing of any other size passes the gate at
    // once. That lets a test hold one drawing back while a later one runs to its end.
    QSize size;
    std::shared_ptr<QSemaphore> opened = std::make_shared<QSemaphore>();
    std::function<void(QSize)> gate() const {
        // The size and the semaphore are copied into the function, so the gate stays usable by a
        // drawing that is still waiting after the HeldSize itself has gone out of scope.
        return [size = size, opened = opened](QSize drawn) {
            if (drawn == size) opened->acquire();
        };
    }
    // Each held drawing takes one permit, so a thousand at once leave the gate open for any
    // further drawing of that size within a test. Opening twice does no harm, which matters
    // because the Opener opens it again at the end.
    void open() const { opened->release(1000); }
};
// A failed QVERIFY returns from the test at once, and this destructor still opens the gate on that
// way out. It keeps a reference, so it must be declared after its HeldSize. Declared after the
// view as well, it runs before the view is destroyed, and the view never goes while a drawing is
// held.
struct Opener {
    const HeldSize& held;
    ~Opener() { held.open(); }
};

// The pixels where two images differ, with the first of them.
QString differences(const QImage& a, const QImage& b) {
    // The loops run over the size of the first image and read the second at the same places, so
    // both must have the same size. The first image is the one drawn and the second the one
    // expected, in the order of "instead of" in the message.
    int n = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (n++ == 0) first = QPoint(x, y);
            }
    if (n == 0) return QString();
    return QStringLiteral("%1 pixels differ, the first at %2,%3: %4 instead of %5")
        .arg(n)
        .arg(first.x())
        .arg(first.y())
        .arg(a.pixel(first), 8, 16)
        .arg(b.pixel(first), 8, 16);
}

} // namespace

// Both types travel through QVariant when a test table stores and fetches them, and that needs
// them registered as metatypes. The macro must stand at global scope, so these lines come after
// the unnamed namespace has closed.
Q_DECLARE_METATYPE(std::vector<Bytes>)
Q_DECLARE_METATYPE(Probes)

class PictureViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    // Keeps the message boxes that the windows would show. Tests read their text and type from
    // boxes and empty the list with clearRecords.
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    QPointer<DetailsWindow> opened; // the details window the test opened last

    // A file that cannot be written only gives a warning, and the path is returned all the same,
    // so it is left to the checks of the test to notice it.
    QString write(const QString& name, const Bytes& bytes) {
        const QString path = prefix->driveC() + "/" + name;
        if (!fixture::writeFile(path.toStdString(), bytes)) qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    // The window opened before is passed in and then replaced by the new one. As opened is a
    // QPointer, it turns null when a test deletes its window, so neither this call nor cleanup()
    // ever meets a dangling pointer.
    DetailsWindow* openDetails(const QString& path) {
        DetailsRequest request;
        request.path = path;
        request.fields.version = QStringLiteral("--");
        opened = showDetailsWindow(nullptr, request, opened);
        return opened;
    }

  private Q_SLOTS:
    // Qt Test runs this before each test function and before each row of a table, with cleanup()
    // after it even when the test failed. The bus address is taken out of the environment first,
    // so that everything created afterwards already finds it unset.
    void init() {
        noBus = std::make_unique<fixture::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS");
        noBus->unset();
        prefix = std::make_unique<fixture::TestPrefix>();
        // The language and the screen measures outlive a single test. A test that switches to
        // German and fails returns before it switches back, so each start sets English again.
        setGermanLanguage(false);
        setScreenMeasures({15.0, 15.0});
        seam = std::make_unique<RecordingSeam>();
    }
    void cleanup() {
        // Tests that close and delete their window leave opened null here. A window is still found
        // after a test that ended early, or one that never closes it, such as the bitmap button
        // test. It has to go before the seam and the prefix are taken down below.
        if (DetailsWindow* w = opened && !opened->closed() ? opened.data() : nullptr) {
            w->close();
            delete w;
        }
        seam.reset();
        prefix.reset();
        noBus.reset();
    }

    // The box is 0,0 - 100,100 drawn into 100 x 100 pixels unless a row maps otherwise.
    void recordsDrawTheirPicture_data() {
        // The column names must be the same as the variable names in the QFETCH lines of the test
        // function, which looks the values up by name at run time.
        QTest::addColumn<std::vector<Bytes>>("records");
        QTest::addColumn<Probes>("probes");
        // Most metafile records store the arguments of their drawing call last one first, so left,
        // top, right, bottom becomes bottom, right, top, left. The lambda keeps the rows below in
        // the natural order.
        const auto rect = [](int l, int t, int r, int b) { return metaRecord(META_RECTANGLE, words({b, r, t, l})); };

        QTest::newRow("rectangle") << with(redFill(), {rect(10, 10, 90, 90)})
                                   << Probes{{50, 50, red}, {11, 11, red}, {5, 50, white}, {95, 95, white}};
        QTest::newRow("rectangle with its pen")
            << std::vector<Bytes>{brush(refRed), select(0), pen(refBlue, 0), select(1), rect(10, 10, 90, 90)}
            << Probes{{50, 50, red}, {10, 50, blue}, {50, 10, blue}, {5, 5, white}};
        // The centre is 50,50 and the radius 40. The probe at 13,13 is inside the bounding box but
        // 37 away on both axes, about 52 from the centre, so a renderer that drew a plain
        // rectangle would fail there.
        QTest::newRow("ellipse") << with(redFill(), {metaRecord(META_ELLIPSE, words({90, 90, 10, 10}))})
                                 << Probes{{50, 50, red}, {50, 12, red}, {13, 13, white}, {87, 87, white}};
        // The first two words are the height and width of the corner ellipse, 40 each, so the
        // corner radius is 20. The corner at the upper left has its centre at 30,30; the probe at
        // 11,11 is about 27 away from it and stays white, while 50,11 lies on the straight edge
        // and is red.
        QTest::newRow("rounded rectangle")
            << with(redFill(), {metaRecord(META_ROUNDRECT, words({40, 40, 90, 90, 10, 10}))})
            << Probes{{50, 50, red}, {50, 11, red}, {11, 50, red}, {11, 11, white}, {88, 88, white}};
        // Point lists are not reversed: the count 3 is followed by x and y of each point, here
        // 10,90 then 90,90 then 50,10. That is a triangle standing on its base, so both upper
        // corners of its box stay white.
        QTest::newRow("polygon") << with(redFill(), {metaRecord(META_POLYGON, words({3, 10, 90, 90, 90, 50, 10}))})
                                 << Probes{{50, 70, red}, {15, 20, white}, {85, 20, white}};
        // Two squares one inside the other: the alternate rule leaves the hole, winding fills it.
        const Bytes squares =
            metaRecord(META_POLYPOLYGON, words({2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70}));
        // The words are the number of polygons, the point count of each, and then all points. Both
        // squares run the same way round, so the middle has a winding number of 2: even for the
        // alternate rule, which leaves it empty, and not zero for the winding rule in the next
        // row, which fills it.
        QTest::newRow("poly-polygon, alternate") << with(redFill(), {squares})
                                                 << Probes{{20, 50, red}, {50, 50, white}, {5, 5, white}};
        QTest::newRow("poly-polygon, winding")
            << with(redFill(), {metaRecord(META_SETPOLYFILLMODE, words({2})), squares})
            << Probes{{20, 50, red}, {50, 50, red}, {5, 5, white}};
        // Both records give y before x, so the line runs at y 50 from x 10 to x 90. The last probe
        // is at 89, which keeps the row independent of whether the end point itself is drawn.
        QTest::newRow("move and line")
            << std::vector<Bytes>{pen(refGreen, 0), select(0), metaRecord(META_MOVETO, words({50, 10})),
                                  metaRecord(META_LINETO, words({50, 90}))}
            << Probes{{10, 50, green}, {50, 50, green}, {89, 50, green}, {50, 49, white}, {50, 51, white}};
        QTest::newRow("polyline")
            << std::vector<Bytes>{pen(refBlue, 0), select(0), metaRecord(META_POLYLINE, words({3, 10, 10, 90, 10, 90, 90}))}
            << Probes{{50, 10, blue}, {90, 50, blue}, {50, 50, white}, {10, 50, white}};
        // A pen of 10 units on the line y 50 spreads about 5 pixels to either side. The probes at
        // 46 and 54 check both sides, and the one at 40 checks that it does not spread too far.
        QTest::newRow("a wide pen") << std::vector<Bytes>{pen(refBlue, 10), select(0),
                                                          metaRecord(META_POLYLINE, words({2, 10, 50, 90, 50}))}
                                    << Probes{{50, 46, blue}, {50, 54, blue}, {50, 40, white}};
        // Pie and chord of the upper right quarter: from 3 o'clock to 12 o'clock, counterclockwise.
        QTest::newRow("pie") << with(redFill(), {metaRecord(META_PIE, words({0, 50, 50, 100, 90, 90, 10, 10}))})
                             << Probes{{60, 40, red}, {40, 40, white}, {60, 60, white}, {40, 60, white}};
        // The first four words are the end point 50,0 and the start point 100,50, each with y
        // before x. The chord cuts straight from 90,50 to 50,10: the probe at 75,25 lies beyond
        // that line and is filled, while 55,45 lies between the line and the centre, where the pie
        // would be red.
        QTest::newRow("chord") << with(redFill(), {metaRecord(META_CHORD, words({0, 50, 50, 100, 90, 90, 10, 10}))})
                               << Probes{{75, 25, red}, {55, 45, white}, {40, 40, white}};
        // The two coloured probes are the ends of the quarter arc. The one at 70,30 lies on the
        // straight line between them, so it would show a chord drawn by mistake.
        QTest::newRow("arc") << std::vector<Bytes>{pen(refRed, 0), select(0),
                                                   metaRecord(META_ARC, words({0, 50, 50, 100, 90, 90, 10, 10}))}
                             << Probes{{50, 10, red}, {90, 50, red}, {10, 50, white}, {50, 89, white}, {70, 30, white}};
        // After the colour come y and x, so the words 7, 3 set the pixel in column 3 and row 7.
        QTest::newRow("set pixel") << std::vector<Bytes>{metaRecord(META_SETPIXEL, colour(refGreen).append(words({7, 3})))}
                                   << Probes{{3, 7, green}, {4, 7, white}, {3, 8, white}};
        // The window: 200 x 200 units over the box, so a rectangle of 100 units takes a quarter.
        QTest::newRow("window extent") << with(redFill(), {metaRecord(META_SETWINDOWEXT, words({200, 200})),
                                                           rect(0, 0, 100, 100)})
                                       << Probes{{25, 25, red}, {49, 49, red}, {60, 60, white}, {25, 75, white}};
        // Scaled by 2/1 across and 1/2 down (the record holds y denominator, y numerator,
        // x denominator, x numerator): the window becomes 200 x 50 units, so the rectangle
        // of 100 units takes the left half from top to bottom.
        QTest::newRow("window extent scaled")
            << with(redFill(), {metaRecord(META_SETWINDOWEXT, words({100, 100})),
                                metaRecord(META_SCALEWINDOWEXT, words({2, 1, 1, 2})), rect(0, 0, 100, 100)})
            << Probes{{25, 25, red}, {25, 95, red}, {48, 75, red}, {52, 25, white}, {75, 75, white}};
        // The viewport scaled the same way: 200 x 50 pixels, the rectangle fills the upper half.
        QTest::newRow("viewport extent scaled")
            << with(redFill(), {metaRecord(META_SETVIEWPORTEXT, words({100, 100})),
                                metaRecord(META_SCALEVIEWPORTEXT, words({2, 1, 1, 2})), rect(0, 0, 100, 100)})
            << Probes{{25, 25, red}, {95, 45, red}, {25, 55, white}, {75, 75, white}};
        // The origin names the logical point that falls on the top left corner of the box. With
        // -50,-50 there, the logical point 0,0 lands on pixel 50,50, and the rectangle covers the
        // lower right quarter with the rest of it cut off.
        QTest::newRow("window origin") << with(redFill(), {metaRecord(META_SETWINDOWORG, words({-50, -50})),
                                                           rect(0, 0, 100, 100)})
                                       << Probes{{75, 75, red}, {51, 51, red}, {25, 25, white}};
        // The origin record holds y first, so the viewport starts at pixel 0,50 and is 50 x 50
        // pixels. The whole window of 100 units is squeezed into the lower left quarter.
        QTest::newRow("viewport origin and extent")
            << with(redFill(), {metaRecord(META_SETVIEWPORTORG, words({50, 0})),
                                metaRecord(META_SETVIEWPORTEXT, words({50, 50})), rect(0, 0, 100, 100)})
            << Probes{{10, 60, red}, {45, 95, red}, {10, 40, white}, {60, 60, white}};
        // Twips with 1440 units per inch: a unit each, y up from the origin.
        QTest::newRow("map mode twips")
            << with(redFill(), {metaRecord(META_SETMAPMODE, words({6})), rect(0, 0, 50, -50)})
            << Probes{{25, 25, red}, {75, 75, white}, {25, 75, white}};
        // Mode 7 uses one scale for both axes. The window is 200 units wide and 100 high in a
        // square box, so both axes get half a pixel a unit, and the rectangle ends at row 50. With
        // a separate scale for each axis it would fill the box, and the probe at 50,75 would be
        // red.
        QTest::newRow("map mode isotropic")
            << with(redFill(), {metaRecord(META_SETMAPMODE, words({7})), metaRecord(META_SETWINDOWEXT, words({100, 200})),
                                rect(0, 0, 200, 100)})
            << Probes{{50, 25, red}, {95, 45, red}, {50, 75, white}};
        // Slot 0 freed by the deletion takes the next object: the green brush.
        QTest::newRow("select and delete")
            << std::vector<Bytes>{brush(refRed), nullPen(), select(1), metaRecord(META_DELETEOBJECT, words({0})),
                                  brush(refGreen), select(0), rect(10, 10, 90, 90)}
            << Probes{{50, 50, green}};
        // The slots 40 and 300 were never filled, and -1 is stored as FFFF. Neither the selections
        // nor the deletion may disturb the brush and the pen already selected.
        QTest::newRow("selecting a missing object changes nothing")
            << with(redFill(), {select(40), select(-1), metaRecord(META_DELETEOBJECT, words({300})), rect(10, 10, 90, 90)})
            << Probes{{50, 50, red}};
        // The blue brush goes into slot 2 and is selected only inside the saved state, together
        // with a window of 1000 units. If the brush were not restored, 50,50 would be blue; if the
        // window were not, the rectangle would shrink to pixels 1 to 9 and leave both probes
        // white.
        QTest::newRow("save and restore")
            << with(redFill(), {brush(refBlue), metaRecord(META_SAVEDC, {}), select(2),
                                metaRecord(META_SETWINDOWEXT, words({1000, 1000})), metaRecord(META_RESTOREDC, words({-1})),
                                rect(10, 10, 90, 90)})
            << Probes{{50, 50, red}, {85, 85, red}};
        // The probe list is empty because this row says nothing about where the lines fall. The
        // test function knows the row by its tag and counts colours instead, so a changed name
        // here has to be changed there too.
        QTest::newRow("hatched brush, opaque background")
            << std::vector<Bytes>{brush(refBlue, 2, 0), select(0), nullPen(), select(1),
                                  metaRecord(META_SETBKCOLOR, colour(refGreen)), rect(0, 0, 100, 100)}
            << Probes{};
        // Style 1 is the null brush, so its red must not appear: only the outline of the blue pen
        // is drawn and the inside stays white.
        QTest::newRow("null brush") << std::vector<Bytes>{brush(refRed, 1), select(0), pen(refBlue, 0), select(1),
                                                          rect(10, 10, 90, 90)}
                                    << Probes{{50, 50, white}, {10, 50, blue}};
        QTest::newRow("clip rectangle")
            << with(redFill(), {metaRecord(META_INTERSECTCLIPRECT, words({50, 50, 0, 0})), rect(0, 0, 100, 100)})
            << Probes{{25, 25, red}, {75, 75, white}, {75, 25, white}};
        QTest::newRow("excluded rectangle")
            << with(redFill(), {metaRecord(META_EXCLUDECLIPRECT, words({50, 50, 0, 0})), rect(0, 0, 100, 100)})
            << Probes{{25, 25, white}, {75, 75, red}, {75, 25, red}};
        // The 2 x 2 bitmap stretched over the box: red and green on top, blue and white below.
        QTest::newRow("stretched bitmap")
            << std::vector<Bytes>{metaRecord(META_STRETCHDIB, Bytes()
                                                                  .u32le(0x00CC0020)
                                                                  .append(words({0, 2, 2, 0, 0, 100, 100, 0, 0}))
                                                                  .append(twoByTwo()))}
            << Probes{{25, 25, red}, {75, 25, green}, {25, 75, blue}, {75, 75, white}};
        // The words after the raster operation are height, width, y and x of the source, then the
        // same four of the target. There is no colour usage word in front of them as there is in
        // the stretched bitmap row above.
        QTest::newRow("stretch blit") << std::vector<Bytes>{metaRecord(
                                             META_DIBSTRETCHBLT,
                                             Bytes().u32le(0x00CC0020).append(words({2, 2, 0, 0, 50, 50, 50, 50})).append(twoByTwo()))}
                                      << Probes{{60, 60, red}, {90, 60, green}, {60, 90, blue}, {25, 25, white}};
        // The source corner comes first, then height and width, then y and x of the target. The
        // bitmap lands unscaled at 20,10, so the probe at 22,12 is the first pixel past its
        // corner.
        QTest::newRow("bit blit") << std::vector<Bytes>{metaRecord(
                                         META_DIBBITBLT, Bytes().u32le(0x00CC0020).append(words({0, 0, 2, 2, 10, 20})).append(twoByTwo()))}
                                  << Probes{{20, 10, red}, {21, 10, green}, {20, 11, blue}, {22, 12, white}, {25, 25, white}};
        // The target is 100 wide in the negative direction, starting at x 100. It covers the same
        // box as before but is filled from right to left, so the columns change places and the
        // rows stay.
        QTest::newRow("a mirrored bitmap")
            << std::vector<Bytes>{metaRecord(META_STRETCHDIB, Bytes()
                                                                  .u32le(0x00CC0020)
                                                                  .append(words({0, 2, 2, 0, 0, 100, -100, 0, 100}))
                                                                  .append(twoByTwo()))}
            << Probes{{25, 25, green}, {75, 25, red}, {25, 75, white}, {75, 75, blue}};
        // One record has a function number that is not known, one rectangle has two of its four
        // words, and one polygon announces 500 points but brings one. The good rectangle after
        // them shows that playing goes on, and that nothing past the end of a short record is
        // drawn.
        QTest::newRow("unknown and short records are skipped")
            << with(redFill(), {metaRecord(0x0999, words({1, 2, 3})), metaRecord(META_RECTANGLE, words({90, 90})),
                                metaRecord(META_POLYGON, words({500, 1, 1})), rect(10, 10, 90, 90)})
            << Probes{{50, 50, red}, {5, 5, white}};
    }
    void recordsDrawTheirPicture() {
        QFETCH(std::vector<Bytes>, records);
        QFETCH(Probes, probes);
        const auto m = metafileOf(fixture::placeableMetafileWith(0, 0, 100, 100, 1440, records));
        QVERIFY(m);
        // The decoder must keep every record, the malformed ones included. Checked first, this
        // tells a loss in decoding apart from a fault in drawing.
        QCOMPARE(m->records.size(), records.size());
        const QImage image = drawMetafile(*m, QSize(100, 100));
        const QString misses = probeMisses(image, probes);
        QVERIFY2(misses.isEmpty(), qPrintable(misses));
        // The three counts together cover the 10,000 pixels of the image: no white means that each
        // pixel is a line or the ground between lines. The two limits are loose, worth 5 full rows
        // of blue and 50 of green, so the spacing of the lines is not fixed here.
        if (QString(QTest::currentDataTag()) == QLatin1String("hatched brush, opaque background")) {
            // Horizontal lines in blue with the green background between them, no white.
            QVERIFY(count(image, image.rect(), blue) > 500);
            QVERIFY(count(image, image.rect(), green) > 5000);
            QCOMPARE(count(image, image.rect(), white), 0);
        }
    }

    void textDrawsWithItsColoursAlignmentAndBackground() {
        // The five letters are followed by a byte of padding, because a record is made of words
        // and the y and x that come next must start on an even offset.
        const Bytes hello = Bytes().u16le(5).text("HELLO").u8(0);
        const auto textOut = [&](int x, int y) { return metaRecord(META_TEXTOUT, Bytes(hello).append(words({y, x}))); };
        struct Case {
            const char* name;
            std::vector<Bytes> records;
            QRect inked;  // where the text colour must show
            QRect clean;  // where nothing may show
            QRgb background; // inside the text box: the background colour (white when transparent)
        };
        const std::vector<Case> cases{
            {"left top", {font(-20), select(0), metaRecord(META_SETTEXTCOLOR, colour(refRed)),
                          metaRecord(META_SETBKMODE, words({1})), textOut(10, 40)},
             QRect(10, 40, 50, 20), QRect(0, 0, 100, 38), white},
            {"right aligned",
             {font(-20), select(0), metaRecord(META_SETTEXTCOLOR, colour(refRed)), metaRecord(META_SETBKMODE, words({1})),
              metaRecord(META_SETTEXTALIGN, words({2})), textOut(90, 40)},
             QRect(30, 40, 60, 20), QRect(91, 0, 9, 100), white},
            {"baseline, opaque",
             {font(-20), select(0), metaRecord(META_SETTEXTCOLOR, colour(refBlue)), metaRecord(META_SETBKCOLOR, colour(refGreen)),
              metaRecord(META_SETTEXTALIGN, words({24})), textOut(10, 60)},
             QRect(10, 40, 60, 20), QRect(0, 65, 100, 35), green},
        };
        for (const Case& c : cases) {
            const auto m = metafileOf(fixture::placeableMetafileWith(0, 0, 100, 100, 1440, c.records));
            QVERIFY(m);
            const QImage image = drawMetafile(*m, QSize(100, 100));
            // The ink colour is taken from the name of the case: blue when it contains "opaque",
            // red otherwise. A new case has to follow that rule in its name or in its text colour.
            const QRgb ink = QString(c.name).contains("opaque") ? blue : red;
            QVERIFY2(count(image, c.inked, ink) > 20, c.name);
            QVERIFY2(count(image, c.clean, white) == c.clean.width() * c.clean.height(), c.name);
            if (c.background != white) QVERIFY2(count(image, c.inked, c.background) > 100, c.name);
        }
        // Extended text out fills its rectangle in opaque mode and clips to it.
        const Bytes ext = metaRecord(META_EXTTEXTOUT, words({40, 10, 5, 2 | 4, 0, 0, 100, 60}).text("HELLO"));
        // The option bits 2 and 4 ask for an opaque rectangle and for clipping to it. The
        // rectangle is 0,0 to 100,60, while the text starts at 10,40 with a height of 30 and so
        // reaches below row 60.
        const auto m = metafileOf(fixture::placeableMetafileWith(
            0, 0, 100, 100, 1440,
            {font(-30), select(0), metaRecord(META_SETBKCOLOR, colour(refGreen)),
             metaRecord(META_SETTEXTCOLOR, colour(refRed)), ext}));
        const QImage image = drawMetafile(*m, QSize(100, 100));
        // These two pixels are at opposite corners of the rectangle and away from the text, so
        // they can be green only if the rectangle itself was filled. The count below checks that
        // all 39 rows from 61 on stay white, so no letter has passed the clip.
        QCOMPARE(image.pixel(1, 1), green);
        QCOMPARE(image.pixel(99, 59), green);
        QVERIFY(count(image, QRect(0, 40, 100, 20), red) > 20);
        QCOMPARE(count(image, QRect(0, 61, 100, 39), white), 100 * 39);
    }

    // Every record kind the renderer knows, in groups, against the same picture drawn
    // with painter calls directly: the whole image must come out the same, pixel for
    // pixel. The box is 0,0 - 100,100 drawn into 100 x 100 pixels.
    void everyRecordKindGivesThePictureOfItsPainterCalls() {
        const auto rect = [](int l, int t, int r, int b) {
            return metaRecord(META_RECTANGLE, words({b, r, t, l}));
        };
        // The list holds x and y in turn, so its length must be even; half of it is the point
        // count written in front.
        const auto polyline = [](std::initializer_list<int> xy) {
            std::vector<int> w{int(xy.size() / 2)};
            w.insert(w.end(), xy);
            Bytes b;
            for (int v : w)
                b.u16le(uint16_t(v));
            return metaRecord(META_POLYLINE, b);
        };
        // Text of odd length, such as "G", gets a byte of padding so that y and x start on a word.
        // The count in front stays the true length without the padding.
        const auto textOut = [](const std::string& text, int x, int y) {
            Bytes b = Bytes().u16le(uint16_t(text.size())).text(text);
            if (text.size() % 2) b.u8(0);
            return metaRecord(META_TEXTOUT, b.append(words({y, x})));
        };
        // The order of the words in w depends on the record kind: the stretched DIB starts with a
        // colour usage word, the other two do not. Operations that need no source bitmap pass
        // withDib as false, and the record then ends after the words.
        const auto blit = [](uint16_t function, uint32_t rop, std::initializer_list<int> w,
                             bool withDib = true) {
            Bytes b = Bytes().u32le(rop).append(words(w));
            if (withDib) b.append(twoByTwo());
            return metaRecord(function, b);
        };
        // QRectF takes a size, not a second corner: left covers 5 to 45 on both axes, the same box
        // that a record describes by its edges 5, 5, 45, 45.
        const QRectF left(5, 5, 40, 40), right(55, 5, 40, 40), lowLeft(5, 55, 40, 40);
        // The escapement of 900 is in tenths of a degree, a quarter turn counterclockwise. The
        // weight is 700, and the first three of the single bytes switch on italic, underline and
        // strike out.
        const Bytes bold = [] {
            Bytes b = words({-16, 0, 900, 0, 700});
            b.u8(1).u8(1).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0);
            b.fixed("DejaVu Sans", 32);
            return metaRecord(META_CREATEFONTINDIRECT, b);
        }();
        struct Case {
            const char* name;
            std::vector<Bytes> records;
            Reference reference;
        };
        const std::vector<Case> cases{
            {"shapes with a pen and a brush",
             {brush(refRed), pen(refBlue, 0), select(0), select(1), rect(5, 5, 45, 45),
              metaRecord(META_ELLIPSE, words({45, 95, 5, 55})),
              metaRecord(META_ROUNDRECT, words({10, 20, 95, 45, 55, 5})),
              metaRecord(META_POLYGON, words({3, 55, 95, 95, 95, 75, 55}))},
             [&](QPainter& p) {
                 const QPen outline = cosmeticPen(blue);
                 paintPath(p, rectPath(5, 5, 45, 45), outline, QColor(red));
                 QPainterPath ellipse;
                 ellipse.addEllipse(right);
                 paintPath(p, ellipse, outline, QColor(red));
                 QPainterPath rounded;
                 // The record gives the whole corner ellipse, 20 wide and 10 high, while Qt takes
                 // radii, so the reference passes 10 and 5. The two values differ so that swapped
                 // axes would be seen.
                 rounded.addRoundedRect(lowLeft, 10, 5);
                 paintPath(p, rounded, outline, QColor(red));
                 paintPath(p, polygonPath(QPolygonF{{55, 95}, {95, 95}, {75, 55}}), outline, QColor(red));
             }},
            {"lines with wide and styled pens",
             {pen(refGreen, 6, 1), select(0), metaRecord(META_MOVETO, words({20, 10})),
              metaRecord(META_LINETO, words({20, 90})), pen(refBlue, 0, 2), select(1),
              polyline({10, 40, 90, 40, 50, 90}), pen(refRed, 4, 3), select(2), polyline({10, 95, 90, 95}),
              pen(refBlue, 3, 4), select(3), polyline({95, 10, 95, 90}), pen(refRed, 3, 6), select(4),
              polyline({5, 10, 5, 90})},
             [&](QPainter& p) {
                 paintPath(p, polygonPath(QPolygonF{{10, 20}, {90, 20}}, Qt::OddEvenFill, false),
                           widePen(green, 6, Qt::DashLine), Qt::NoBrush);
                 // This pen was created with width 0, so its reference is the cosmetic one
                 // although it is dotted. The other pens of this case have a width and are drawn
                 // with the wide pen.
                 paintPath(p, polygonPath(QPolygonF{{10, 40}, {90, 40}, {50, 90}}, Qt::OddEvenFill, false),
                           cosmeticPen(blue, Qt::DotLine), Qt::NoBrush);
                 paintPath(p, polygonPath(QPolygonF{{10, 95}, {90, 95}}, Qt::OddEvenFill, false),
                           widePen(red, 4, Qt::DashDotLine), Qt::NoBrush);
                 paintPath(p, polygonPath(QPolygonF{{95, 10}, {95, 90}}, Qt::OddEvenFill, false),
                           widePen(blue, 3, Qt::DashDotDotLine), Qt::NoBrush);
                 // Style 6 asks for a solid line kept inside the frame of a shape. A polyline has
                 // no frame, so the reference is a plain solid pen.
                 paintPath(p, polygonPath(QPolygonF{{5, 10}, {5, 90}}, Qt::OddEvenFill, false),
                           widePen(red, 3), Qt::NoBrush);
             }},
            {"poly-polygons under both fill rules",
             with(redFill(), {metaRecord(META_POLYPOLYGON, words({2, 4, 4, 5, 5, 45, 5, 45, 45, 5, 45, 15, 15,
                                                                  35, 15, 35, 35, 15, 35})),
                              metaRecord(META_SETPOLYFILLMODE, words({2})),
                              metaRecord(META_POLYPOLYGON, words({2, 4, 3, 55, 5, 95, 5, 95, 45, 55, 45, 65,
                                                                  15, 85, 15, 75, 35}))}),
             [&](QPainter& p) {
                 for (const auto& [rule, outer, inner] :
                      {std::tuple{Qt::OddEvenFill, QPolygonF{{5, 5}, {45, 5}, {45, 45}, {5, 45}},
                                  QPolygonF{{15, 15}, {35, 15}, {35, 35}, {15, 35}}},
                       std::tuple{Qt::WindingFill, QPolygonF{{55, 5}, {95, 5}, {95, 45}, {55, 45}},
                                  QPolygonF{{65, 15}, {85, 15}, {75, 35}}}}) {
                     // The fill rule belongs to the path, so it is set once, with the outer
                     // polygon. addPolygon then starts a second subpath that needs its own
                     // closing. Both inner shapes run the same way round as the outer ones, so the
                     // square leaves a hole and the triangle disappears in the fill.
                     QPainterPath path = polygonPath(outer, rule);
                     path.addPolygon(inner);
                     path.closeSubpath();
                     fillPath(p, path, red);
                 }
             }},
            // Start and end points at 3 and 12 o'clock, and at 6 and 12 o'clock for the chord.
            {"arc, pie and chord",
             {pen(refBlue, 0), brush(refGreen), select(0), select(1),
              metaRecord(META_ARC, words({5, 25, 25, 45, 45, 45, 5, 5})),
              metaRecord(META_PIE, words({5, 75, 25, 95, 45, 95, 5, 55})),
              metaRecord(META_CHORD, words({55, 25, 95, 25, 95, 45, 55, 5}))},
             [&](QPainter& p) {
                 // Qt counts angles counterclockwise from 3 o'clock, the direction in which the
                 // records run from start to end point. The arc record starts at 45,25 and ends at
                 // 25,5, which is 0 degrees and a sweep of 90. Without arcMoveTo, arcTo would
                 // first draw a line from the origin of the path.
                 QPainterPath arc;
                 arc.arcMoveTo(left, 0);
                 arc.arcTo(left, 0, 90);
                 paintPath(p, arc, cosmeticPen(blue), Qt::NoBrush);
                 // The path starts at the centre, so arcTo draws the first radius on its way to
                 // the arc and closeSubpath draws the second.
                 QPainterPath pie(right.center());
                 pie.arcTo(right, 0, 90);
                 pie.closeSubpath();
                 paintPath(p, pie, cosmeticPen(blue), QColor(green));
                 QPainterPath chord;
                 // The chord record starts at 25,95, which is 6 o'clock or -90 degrees, and ends
                 // at 25,55. The sweep of 180 degrees passes 3 o'clock, so the right half is
                 // filled.
                 chord.arcMoveTo(lowLeft, -90);
                 chord.arcTo(lowLeft, -90, 180);
                 chord.closeSubpath();
                 paintPath(p, chord, cosmeticPen(blue), QColor(green));
             }},
            // Window and viewport set, moved and scaled to half size, 10 pixels down; then
            // twips (a pixel a unit, y upwards) and tenths of a millimetre (1440 / 254
            // pixels a unit) from there.
            {"window, viewport and map modes",
             {brush(refRed),
              brush(refGreen),
              brush(refBlue),
              nullPen(),
              select(3),
              select(0),
              metaRecord(META_SETMAPMODE, words({8})),
              metaRecord(META_SETWINDOWORG, words({-10, -20})),
              metaRecord(META_SETWINDOWEXT, words({400, 200})),
              metaRecord(META_SETVIEWPORTORG, words({5, 10})),
              metaRecord(META_SETVIEWPORTEXT, words({50, 100})),
              metaRecord(META_OFFSETWINDOWORG, words({10, 20})),
              metaRecord(META_OFFSETVIEWPORTORG, words({5, -10})),
              metaRecord(META_SCALEWINDOWEXT, words({2, 1, 1, 1})),
              metaRecord(META_SCALEVIEWPORTEXT, words({1, 2, 1, 1})),
              rect(0, 0, 100, 100),
              select(1),
              metaRecord(META_SETMAPMODE, words({6})),
              rect(60, -20, 90, -80),
              select(2),
              metaRecord(META_SETMAPMODE, words({2})),
              rect(10, -2, 16, -8)},
             [&](QPainter& p) {
                 // The window origin goes from -20,-10 to 0,0 and its height from 400 to 200. The
                 // viewport origin goes from 10,5 to 0,10 and its height from 50 to 100. So 200 x
                 // 200 units fall on 100 x 100 pixels, 10 down, and the red rectangle of 100 units
                 // covers 0 to 50 across and 10 to 60 down. In twips, y -20 becomes row 10 + 20 =
                 // 30.
                 fillPath(p, rectPath(0, 10, 50, 60), red);
                 fillPath(p, rectPath(60, 30, 90, 90), green);
                 // The file has 1440 units an inch with a pixel for each, and an inch is 254
                 // tenths of a millimetre, so a unit is about 5.67 pixels. The negative scale
                 // turns y upwards and the 10 keeps the viewport origin: y -2 comes out near row
                 // 21.
                 const double unit = 1440 / 254.0;
                 p.setTransform(QTransform(unit, 0, 0, -unit, 0, 10));
                 fillPath(p, rectPath(10, -2, 16, -8), blue);
             }},
            // Slot 0 freed takes the green brush; selecting a palette, region or old
            // pattern brush changes nothing; the bitmap pattern repeats its 2 x 2 pixels.
            {"objects, their slots and pattern brushes",
             {metaRecord(META_CREATEPALETTE, words({0x300, 0})),
              metaRecord(META_CREATEREGION, words({0, 0, 0})),
              metaRecord(META_CREATEPATTERNBRUSH, words({0, 0})), brush(refRed), nullPen(), select(3),
              select(4), metaRecord(META_REALIZEPALETTE, {}), metaRecord(META_DELETEOBJECT, words({0})),
              brush(refGreen), select(1), select(2), rect(5, 5, 45, 45), select(0), rect(55, 5, 95, 45),
              metaRecord(META_DIBCREATEPATTERNBRUSH, words({5, 0}).append(twoByTwo())), select(5),
              rect(5, 55, 95, 95)},
             [&](QPainter& p) {
                 // The palette, region, old pattern brush, red brush and null pen take slots 0 to
                 // 4. The green brush moves into the freed slot 0, and the bitmap pattern gets 5,
                 // the next free one. Selecting slots 1 and 2 must leave the red brush in place,
                 // so the first rectangle is still red.
                 fillPath(p, rectPath(5, 5, 45, 45), red);
                 fillPath(p, rectPath(55, 5, 95, 45), green);
                 // A texture brush repeats from the painter's origin, not from the corner of the
                 // shape. The box starts at 5,55, both odd, so its first pixel is the lower right
                 // one of the bitmap, white. A renderer that started the pattern at the shape
                 // would differ here.
                 paintPath(p, rectPath(5, 55, 95, 95), Qt::NoPen, QBrush(twoByTwoImage()));
             }},
            // The six hatches and a hatch number past them, on the background colour while
            // the mode is opaque; an old pattern brush fills grey. The window is twice the
            // box, and the hatches keep their spacing in pixels.
            {"hatched brushes in both background modes",
             {nullPen(),
              select(0),
              metaRecord(META_SETWINDOWEXT, words({200, 200})),
              metaRecord(META_SETBKCOLOR, colour(refGreen)),
              brush(refBlue, 2, 0),
              select(1),
              rect(0, 0, 60, 60),
              brush(refBlue, 2, 1),
              select(2),
              rect(70, 0, 130, 60),
              brush(refBlue, 2, 2),
              select(3),
              rect(140, 0, 200, 60),
              brush(refBlue, 2, 3),
              select(4),
              rect(0, 70, 60, 130),
              metaRecord(META_SETBKMODE, words({1})),
              brush(refBlue, 2, 4),
              select(5),
              rect(70, 70, 130, 130),
              brush(refBlue, 2, 5),
              select(6),
              rect(140, 70, 200, 130),
              metaRecord(META_SETBKMODE, words({2})),
              brush(refRed, 2, 9),
              select(7),
              rect(0, 140, 60, 200),
              brush(refRed, 3),
              select(8),
              rect(70, 140, 130, 200)},
             [&](QPainter& p) {
                 const struct {
                     QRectF box;
                     Qt::BrushStyle hatch;
                     bool opaque;
                 } hatches[] = {{{0, 0, 60, 60}, Qt::HorPattern, true},
                                {{70, 0, 60, 60}, Qt::VerPattern, true},
                                {{140, 0, 60, 60}, Qt::FDiagPattern, true},
                                {{0, 70, 60, 60}, Qt::BDiagPattern, true},
                                {{70, 70, 60, 60}, Qt::CrossPattern, false},
                                {{140, 70, 60, 60}, Qt::DiagCrossPattern, false}};
                 // The boxes above are in window units, 200 across the picture, and this scale
                 // brings them to pixels. The brush transform of 2 further down cancels it for the
                 // hatch alone, 0.5 x 2 = 1, so the lines keep their spacing in pixels.
                 p.setTransform(QTransform::fromScale(0.5, 0.5));
                 for (const auto& h : hatches) {
                     QPainterPath path;
                     path.addRect(h.box);
                     // A hatched brush paints only its lines and leaves the gaps alone, so the
                     // ground is laid first. The last two hatches are drawn after the record that
                     // sets the transparent mode and get none.
                     if (h.opaque) p.fillPath(path, QColor(green));
                     QBrush hatched(QColor(blue), h.hatch);
                     hatched.setTransform(QTransform::fromScale(2, 2));
                     paintPath(p, path, Qt::NoPen, hatched);
                 }
                 const QPainterPath solid = rectPath(0, 140, 60, 200);
                 p.fillPath(solid, QColor(green));
                 // The hatch number 9 does not exist, and the expected result is a solid fill. It
                 // covers the green ground completely, so only red is left to see.
                 fillPath(p, solid, red);
                 paintPath(p, rectPath(70, 140, 130, 200), Qt::NoPen, QBrush(Qt::gray));
             }},
            {"raster operations of the pen",
             {brush(refRed),
              nullPen(),
              select(0),
              select(1),
              rect(0, 0, 100, 50),
              brush(refGreen),
              select(2),
              metaRecord(META_SETROP2, words({7})),
              rect(0, 0, 15, 100),
              metaRecord(META_SETROP2, words({10})),
              rect(15, 0, 30, 100),
              metaRecord(META_SETROP2, words({9})),
              rect(30, 0, 45, 100),
              metaRecord(META_SETROP2, words({15})),
              rect(45, 0, 60, 100),
              metaRecord(META_SETROP2, words({4})),
              rect(60, 0, 75, 100),
              metaRecord(META_SETROP2, words({11})),
              rect(75, 0, 90, 100),
              metaRecord(META_SETROP2, words({13})),
              rect(90, 0, 100, 100)},
             [&](QPainter& p) {
                 fillPath(p, rectPath(0, 0, 100, 50), red);
                 // The seven strips are 15 pixels wide, the last one 10. The strip at 75 is not
                 // listed because operation 11 leaves the picture as it is. Each strip crosses the
                 // red upper half and the white lower half, so it is tested on two grounds: green
                 // by exclusive or gives yellow on red and magenta on white.
                 const std::pair<int, QPainter::CompositionMode> modes[] = {
                     {0, QPainter::RasterOp_SourceXorDestination},
                     {15, QPainter::RasterOp_NotSourceXorDestination},
                     {30, QPainter::RasterOp_SourceAndDestination},
                     {45, QPainter::RasterOp_SourceOrDestination},
                     {60, QPainter::RasterOp_NotSource},
                     {90, QPainter::CompositionMode_SourceOver}};
                 for (const auto& [x, mode] : modes) {
                     p.setCompositionMode(mode);
                     fillPath(p, rectPath(x, 0, x == 90 ? 100 : x + 15, 100), green);
                     p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                 }
             }},
            // Saved twice; the inner state excludes a hole and maps 200 units over the box.
            // Going back one state keeps the outer clip rectangle; going back to the first
            // saved state lifts it.
            {"saved states and clipping",
             {brush(refRed), nullPen(), brush(refGreen), brush(refBlue), select(1), select(0),
              metaRecord(META_SAVEDC, {}), metaRecord(META_INTERSECTCLIPRECT, words({60, 60, 0, 0})),
              metaRecord(META_SAVEDC, {}), metaRecord(META_EXCLUDECLIPRECT, words({40, 40, 20, 20})),
              metaRecord(META_SETWINDOWEXT, words({200, 200})), rect(0, 0, 200, 200),
              metaRecord(META_RESTOREDC, words({-1})), select(2), rect(50, 50, 100, 100),
              metaRecord(META_RESTOREDC, words({1})), select(3), rect(80, 80, 100, 100)},
             [&](QPainter& p) {
                 p.save();
                 p.setClipRect(QRectF(0, 0, 60, 60), Qt::IntersectClip);
                 p.save();
                 QPainterPath all = rectPath(0, 0, 100, 100);
                 // The painter has no call to exclude a rectangle, so the clip is intersected with
                 // the whole box minus the hole. This comes before the transform because the hole
                 // was given while a unit was still a pixel. The red rectangle then fills the 60 x
                 // 60 corner except for 20 to 40 on both axes.
                 p.setClipPath(all.subtracted(rectPath(20, 20, 40, 40)), Qt::IntersectClip);
                 p.setTransform(QTransform::fromScale(0.5, 0.5));
                 fillPath(p, rectPath(0, 0, 200, 200), red);
                 p.restore();
                 // After going back one state a unit is a pixel again, but the outer clip still
                 // ends at 60, so only the corner from 50 to 60 turns green. The blue rectangle
                 // from 80 to 100 lies outside that clip and appears only because the next restore
                 // has lifted it.
                 fillPath(p, rectPath(50, 50, 100, 100), green);
                 p.restore();
                 fillPath(p, rectPath(80, 80, 100, 100), blue);
             }},
            // Stretched, mirrored, blitted with each raster operation, and the three that
            // take no bitmap; single pixels last.
            {"bitmaps and pixels",
             {brush(refBlue), select(0), metaRecord(META_SETSTRETCHBLTMODE, words({3})),
              blit(META_STRETCHDIB, 0x00CC0020, {0, 2, 2, 0, 0, 40, 40, 0, 0}),
              blit(META_STRETCHDIB, 0x00CC0020, {0, 2, 2, 0, 0, 40, -40, 0, 100}),
              blit(META_DIBSTRETCHBLT, 0x008800C6, {2, 2, 0, 0, 40, 40, 20, 20}),
              blit(META_STRETCHDIB, 0x00EE0086, {0, 2, 2, 0, 0, 20, 20, 70, 50}),
              blit(META_DIBBITBLT, 0x00660046, {0, 0, 2, 2, 60, 70}),
              blit(META_DIBBITBLT, 0x00330008, {0, 0, 2, 2, 30, 30}),
              blit(META_DIBBITBLT, 0x00000042, {0, 0, 10, 10, 80, 0}, false),
              blit(META_DIBBITBLT, 0x00FF0062, {0, 0, 4, 4, 83, 3}, false),
              blit(META_DIBBITBLT, 0x00F00021, {0, 0, 10, 10, 80, 20}, false),
              metaRecord(META_SETPIXEL, colour(refGreen).append(words({95, 3}))),
              metaRecord(META_SETPIXEL, colour(refRed).append(words({99, 99})))},
             [&](QPainter& p) {
                 const QImage image = twoByTwoImage();
                 const QRectF all(0, 0, 2, 2);
                 p.drawImage(QRectF(0, 0, 40, 40), image, all);
                 p.drawImage(QRectF(60, 0, 40, 40), image.mirrored(true, false), all);
                 // These are the source operations and, or, exclusive or, and not, in the order of
                 // the records. The first box overlaps the copied bitmap, so part of it combines
                 // with colours other than white. The mode is set back after each one, since the
                 // next picture would otherwise be combined as well.
                 for (const auto& [mode, box] :
                      {std::pair{QPainter::RasterOp_SourceAndDestination, QRectF(20, 20, 40, 40)},
                       std::pair{QPainter::RasterOp_SourceOrDestination, QRectF(50, 70, 20, 20)},
                       std::pair{QPainter::RasterOp_SourceXorDestination, QRectF(70, 60, 2, 2)},
                       std::pair{QPainter::RasterOp_NotSource, QRectF(30, 30, 2, 2)}}) {
                     p.setCompositionMode(mode);
                     p.drawImage(box, image, all);
                     p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                 }
                 // The first two operations give black and white without looking at any brush or
                 // bitmap, and the third fills with the selected blue brush. The white square lies
                 // inside the black one and the green pixel at 3,95 below both, so the order of
                 // the records is checked too.
                 p.fillRect(QRectF(0, 80, 10, 10), Qt::black);
                 p.fillRect(QRectF(3, 83, 4, 4), Qt::white);
                 p.fillRect(QRectF(20, 80, 10, 10), QColor(blue));
                 p.fillRect(QRectF(3, 95, 1, 1), QColor(green));
                 p.fillRect(QRectF(99, 99, 1, 1), QColor(red));
             }},
            // Transparent and opaque text at the alignments; the current position moves
            // on with each text that updates it; extended text with its own advances,
            // filling and clipping to its rectangle; a bold, italic, underlined and struck
            // out font turned by 90 degrees.
            {"text",
             {font(-20),
              select(0),
              metaRecord(META_SETTEXTCOLOR, colour(refRed)),
              metaRecord(META_SETBKMODE, words({1})),
              textOut("HELLO", 10, 5),
              metaRecord(META_SETBKMODE, words({2})),
              metaRecord(META_SETBKCOLOR, colour(refGreen)),
              metaRecord(META_SETTEXTALIGN, words({6})),
              textOut("AB", 50, 30),
              metaRecord(META_SETTEXTALIGN, words({2 | 8})),
              textOut("CD", 95, 60),
              metaRecord(META_SETTEXTALIGN, words({24 | 1})),
              metaRecord(META_MOVETO, words({80, 10})),
              textOut("EF", 0, 0),
              textOut("G", 0, 0),
              metaRecord(META_SETTEXTALIGN, words({0})),
              metaRecord(
                  META_EXTTEXTOUT,
                  words({85, 50, 3, 2 | 4, 50, 82, 80, 98}).text("xyz").u8(0).append(words({8, 9, 10}))),
              bold,
              select(1),
              metaRecord(META_SETBKMODE, words({1})),
              textOut("IJ", 90, 95)},
             [&](QPainter& p) {
                 const QFont f = referenceFont(20);
                 const QFontMetricsF m(f);
                 // The y of a text record is the top of the letters by default, while drawText
                 // wants the baseline, so the ascent is added. Alignment to the bottom turns it
                 // round: the "CD" below puts its baseline one descent above the point.
                 paintText(p, f, {10, 5}, 0, m.ascent(), "HELLO", red, std::nullopt);
                 paintText(p, f, {50, 30}, -advances(f, "AB") / 2, m.ascent(), "AB", red, green);
                 paintText(p, f, {95, 60}, -advances(f, "CD"), -m.descent(), "CD", red, green);
                 // Alignment 24 is the baseline, and the added 1 makes a text use and move on the
                 // current position. The move record puts that at 10,80, so the 0,0 given with
                 // both texts is ignored and "G" starts where the advances of "EF" end.
                 paintText(p, f, {10, 80}, 0, 0, "EF", red, green);
                 paintText(p, f, {10 + advances(f, "EF"), 80}, 0, 0, "G", red, green);
                 p.fillRect(QRectF(50, 82, 30, 16), QColor(green));
                 p.save();
                 p.setClipRect(QRectF(50, 82, 30, 16), Qt::IntersectClip);
                 p.translate(50, 85);
                 // The background of the text is as wide as the advances in the record, 8 + 9 + 10
                 // = 27, not as wide as the font would make it. The clip to the 30 x 16 rectangle
                 // cuts whatever hangs out below.
                 p.fillRect(QRectF(0, 0, 27, m.ascent() + m.descent()), QColor(green));
                 p.setFont(f);
                 p.setPen(QColor(red));
                 double x = 0;
                 // Each letter starts at the sum of the advances before it: 0, 8 and 17. Drawing
                 // "xyz" as one string would use the widths of the font instead.
                 for (const auto& [c, advance] : {std::pair{"x", 8}, std::pair{"y", 9}, std::pair{"z", 10}}) {
                     p.drawText(QPointF(x, m.ascent()), QString::fromLatin1(c));
                     x += advance;
                 }
                 p.restore();
                 const QFont turned = referenceFont(16, 700, true, true, true);
                 // Qt turns clockwise for positive angles, so the 900 tenths of a degree of the
                 // record become -90. The text then runs upwards from the point 90,95.
                 paintText(p, turned, {90, 95}, 0, QFontMetricsF(turned).ascent(), "IJ", red, std::nullopt,
                           -90);
             }},
        };
        QStringList failures;
        for (const Case& c : cases) {
            const auto m = metafileOf(fixture::placeableMetafileWith(0, 0, 100, 100, 1440, c.records, 8));
            QVERIFY2(m, c.name);
            QVERIFY2(m->records.size() == c.records.size(), c.name);
            const QImage drawn = drawMetafile(*m, QSize(100, 100));
            QImage expected(100, 100, QImage::Format_RGB32);
            expected.fill(Qt::white);
            {
                QPainter p(&expected);
                // The box is set as the clip before anything is drawn, so the clips in the
                // references narrow it further. Antialiasing stays off so that edges are full
                // pixels in one colour or the other.
                p.setClipRect(QRectF(0, 0, 100, 100));
                p.setRenderHint(QPainter::Antialiasing, false);
                c.reference(p);
            }
            const QString different = differences(drawn, expected);
            // Differences are collected instead of ending the test at the first, so that one run
            // names each case that went wrong.
            if (!different.isEmpty())
                failures << QString::fromLatin1(c.name) + QStringLiteral(": ") + different;
            // Each picture draws something beside the white ground.
            QVERIFY2(inkedArea(drawn, white).width() > 20, c.name);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    void theBitmapButtonShowsTheBitmapAtItsSize() {
        fixture::BitmapSpec s;
        s.width = 40, s.height = 30, s.bitCount = 8, s.compression = 1; // BI_RLE8
        s.palette = {0xFFFFFF, 0xFF0000};
        // A run is a count and a palette index, so each row is two runs of 20 pixels, and the pair
        // 0,0 ends it. The first 15 rows have red on the left and white on the right, the others
        // the reverse. The pair 0,1 after the loop ends the bitmap.
        Bytes rle;
        for (int row = 0; row < 30; ++row)
            rle.u8(20).u8(row < 15 ? 1 : 0).u8(20).u8(row < 15 ? 0 : 1).u8(0).u8(0);
        rle.u8(0).u8(1);
        s.bits = rle;
        const QString path = write("LOGO.BMP", fixture::bitmapWithBits(s));
        DetailsWindow* w = openDetails(path);
        auto* button = w->findChild<QPushButton*>("bitmapButton");
        QVERIFY(button->isVisibleTo(w));
        QVERIFY(button->isEnabled());
        bool seen = false;
        // This has to be set up before the click, because the click opens a modal window and does
        // not return until that has closed. The function runs meanwhile and must close the window
        // itself. A QVERIFY in it leaves only the function, so seen tells the test whether it ran
        // at all.
        modal::whenShown("BitmapPreview", [&](QWidget* shown) {
            auto* preview = qobject_cast<BitmapPreview*>(shown);
            QVERIFY(preview);
            seen = true;
            QCOMPARE(preview->windowTitle(), path);
            // The bitmap's own size, but never too narrow for the caption, which the window
            // manager would cut to "...".
            QCOMPARE(preview->height(), 30);
            QCOMPARE(preview->width(), std::max(40, messageBoxWidthForTitle(*preview, path)));
            const QImage drawn = preview->grab().toImage();
            // Bottom-up rows: the first 15 in the stream are the bottom half.
            QCOMPARE(drawn.pixel(5, 25), red);
            QCOMPARE(drawn.pixel(35, 25), white);
            QCOMPARE(drawn.pixel(5, 5), white);
            QCOMPARE(drawn.pixel(35, 5), red);
            QTest::keyClick(preview, Qt::Key_Escape);
            QVERIFY(!preview->isVisible());
        });
        button->click();
        QVERIFY(seen);
        QVERIFY(seam->boxes.empty());
        // A double-click closes it too.
        seen = false;
        // The same button opens the preview again, which also shows that the first closing left
        // the details window usable.
        modal::whenShown("BitmapPreview", [&](QWidget* shown) {
            seen = true;
            QTest::mouseDClick(shown, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            QVERIFY(!shown->isVisible());
        });
        button->click();
        QVERIFY(seen);
    }

    void aBitmapThatCannotBeShownGetsAMessage() {
        struct Case {
            const char* name;
            Bytes file;
            bool german;
            QString text;
        };
        // The header claims 100000 x 100000 pixels of 24 bits, 30 GB, and only 16 bytes follow.
        // The expected message is the one about the size, so the size must be judged before the
        // missing data, and before memory for the picture is asked for.
        fixture::BitmapSpec huge;
        huge.width = 100000, huge.height = 100000, huge.bitCount = 24;
        huge.bits = Bytes().zeros(16);
        fixture::BitmapSpec empty;
        empty.width = 4, empty.height = 4;
        const std::vector<Case> cases{
            {"huge", fixture::bitmapWithBits(huge), false,
             "The bitmap '%1' is too large to be shown: 100000 × 100000 pixels."},
            {"huge, German", fixture::bitmapWithBits(huge), true,
             "Das Bitmap '%1' ist mit 100000 × 100000 Bildpunkten zu groß für die Anzeige."},
            {"no bits", fixture::bitmapWithBits(empty), false, "The bitmap '%1' holds no picture data."},
        };
        for (const Case& c : cases) {
            setGermanLanguage(c.german);
            const QString path = write("BAD.BMP", c.file);
            DetailsWindow* w = openDetails(path);
            // Boxes recorded while the details window opened are dropped here, so the count of 1
            // below speaks of the click alone.
            seam->clearRecords();
            w->findChild<QPushButton*>("bitmapButton")->click();
            QCOMPARE(seam->boxes.size(), size_t(1));
            QCOMPARE(seam->boxes[0].text, c.text.arg(path));
            // The value 48 is the Win32 message box with the exclamation icon and a single OK
            // button.
            QCOMPARE(seam->boxes[0].type, 48u);
            QVERIFY(!QApplication::activeModalWidget());
            // The window is closed and deleted in each round, because the next one writes another
            // picture to the same path and opens it afresh.
            w->close();
            delete w;
        }
        setGermanLanguage(false);
    }

    void theMetafileButtonShowsThePictureAtItsSizeCentred() {
        // 1440 units of 1000 per inch: 96 x 48 pixels; the left half red, the right half blue.
        const QString path = write(
            "CHART.WMF",
            fixture::placeableMetafileWith(0, 0, 1440, 720, 1000,
                                           {brush(refRed), brush(refBlue), nullPen(), select(2), select(0),
                                            metaRecord(META_RECTANGLE, words({720, 720, 0, 0})), select(1),
                                            metaRecord(META_RECTANGLE, words({720, 1440, 0, 720}))}));
        DetailsWindow* w = openDetails(path);
        auto* button = w->findChild<QPushButton*>("metafileButton");
        QVERIFY(button->isVisibleTo(w));
        bool seen = false;
        modal::whenShown("PictureView", [&](QWidget* shown) {
            auto* view = qobject_cast<PictureView*>(shown);
            QVERIFY(view);
            seen = true;
            QCOMPARE(view->windowTitle(), path);
            // The window is as wide as its caption needs, far wider than the picture.
            const int width = std::max(96, messageBoxWidthForTitle(*view, path));
            QVERIFY2(width >= 96 + 40, qPrintable(QString::number(width)));
            QCOMPARE(view->size(), QSize(width, 48));
            QCOMPARE(view->pictureControl()->geometry(), QRect(0, 0, width, 48));
            const QRgb ground = view->palette().color(QPalette::Window).rgb();
            // inkedArea takes every pixel of another colour than the ground as part of the
            // picture. If the window colour were one of the picture's own, the measured rectangle
            // would be too small, so this is ruled out first.
            QVERIFY(ground != white && ground != red && ground != blue);
            // The picture keeps its own size, centred, with the ground on either side.
            const int left = (width - 96) / 2;
            QVERIFY(view->waitUntilDrawn(30000));
            QImage picture = view->grab().toImage();
            QCOMPARE(inkedArea(picture, ground), QRect(left, 0, 96, 48));
            QCOMPARE(view->pictureArea(), QRect(left, 0, 96, 48));
            QCOMPARE(picture.pixel(left + 10, 24), red);
            QCOMPARE(picture.pixel(left + 47, 24), red);
            QCOMPARE(picture.pixel(left + 48, 24), blue);
            QCOMPARE(picture.pixel(left + 86, 24), blue);
            QCOMPARE(picture.pixel(left - 1, 24), ground);
            QCOMPARE(picture.pixel(left + 96, 24), ground);
            // Resized, the picture is scaled to fit with its aspect kept, centred.
            const struct {
                QSize window;
                QRect picture;
            } sizes[] = {
                {{200, 30}, {70, 0, 60, 30}}, {{100, 200}, {0, 75, 100, 50}}, {{400, 200}, {0, 0, 400, 200}}};
            // The picture is twice as wide as it is high. In 200 x 30 the height decides: 60 x 30,
            // with (200 - 60) / 2 = 70 pixels on either side. In 100 x 200 the width decides: 100
            // x 50, with 75 above and below. In 400 x 200 it fits exactly and leaves no ground.
            for (const auto& c : sizes) {
                view->resize(c.window);
                QCOMPARE(view->pictureControl()->geometry(), QRect(QPoint(0, 0), c.window));
                QVERIFY(view->waitUntilDrawn(30000));
                picture = view->grab().toImage();
                QCOMPARE(inkedArea(picture, ground), c.picture);
                const QPoint middle = c.picture.center();
                QCOMPARE(picture.pixel(c.picture.left() + c.picture.width() / 4, middle.y()), red);
                QCOMPARE(picture.pixel(c.picture.right() - c.picture.width() / 4, middle.y()), blue);
            }
            QTest::keyClick(view, Qt::Key_Escape);
            QVERIFY(!view->isVisible());
        });
        button->click();
        QVERIFY(seen);
        seen = false;
        modal::whenShown("PictureView", [&](QWidget* shown) {
            seen = true;
            auto* view = qobject_cast<PictureView*>(shown);
            // The click goes to the control that fills the window, not to the window itself, so it
            // shows that a double-click on the picture reaches the view and closes it.
            QTest::mouseDClick(view->pictureControl(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QVERIFY(!view->isVisible());
        });
        button->click();
        QVERIFY(seen);
    }

    // The renderer's bounds: a pen wider than the picture still covers it, a shape of
    // more points than pixels keeps its outline, and a drawing ends once its work is
    // spent or it is stopped. Drawn into 100 x 100 pixels.
    void theWorkOfADrawingIsBounded() {
        const auto rect = [](int l, int t, int r, int b) {
            return metaRecord(META_RECTANGLE, words({b, r, t, l}));
        };
        // The points lie on a circle of radius 40 around 50,50, rounded to whole units, so many
        // neighbours are equal. With 20,000 points for an image of 10,000 pixels, a renderer that
        // thins them out must still keep the outline: 50,13 lies inside the circle and 50,7
        // outside.
        Bytes circle = Bytes().u16le(20000);
        for (int i = 0; i < 20000; ++i) {
            const double a = 2 * M_PI * i / 20000;
            circle.u16le(uint16_t(int16_t(std::lround(50 + 40 * std::cos(a)))))
                .u16le(uint16_t(int16_t(std::lround(50 + 40 * std::sin(a)))));
        }
        // The red rectangle covers 10,000 pixels, so 80,000 of them come to 800 million. The blue
        // one is added last: the image ends red if the drawing stopped on the way and blue if each
        // record was played. Its brush goes into slot 2, after the two objects of redFill().
        std::vector<Bytes> spent = redFill();
        for (int i = 0; i < 80000; ++i)
            spent.push_back(rect(0, 0, 100, 100));
        spent.push_back(brush(refBlue));
        spent.push_back(select(2));
        spent.push_back(rect(0, 0, 100, 100));
        struct Case {
            const char* name;
            int16_t box; // the bounding box is 0,0 - box,box
            std::vector<Bytes> records;
            Probes probes;
            DrawingEnd end;
            // These come last with default values, so a case names them only when it draws without
            // bounds or is stopped from the start.
            bool bounded = true, stopped = false;
        };
        // In a box of 10 units each unit is 10 pixels. The line of the second case ends at x -990,
        // about 10,000 pixels to the left of the image, but half of the pen's width is 150,000
        // pixels, so it still covers all of it. Dropping lines whose points lie outside would fail
        // here.
        const std::vector<Case> cases{
            // 30,000 units of a box of 10 are 300,000 pixels.
            {"a pen far wider than the picture",
             10,
             {pen(refBlue, 30000), select(0), metaRecord(META_MOVETO, words({5, 2})),
              metaRecord(META_LINETO, words({5, 8}))},
             {{0, 0, blue}, {99, 99, blue}, {50, 50, blue}, {0, 99, blue}},
             DrawingEnd::Whole},
            {"a pen far wider than the picture, the line outside it",
             10,
             {pen(refBlue, 30000), select(0), metaRecord(META_MOVETO, words({5, -1000})),
              metaRecord(META_LINETO, words({5, -990}))},
             {{0, 0, blue}, {99, 99, blue}, {50, 50, blue}, {0, 99, blue}},
             DrawingEnd::Whole},
            {"a dashed pen far wider than the picture",
             10,
             {pen(refBlue, 30000, 1), select(0), metaRecord(META_POLYLINE, words({3, 1, 1, 9, 1, 9, 9}))},
             {{0, 0, blue}, {99, 99, blue}, {50, 50, blue}, {0, 99, blue}},
             DrawingEnd::Whole},
            {"a polygon of more points than pixels",
             100,
             with(redFill(), {metaRecord(META_POLYGON, circle)}),
             {{50, 50, red}, {50, 13, red}, {87, 50, red}, {50, 7, white}, {8, 50, white}, {15, 15, white}},
             DrawingEnd::Whole},
            {"the work spent", 100, spent, {{50, 50, red}, {0, 0, red}}, DrawingEnd::WorkSpent},
            {"the same without bounds", 100, spent, {{50, 50, blue}, {0, 0, blue}}, DrawingEnd::Whole, false},
            {"stopped",
             100,
             with(redFill(), {rect(0, 0, 100, 100)}),
             {{50, 50, white}},
             DrawingEnd::Stopped,
             true,
             true},
        };
        for (const Case& c : cases) {
            const auto m = metafileOf(fixture::placeableMetafileWith(0, 0, c.box, c.box, 1440, c.records, 8));
            QVERIFY2(m, c.name);
            QImage image(100, 100, QImage::Format_RGB32);
            image.fill(Qt::white);
            // A stopped case has the flag set before the drawing starts, so not even its first
            // rectangle may appear. The control holds only a pointer to the flag, which therefore
            // has to live until playMetafile returns.
            std::atomic<bool> stop{c.stopped};
            DrawingControl control;
            control.stop = &stop;
            control.bounded = c.bounded;
            QPainter painter(&image);
            const DrawingEnd end = playMetafile(painter, *m, QRectF(0, 0, 100, 100), control);
            // The painter is ended before the pixels are read, so that everything it drew is in
            // the image.
            painter.end();
            QVERIFY2(end == c.end, c.name);
            const QString misses = probeMisses(image, c.probes);
            QVERIFY2(misses.isEmpty(), qPrintable(QStringLiteral("%1 %2").arg(c.name, misses)));
        }
    }

    // The view keeps the last drawing on show, scaled into place, while the one for a new
    // size is made, and shows the new one once it arrives.
    void aResizeKeepsTheLastDrawingUntilTheNewOneArrives() {
        PictureView view(nullptr, QStringLiteral("CHART.WMF"), metafileOf(halves()));
        view.resize(96, 48);
        view.show();
        QVERIFY(view.waitUntilDrawn(30000));
        const QImage first = view.shownPicture();
        QCOMPARE(first.size(), QSize(96, 48));
        // The gate is made only after the first drawing has been shown, and it is set before the
        // resize: a drawing started earlier would not be held, and the check for the old picture
        // would depend on timing.
        const HeldSize held{QSize(192, 96)};
        const Opener opener{held};
        view.setDrawingGate(held.gate());
        view.resize(192, 96);
        // The wait of 100 ms has to run out, since the only drawing outstanding is the one held at
        // the gate.
        QVERIFY(!view.waitUntilDrawn(100));
        QCOMPARE(view.shownPicture(), first);
        QImage meanwhile = view.grab().toImage();
        // The old drawing of 96 x 48 is stretched to twice its size, which puts the border between
        // the colours at x 96. The probes at 92 and 100 keep 4 pixels away, as scaling may blur
        // it. Once the new drawing is there, 95 and 96 must be sharp.
        QCOMPARE(meanwhile.pixel(20, 48), red);
        QCOMPARE(meanwhile.pixel(92, 48), red);
        QCOMPARE(meanwhile.pixel(100, 48), blue);
        QCOMPARE(meanwhile.pixel(170, 48), blue);
        held.open();
        QVERIFY(view.waitUntilDrawn(30000));
        QCOMPARE(view.shownPicture().size(), QSize(192, 96));
        const QImage now = view.grab().toImage();
        QCOMPARE(now.pixel(95, 48), red);
        QCOMPARE(now.pixel(96, 48), blue);
        QCOMPARE(inkedArea(now, view.palette().color(QPalette::Window).rgb()), QRect(0, 0, 192, 96));
    }

    // A drawing for a size the window has left behind, finished after the drawing of the
    // newer size, never takes its place.
    void aDrawingLeftBehindNeverReplacesANewerOne() {
        PictureView view(nullptr, QStringLiteral("CHART.WMF"), metafileOf(halves()));
        view.resize(96, 48);
        view.show();
        QVERIFY(view.waitUntilDrawn(30000));
        const HeldSize held{QSize(192, 96)};
        const Opener opener{held};
        view.setDrawingGate(held.gate());
        // The drawing for this size is held, and the next resize asks for another that passes the
        // gate. The wait below must therefore succeed while the older drawing is still unfinished.
        view.resize(192, 96);
        view.resize(300, 150);
        QVERIFY(view.waitUntilDrawn(30000));
        QCOMPARE(view.shownPicture().size(), QSize(300, 150));
        held.open();
        // Waiting for the pool lets the old drawing run to its end, and handling the events then
        // delivers whatever it has sent to the view. Without both steps the checks below could
        // pass simply because the late drawing had not arrived yet.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
        QVERIFY(view.waitUntilDrawn(0));
        QCOMPARE(view.shownPicture().size(), QSize(300, 150));
        QCOMPARE(view.grab().toImage().pixel(250, 75), blue);
    }

    // Files that once drew for many seconds: 2 MB of lines with pens wider than the picture
    // and 6.4 MB of polygons of 16,000 points. Their drawing ends, also when the window
    // is resized while it draws.
    void anAbsurdPictureEndsItsDrawing() {
        const struct {
            const char* name;
            Bytes file;
        } cases[] = {{"wide pens", fixture::wideLineMetafile(2'000'000, 32000)},
                     {"polygons", fixture::polygonMetafile(6'400'000, 16000)}};
        for (const auto& c : cases) {
            const auto m = metafileOf(c.file);
            QVERIFY2(m, c.name);
            PictureView view(nullptr, QString::fromLatin1(c.name), m);
            view.resize(800, 600);
            view.show();
            // The second size follows at once, without waiting for the first, so the drawing for
            // 800 x 600 is overtaken. The view must get to the picture of 640 x 480 within the 30
            // seconds.
            view.resize(640, 480);
            QVERIFY2(view.waitUntilDrawn(30000), c.name);
            const QImage shown = view.shownPicture();
            QCOMPARE(shown.size(), QSize(640, 480));
            // The picture fills the window (it has the window's aspect) and is drawn.
            QVERIFY2(count(shown, shown.rect(), view.palette().color(QPalette::Window).rgb()) < 640 * 480 / 2,
                     c.name);
            // Half of the image is 153,600 pixels. Neither the window colour nor plain white may
            // cover that much, so a picture that was given up before it had drawn anything to
            // speak of does not pass.
            QVERIFY2(count(shown, shown.rect(), white) < 640 * 480 / 2, c.name);
        }
    }

    void aMetafileCutShortGetsAMessageInBothLanguages() {
        // The placeable header takes 22 bytes and the standard header after it 18, so 28 bytes end
        // the file 6 bytes into the second one.
        const Bytes cut = fixture::placeableMetafile(0, 0, 100, 100, 1440).truncated(28);
        const QString path = write("CUT.WMF", cut);
        for (bool german : {false, true}) {
            setGermanLanguage(german);
            DetailsWindow* w = openDetails(path);
            seam->clearRecords();
            auto* button = w->findChild<QPushButton*>("metafileButton");
            // The damaged file must still offer its button, and the message comes from the click,
            // as the boxes recorded earlier have just been cleared.
            QVERIFY(button->isVisibleTo(w));
            button->click();
            QCOMPARE(seam->boxes.size(), size_t(1));
            QCOMPARE(seam->boxes[0].text, german ? QString("Das Metafile '%1' ist beschädigt.").arg(path)
                                                 : QString("The metafile '%1' is damaged.").arg(path));
            w->close();
            delete w;
        }
        setGermanLanguage(false);
    }
};

// The macro supplies main with a QApplication, which the widgets need, and runs the private slots
// as tests. The class with Q_OBJECT stands in a source file, so the moc output has to be included
// at its end.
QTEST_MAIN(PictureViewTest)
#include "PictureViewTest.moc"
