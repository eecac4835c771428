// The program's icon: the shapes of resources/quillmar.svg, drawn with QPainter.
#include "common/window/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// One picture of the icon, size pixels square; the drawing is laid out on 64 units.
QPixmap iconPixmap(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before the shapes leave parts of
    // it open.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in 64ths of the edge: at size 16 the factor is 0.25, and the
    // outline of 2 units is half a pixel wide.
    p.scale(size / 64.0, size / 64.0);
    const QColor ink(0x4a, 0x55, 0x63);

    QLinearGradient page(0, 6, 0, 58);
    page.setColorAt(0, Qt::white);
    page.setColorAt(1, QColor(0xdf, 0xe6, 0xee));
    p.setPen(QPen(ink, 2));
    p.setBrush(page);
    p.drawRoundedRect(QRectF(8, 6, 40, 52), 3, 3);
    p.setBrush(QColor(0xc0, 0xc0, 0xc0));
    p.drawRoundedRect(QRectF(8, 6, 40, 9), 3, 3);

    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Lengths of the four bars, whose rows start at y 21, 28, 35 and 42.
    const int widths[] = {22, 18, 20, 14};
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(13, 21 + 7 * i, 4, 3));
        p.drawRect(QRectF(20, 21 + 7 * i, widths[i], 3));
    }
    p.setPen(QPen(QColor(0x2d, 0x6c, 0xb5), 1.5));
    p.setBrush(Qt::NoBrush);
    // Frames the second row: its bars fill y 28 to 31, the frame runs from 27 to 32.
    p.drawRect(QRectF(12, 27, 33, 5));

    QPainterPath feather;
    feather.moveTo(58, 4);
    feather.cubicTo(44, 8, 34, 20, 30, 38);
    feather.lineTo(33, 39);
    feather.cubicTo(38, 26, 46, 16, 58, 4);
    feather.closeSubpath();
    QLinearGradient blue(30, 4, 58, 39);
    blue.setColorAt(0, QColor(0x2d, 0x6c, 0xb5));
    blue.setColorAt(1, QColor(0x12, 0x3a, 0x6b));
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPath(feather);
    QPainterPath shaft;
    shaft.moveTo(58, 4);
    // Drawn after the feather, as later shapes cover earlier ones; alpha 178 of 255 lets the blue
    // show through.
    shaft.cubicTo(52, 14, 42, 26, 31.5, 38.5);
    p.setPen(QPen(QColor(255, 255, 255, 178), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    QPainterPath nib;
    nib.moveTo(30, 38);
    nib.lineTo(26, 50);
    nib.lineTo(33, 39);
    nib.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b, 0x3b, 0x3b));
    p.drawPath(nib);
    p.setBrush(QColor(0x12, 0x3a, 0x6b));
    p.drawEllipse(QPointF(25.5, 51), 1.6, 1.6);
    return pixmap;
}

} // namespace

QIcon programIcon() {
    // Drawn on the first call and shared afterwards. Pixmaps need the GUI application object, so
    // that call must come after its creation.
    static const QIcon icon = [] {
        QIcon i;
        for (const int size : {16, 24, 32, 48, 64, 128})
            i.addPixmap(iconPixmap(size));
        return i;
    }();
    return icon;
}
