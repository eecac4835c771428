// The size quillmar --picture writes a picture at.
#include "viewers/PictureOutput.h"

#include <cmath>

std::optional<int> pictureSideValue(const QString& text) {
    // Digits only: no sign, no blanks, no "0x", which toInt would take or refuse unevenly.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int value = text.toInt();
    if (value < 1 || value > maxScaledSide) return std::nullopt;
    return value;
}

QSize scaledPictureSize(QSize own, int width, int height, QSizeF exact) {
    if (own.width() < 1 || own.height() < 1) return QSize();
    if (width <= 0 && height <= 0) return own;
    const QSizeF aspect = exact.width() > 0 && exact.height() > 0 ? exact : QSizeF(own);
    double w = width, h = height;
    if (width > 0)
        h = std::max(1.0, std::round(aspect.height() * width / aspect.width()));
    else
        w = std::max(1.0, std::round(aspect.width() * height / aspect.height()));
    if (w > maxScaledSide || h > maxScaledSide || w * h > double(maxScaledPixels)) return QSize();
    return QSize(int(w), int(h));
}
