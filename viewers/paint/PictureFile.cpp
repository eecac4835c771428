// Draws a bitmap or placeable metafile file into an image for quillmar --picture, and
// writes PNG files so that a failed write leaves nothing behind.
#include "viewers/paint/PictureFile.h"

#include "common/Language.h"
#include "common/SystemTexts.h"
#include "inspect/PlaceableHeader.h"
#include "platform/Descriptor.h"
#include "platform/Files.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/OutputFolder.h"
#include "viewers/BitmapFile.h"
#include "viewers/Metafile.h"
#include "viewers/paint/MetafileRenderer.h"

#include <QBuffer>
#include <QFontInfo>
#include <QPainter>
#include <QSet>

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Leaves image and own at their defaults; a caller that already knows the picture's own size adds
// it afterwards, as tooLarge does.
PictureDrawing failed(PictureFileEnd end, const QString& message) {
    PictureDrawing d;
    d.end = end;
    d.message = message;
    return d;
}

// A side that was not given follows from the given one in the picture's own proportions: 400 × 300
// with a height of 30000 gives a width of 400 * 30000 / 300 = 40000. The sums are in double
// because such products can pass the range of an int.
PictureDrawing tooLarge(const QString& shownPath, QSize own, int width, int height) {
    // The size it would have had, for the message; the caps decide, not this sum.
    const double w =
        width > 0 ? width : std::max(1.0, std::round(double(own.width()) * height / own.height()));
    // At least 1, since a flat picture can round to nothing: 1000 × 1 at a width of 100 gives a
    // height of 0.1.
    const double h =
        height > 0 ? height : std::max(1.0, std::round(double(own.height()) * width / own.width()));
    PictureDrawing d =
        failed(PictureFileEnd::TooLarge,
               pick("das Bild %1 wäre %2 × %3 Bildpunkte groß; höchstens %4 je Seite und %5 insgesamt",
                    "the picture %1 would be %2 × %3 pixels; at most %4 on either side and %5 in all")
                   .arg(quoted(shownPath))
                   .arg(qint64(std::llround(w)))
                   .arg(qint64(std::llround(h)))
                   .arg(maxScaledSide)
                   .arg(maxScaledPixels));
    d.own = own;
    return d;
}

// Returns a null image when Qt cannot allocate it, which drawBitmap reports as lack of memory. The
// decoded pixels lie row after row without gaps, the top row first, and are copied through
// scanLine so that the image's own row stride does not matter.
QImage bitmapImage(const DibPicture& p) {
    QImage image(p.width, p.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.pixels.data() + size_t(y) * size_t(p.width), size_t(p.width),
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

QString outOfMemory(const QString& shownPath) {
    return pick("für das Bild %1 reicht der Speicher nicht", "there is not enough memory for the picture %1")
        .arg(quoted(shownPath));
}

// The order matters: result.dib.picture may be dereferenced only once bitmapProblemText has
// returned an empty text.
PictureDrawing drawBitmap(const ByteReader& file, const QString& shownPath, int width, int height) {
    BitmapFileResult result = decodeBitmapFile(file);
    const QString problem = bitmapProblemText(shownPath, result);
    if (!problem.isEmpty()) return failed(PictureFileEnd::NoPicture, problem);
    const DibPicture& p = *result.dib.picture;
    const QSize own(p.width, p.height);
    const QSize size = scaledPictureSize(own, width, height);
    if (size.isEmpty()) return tooLarge(shownPath, own, width, height);
    PictureDrawing d;
    d.own = own;
    d.image = bitmapImage(p);
    // The pixels are in d.image by now, so the decoded copy is freed before scaling needs memory
    // for a second image. p refers into it and must not be used below this line; own and size are
    // copies.
    result.dib.picture.reset();
    // Enlarged, every pixel stays a sharp square as in a viewer's zoom; made smaller, the
    // pixels are averaged, so that thin lines do not vanish.
    if (!d.image.isNull() && size != own)
        d.image =
            d.image.scaled(size, Qt::IgnoreAspectRatio,
                           size.width() > own.width() ? Qt::FastTransformation : Qt::SmoothTransformation);
    // Catches both failures at once: bitmapImage could not allocate, or scaled returned a null
    // image.
    if (d.image.isNull()) return failed(PictureFileEnd::TooLarge, outOfMemory(shownPath));
    return d;
}

PictureDrawing drawMetafileFile(const ByteReader& file, const QString& shownPath, int width, int height,
                                const std::function<void(const QString&, const QString&)>& fontSubstituted) {
    MetafileResult result = decodeMetafile(file);
    const QString problem = metafileProblemText(shownPath, result);
    if (!problem.isEmpty())
        return failed(result.problem == MetafileProblem::CannotOpen ? PictureFileEnd::CannotRead
                                                                    : PictureFileEnd::NoPicture,
                      problem);
    const Metafile& m = *result.metafile;
    // The size the picture view opens with on a display of 96 pixels an inch.
    const PictureClientSize client = metafileClientSize(m.placeable, pictureTwipsPerPixel,
                                                        pictureTwipsPerPixel, maxScaledSide, maxScaledSide);
    const QSize own(client.width, client.height);
    // Scaled from the box itself, so that a box of 2:1 stays 2:1 whatever its own size
    // rounded to.
    const PlaceableHeader& box = m.placeable;
    const QSizeF exact(double(box.right) - box.left, double(box.bottom) - box.top);
    // The exact proportions count only when the header's inch value is positive; otherwise an
    // invalid QSizeF is passed in their place.
    const QSize size = scaledPictureSize(own, width, height, box.inch > 0 ? exact : QSizeF());
    if (size.isEmpty()) return tooLarge(shownPath, own, width, height);
    PictureDrawing d;
    d.own = own;
    d.image = QImage(size, QImage::Format_RGB32);
    if (d.image.isNull()) return failed(PictureFileEnd::TooLarge, outOfMemory(shownPath));
    // A new QImage has uninitialised pixels, so without this fill whatever the records leave
    // undrawn would show leftover memory.
    d.image.fill(Qt::white);
    // Faces already dealt with, keyed by case-folded name, so that "Arial" and "ARIAL" count as
    // one. A face is entered before its font is looked up, so one the desktop does have is not
    // looked up again either.
    QSet<QString> seen;
    DrawingControl control;
    control.fontUsed = [&](const QString& face, const QFont& font) {
        const QString key = face.toCaseFolded();
        if (seen.contains(key)) return;
        seen.insert(key);
        // QFontInfo tells the family really matched, whereas the QFont itself would only repeat
        // the name asked for.
        const QString used = QFontInfo(font).family();
        if (fontSubstituted && used.compare(face, Qt::CaseInsensitive) != 0) fontSubstituted(face, used);
    };
    QPainter painter(&d.image);
    // control sets no stop flag and keeps the bounds on, so only a spent work budget can end the
    // drawing early. The image then holds what was drawn up to there, and the result still counts
    // as Drawn.
    playMetafile(painter, m, QRectF(QPointF(0, 0), QSizeF(size)), control);
    return d;
}

// An error number of 0 would give the text of a success, so it is reported as a general
// input/output error.
QString systemError(int error) {
    return systemErrorText(error != 0 ? error : EIO);
}

} // namespace

// path is used for access and shownPath only for messages. The file's type is checked before it is
// opened, because opening a named pipe, for instance, can wait for a writer.
PictureDrawing drawPictureFile(const QString& path, const QString& shownPath, int width, int height,
                               const std::function<void(const QString&, const QString&)>& fontSubstituted) {
    const FileStat st = statPath(path);
    if (!st.exists)
        return failed(
            PictureFileEnd::CannotRead,
            pick("die Datei %1 existiert nicht", "the file %1 does not exist").arg(quoted(shownPath)));
    if (!st.isRegular)
        return failed(PictureFileEnd::CannotRead,
                      pick("die Datei %1 ist keine gewöhnliche Datei", "the file %1 is not a regular file")
                          .arg(quoted(shownPath)));
    const ByteReader file = openFileReader(path);
    if (!file.valid())
        return failed(PictureFileEnd::CannotRead,
                      pick("die Datei %1 kann nicht gelesen werden", "the file %1 cannot be read")
                          .arg(quoted(shownPath)));
    // The two kinds the viewers show, told apart by their first bytes as the details
    // window tells them apart.
    if (file.size() >= 2 && file.u8(0) == 'B' && file.u8(1) == 'M')
        return drawBitmap(file, shownPath, width, height);
    // The header read here only decides the kind; decodeMetafile starts again from the whole file.
    if (readPlaceableHeader(file)) return drawMetafileFile(file, shownPath, width, height, fontSubstituted);
    return failed(PictureFileEnd::NoPicture,
                  pick("die Datei %1 ist weder ein Bitmap noch ein Metafile mit Platzierungskopf",
                       "the file %1 is neither a bitmap nor a placeable metafile")
                      .arg(quoted(shownPath)));
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A fresh empty array, since the buffer may already hold part of a PNG when the encoder fails,
    // and writePngFile takes empty bytes as the sign of failure.
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return bytes;
}

// The PNG is encoded in memory first, so an encoder failure is known before the disk is touched.
QString writePngFile(const QImage& image, const QString& path) {
    const QByteArray bytes = pngBytes(image);
    if (bytes.isEmpty()) return pick("das PNG kann nicht erzeugt werden", "the PNG cannot be made");
    const QByteArray whole = encodeHostPath(path);
    // A bare name such as "out.png" has no folder part and goes to the current directory.
    const QByteArray folder = whole.contains('/') ? hostFolderOf(whole) : QByteArray(".");
    const QByteArray name = hostNameOf(whole);
    // These names can only mean a folder, never a file to replace.
    if (name.isEmpty() || name == "." || name == "..") return systemError(EISDIR);
    // The folder is held open and both steps below work relative to it, so they act on the same
    // folder even if its path is renamed meanwhile. O_DIRECTORY makes the open fail when the path
    // is something else.
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return systemError(errno);
    // A folder in OUT's place is refused before anything is written beside it.
    struct stat there;
    // With flags 0 a symbolic link is followed, so a link to a folder is refused too. A failing
    // fstatat is no error here: usually the file just does not exist yet.
    if (::fstatat(dir.get(), name.constData(), &there, 0) == 0 && S_ISDIR(there.st_mode))
        return systemError(EISDIR);
    const int error = replaceFileAt(dir.get(), name, bytes, FileSync::BeforeRename);
    return error == 0 ? QString() : systemError(error);
}
