// The icon browser's pictures: decoded DIBs and PNG entries of real files as QImages.
#include "platform/window/IconImage.h"

#include "tests/fixtures/IconBuilder.h"

#include <QTemporaryDir>
#include <QTest>

using namespace fixture;

// Paints small icons with the fixture builders, writes them as an .ico file, reads that back
// through ExtractIcon and compares the QImage from iconImage with the same colour formula, pixel
// by pixel. A second test hands iconImage pictures that hold nothing drawable and expects a null
// image.
class IconImageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void picturesOfFiles_data();
    void picturesOfFiles();
    void noPictureGivesANullImage();
};

void IconImageTest::picturesOfFiles_data() {
    QTest::addColumn<bool>("png");
    QTest::addColumn<int>("side");
    QTest::newRow("24-bit DIB") << false << 32;
    // A row of 13 pixels takes 39 bytes at 24 bits and is padded to 40, while 32 pixels fill 96
    // without padding.
    QTest::newRow("odd-sided DIB") << false << 13;
    QTest::newRow("PNG") << true << 20;
}

void IconImageTest::picturesOfFiles() {
    QFETCH(bool, png);
    QFETCH(int, side);
    // Opaque colours of x and y, and the top left pixel masked (DIB) or clear (PNG).
    const auto colour = [](uint32_t x, uint32_t y) {
        // At side 32 the products pass 255: x = 31 gives 279, whose ninth bit falls into the alpha
        // byte, already all ones, so the pixel stays opaque.
        return 0xFF000000u | (x * 9) << 16 | (y * 11) << 8 | 0x42;
    };
    IconImage entry;
    if (png) {
        entry = pngEntry(uint32_t(side), uint32_t(side),
                         [&](uint32_t x, uint32_t y) { return x == 0 && y == 0 ? 0u : colour(x, y); });
    } else {
        DibSpec spec;
        spec.width = spec.height = uint32_t(side);
        spec.bits = 24;
        spec.pixel = colour;
        spec.masked = [](uint32_t x, uint32_t y) { return x == 0 && y == 0; };
        entry = dibEntry(spec);
    }
    QTemporaryDir dir;
    const QString path = dir.path() + "/icon.ico";
    QVERIFY(writeFile(path.toStdString(), icoFile({entry})));

    const QImage image = iconImage(ExtractIcon(path, 0).picture);
    QCOMPARE(image.size(), QSize(side, side));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (x || y) QCOMPARE(image.pixel(x, y), colour(uint32_t(x), uint32_t(y)));
}

void IconImageTest::noPictureGivesANullImage() {
    QVERIFY(iconImage(std::nullopt).isNull());
    IconPicture brokenPng;
    brokenPng.width = brokenPng.height = 16;
    // The length is given because the data is not text: 8 signature bytes, 18 characters and the
    // closing zero make 27.
    brokenPng.png = QByteArray("\x89PNG\r\n\x1a\n but nothing after", 27);
    QVERIFY(iconImage(brokenPng).isNull());
    IconPicture short_;
    short_.width = short_.height = 4;
    // A 4x4 picture needs 16 pixels, so this one is short by one.
    short_.pixels.assign(15, 0xFFFFFFFFu);
    QVERIFY(iconImage(short_).isNull());
}

QTEST_MAIN(IconImageTest)
#include "IconImageTest.moc"
