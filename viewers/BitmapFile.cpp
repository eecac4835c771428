// Reads a bitmap file: the 14-byte file header, then the info header, the colour table
// and the bits where bfOffBits points.
#include "viewers/BitmapFile.h"

#include "common/Language.h"
#include "platform/Files.h"

// Yields either a decoded picture or a reason for its absence, and words that reason for display.
// The path variant only opens the file; the in-memory decoder checks the file header and leaves
// the rest to decodeDib. Failures sit on two levels: problem covers opening and the file header,
// and its value Picture means that dib.problem holds the cause. bitmapProblemText follows that
// split and takes its numbers from dib.header, which decodeDib fills before it refuses a size or
// depth.
BitmapFileResult decodeBitmapFile(const ByteReader& file) {
    BitmapFileResult result;
    const std::optional<BitmapFileHeader> header = readBitmapFileHeader(file);
    if (!header || header->bfType != kBitmapFileType) {
        result.problem = BitmapFileProblem::NotABitmap;
        return result;
    }
    const uint32_t bfOffBits = header->bfOffBits;
    constexpr uint64_t fileHeaderSize = kBitmapFileHeaderSize;
    // Runs to the end of the file, not just to bfOffBits, so that decodeDib can still find the
    // bits behind the colour table when none are passed. The comparison keeps the unsigned
    // subtraction from wrapping.
    const ByteReader info = file.sub(fileHeaderSize, file.size() > fileHeaderSize ? file.size() - fileHeaderSize : 0);
    // Bits outside the file or inside the headers: take them as following the colour table.
    std::optional<ByteReader> bits;
    if (bfOffBits > fileHeaderSize && bfOffBits < file.size()) bits = file.sub(bfOffBits, file.size() - bfOffBits);
    result.dib = decodeDib(info, bits);
    // The missing picture decides, not dib.problem; a bitmap with only some of its rows still has
    // a picture and counts as shown.
    if (!result.dib.picture) result.problem = BitmapFileProblem::Picture;
    return result;
}

BitmapFileResult readBitmapFile(const QString& path) {
    const ByteReader file = openFileReader(path);
    if (!file.valid()) {
        BitmapFileResult result;
        result.problem = BitmapFileProblem::CannotOpen;
        return result;
    }
    return decodeBitmapFile(file);
}

QString bitmapProblemText(const QString& path, const BitmapFileResult& result) {
    const QString name = QLatin1Char('\'') + path + QLatin1Char('\'');
    switch (result.problem) {
    case BitmapFileProblem::None: return {};
    case BitmapFileProblem::CannotOpen:
        return pick("Die Datei %1 kann nicht geöffnet werden.", "The file %1 cannot be opened.").arg(name);
    case BitmapFileProblem::NotABitmap:
        return pick("Die Datei %1 ist kein Bitmap.", "The file %1 is no bitmap.").arg(name);
    case BitmapFileProblem::Picture: break;
    }
    const BitmapInfoHeader& h = result.dib.header;
    switch (result.dib.problem) {
    // A top-down bitmap has a negative height: -40000 is shown as 40000, negated in 64 bits.
    case DibProblem::TooLarge:
        return pick("Das Bitmap %1 ist mit %2 × %3 Bildpunkten zu groß für die Anzeige.",
                    "The bitmap %1 is too large to be shown: %2 × %3 pixels.")
            .arg(name)
            .arg(h.biWidth)
            .arg(qint64(h.biHeight < 0 ? -qint64(h.biHeight) : h.biHeight));
    case DibProblem::Unsupported:
        return pick("Das Bitmap %1 hat eine Farbtiefe oder Kompression, die nicht angezeigt werden kann "
                    "(%2 Bit, Kompression %3).",
                    "The bitmap %1 uses a colour depth or compression that cannot be shown "
                    "(%2 bits, compression %3).")
            .arg(name)
            .arg(h.biBitCount)
            .arg(h.biCompression);
    case DibProblem::NoBits:
        return pick("Das Bitmap %1 enthält keine Bilddaten.", "The bitmap %1 holds no picture data.").arg(name);
    // Both leave the switch for the general message at the end.
    case DibProblem::Damaged:
    case DibProblem::None: break;
    }
    return pick("Das Bitmap %1 ist beschädigt.", "The bitmap %1 is damaged.").arg(name);
}
