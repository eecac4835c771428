// Opens the bitmap preview and the picture view for the details window's file.
#include "details/window/PictureActions.h"

#include "common/window/WindowServices.h"
#include "platform/Seam.h"
#include "platform/window/WidgetSeam.h"
#include "viewers/BitmapFile.h"
#include "viewers/Metafile.h"
#include "viewers/window/BitmapPreview.h"
#include "viewers/window/PictureView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

void reportPicture(QWidget* owner, const QString& text) {
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION, applicationTitle());
}

// The room a window's client area may take on the screen of the details window.
QSize clientRoom(QWidget* details) {
    QScreen* screen = details ? details->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

// A small picture would leave a window too narrow for its caption, which the window
// manager then cuts to "...": the window is at least as wide as the caption needs.
int widthForCaption(const QWidget& window, int pictureWidth, const QSize& room) {
    return std::max(pictureWidth, std::min(messageBoxWidthForTitle(window, window.windowTitle()), room.width()));
}

} // namespace

void showBitmap(QWidget* details, const QString& path) {
    BitmapFileResult result = readBitmapFile(path);
    const QString problem = bitmapProblemText(path, result);
    if (!problem.isEmpty()) {
        reportPicture(details, problem);
        return;
    }
    const DibPicture& p = *result.dib.picture;
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.pixels.data() + size_t(y) * size_t(p.width), size_t(p.width),
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    result.dib.picture.reset();
    BitmapPreview preview(details, path, std::move(image));
    // The client area is the bitmap's own size (the frame and caption come from the
    // window manager), as far as the screen has room.
    const QSize room = clientRoom(details);
    preview.resize(widthForCaption(preview, std::min(result.dib.header.biWidth, room.width()), room),
                   int(std::min<int64_t>(std::abs(int64_t(result.dib.header.biHeight)), room.height())));
    preview.move(0, 0);
    preview.exec();
}

void showMetafile(QWidget* details, const QString& path) {
    MetafileResult result = readMetafile(path);
    const QString problem = metafileProblemText(path, result);
    if (!problem.isEmpty()) {
        reportPicture(details, problem);
        return;
    }
    auto metafile = std::make_shared<const Metafile>(std::move(*result.metafile));
    PictureView view(details, path, metafile);
    const QSize room = clientRoom(details);
    const PictureClientSize size =
        metafileClientSize(metafile->placeable, screenMeasures().twipsPerPixelX,
                           screenMeasures().twipsPerPixelY, room.width(), room.height());
    view.resize(widthForCaption(view, size.width, room), size.height);
    view.move(0, 0);
    view.exec();
}
