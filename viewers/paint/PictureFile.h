// A bitmap or placeable metafile drawn into an image at a chosen size, as the bitmap
// preview and the picture view show it, and an image written as a PNG file in one step.
// Needs a QGuiApplication for the fonts of metafile texts, no window.
#pragma once

#include "viewers/PictureOutput.h"

#include <QImage>
#include <QString>

#include <functional>

enum class PictureFileEnd {
    Drawn,
    NoPicture,  // readable, but no bitmap or placeable metafile the viewers show
    CannotRead, // missing, no regular file, cannot be opened
    TooLarge,   // the size asked for is over the caps
};

struct PictureDrawing {
    PictureFileEnd end = PictureFileEnd::Drawn;
    QImage image;
    QSize own;       // the picture's own size, once known
    QString message; // why it was not drawn, in the language of the moment, naming the file
};

// fontSubstituted gets each face a metafile text asks for that the desktop lacks, once,
// with the family drawn instead. width or height (0 when not given) as scaledPictureSize.
PictureDrawing
drawPictureFile(const QString& path, const QString& shownPath, int width, int height,
                const std::function<void(const QString& face, const QString& used)>& fontSubstituted);

// Writes the image as PNG to the host path: into a new file beside it that replaces the
// path once it is whole, so that a failure leaves neither a partial PNG nor a stray file.
// Empty when written, else the reason (the system's error in the user's language, or the
// encoder's).
QString writePngFile(const QImage& image, const QString& path);
// The image's PNG bytes; empty when the encoder fails.
QByteArray pngBytes(const QImage& image);
