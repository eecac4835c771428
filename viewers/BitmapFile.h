// A bitmap file (.BMP): its file header, then the bitmap decoded through Dib, and the
// message that names the file when it cannot be shown.
#pragma once

#include "viewers/Dib.h"

#include <QString>

enum class BitmapFileProblem { None, CannotOpen, NotABitmap, Picture };

struct BitmapFileResult {
    BitmapFileProblem problem = BitmapFileProblem::None;
    DibResult dib; // the decoder's result once the file header was read
};

// path: a DOS or host path, opened through the bounded reader.
BitmapFileResult readBitmapFile(const QString& path);
// The bitmap from memory: a whole bitmap file (fuzzing, benchmarks).
BitmapFileResult decodeBitmapFile(const ByteReader& file);

// Empty when the picture can be shown; otherwise the message in the language of the
// moment, naming the file.
QString bitmapProblemText(const QString& path, const BitmapFileResult& result);
