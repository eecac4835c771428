// The details window's picture commands: "&View Bitmap..." in the bitmap preview and
// "&View Metafile..." in the picture view, each sized from the picture's own header.
#pragma once

#include <QString>

class QWidget;

// Both read the file of the caption path; a picture that cannot be shown gets a message
// naming the file instead of a window.
void showBitmap(QWidget* details, const QString& path);
void showMetafile(QWidget* details, const QString& path);
