// Writing icons out: an .ICO file of the images of one icon group, and a PNG of a
// decoded picture, both made here from our own fields so that the command line needs no
// image library beyond QtCore.
#pragma once

#include "platform/Icons.h"

#include <QByteArray>

#include <vector>

// One image of an .ICO file: the directory fields its group entry gives, and its bytes.
struct IcoImage {
    IconDirEntry entry; // dwBytesInRes and dwImageOffset are set from the data when written
    QByteArray data;
};
// ICONDIR (idReserved 0, idType 1, idCount), one 16-byte ICONDIRENTRY per image with its
// offset, then the images in order. Empty when there are no images or more than an
// idCount can hold.
QByteArray icoFileBytes(const std::vector<IcoImage>& images);

// A PNG of width × height pixels (0xAARRGGBB, top row first, alpha not premultiplied):
// 8-bit RGBA, no interlace, its image data deflated by QtCore's zlib. Empty when the
// pixel count does not match or a side is 0.
QByteArray pngFileBytes(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
// The PNG of a picture: the stored bytes of a PNG entry as they are, else the decoded
// pixels encoded.
QByteArray pngFileBytes(const IconPicture& picture);
