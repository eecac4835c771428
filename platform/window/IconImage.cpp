// Turns the engine's icon pictures into QImages for the icon browser.
#include "platform/window/IconImage.h"

#include <cstring>

QImage iconImage(const std::optional<IconPicture>& picture) {
    if (!picture) return QImage();
    // PNG bytes win over decoded pixels when a picture has both.
    if (!picture->png.isEmpty()) return QImage::fromData(picture->png, "PNG");
    const size_t pixels = size_t(picture->width) * picture->height;
    // The count must match exactly, since the loop below copies width times height pixels without
    // further checks.
    if (pixels == 0 || picture->pixels.size() != pixels) return QImage();
    QImage image(int(picture->width), int(picture->height), QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    // Copied row by row through scanLine, which leaves the row stride to QImage.
    for (uint32_t y = 0; y < picture->height; ++y)
        std::memcpy(image.scanLine(int(y)), picture->pixels.data() + size_t(y) * picture->width,
                    size_t(picture->width) * sizeof(uint32_t));
    return image;
}
