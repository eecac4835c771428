// An icon's picture for the windows: the decoded pixels as a QImage, or the PNG entry
// decoded by Qt.
#pragma once

#include "platform/Icons.h"

#include <QImage>

#include <optional>

// ARGB32 (not premultiplied) for a decoded DIB; the PNG's own image for a PNG entry. A
// null image when there is no picture or its PNG bytes do not decode.
QImage iconImage(const std::optional<IconPicture>& picture);
