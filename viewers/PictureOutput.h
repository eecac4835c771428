// What quillmar --picture asks for: the picture file, the PNG to write and its size, and
// the size the picture is written at. The drawing itself needs QtGui and is done by the
// picture library; this part is the engine's, so that the command line checks its words
// without loading the GUI libraries.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// --width and --height take 1 to this; a picture scaled to one of them keeps its aspect,
// and the other side must stay within it too, and the whole within maxScaledPixels.
constexpr int maxScaledSide = 16384;
constexpr int64_t maxScaledPixels = int64_t(8192) * 8192;
// The twips per pixel the picture's own size is reckoned with: 96 pixels an inch, as
// every display of today and the picture view on one.
constexpr double pictureTwipsPerPixel = 15;

// Handed from the program to the picture library; both are built from this header.
struct PictureRequest {
    QString file;      // an absolute host path
    QString shownFile; // as the user gave it, for the messages
    QString out;       // a host path, or "-" for standard output
    int width = 0;     // 0 when not given
    int height = 0;
    bool german = false;
    QStringList givenByteNames; // see decodeHostArgument
};

// The value of --width or --height: a whole number from 1 to maxScaledSide, else nullopt.
std::optional<int> pictureSideValue(const QString& text);

// The size to write a picture of this own size at: the own size when neither is given,
// else scaled to width (or height) with the other side rounded from the aspect, at least
// 1. The aspect is exact's where it has one (a metafile's own size before it was rounded
// to pixels), else own's. An empty size when the scaled picture would be larger than the
// caps allow.
QSize scaledPictureSize(QSize own, int width, int height, QSizeF exact = QSizeF());
