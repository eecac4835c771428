// Icons of NE, PE32 and PE32+ modules (their icon groups) and of .ICO files (one group):
// the group directories as read, the choice of one entry per group, and its picture,
// decoded from a DIB or handed out as the PNG bytes it is stored as.
#pragma once

#include "platform/ByteReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// ICONDIRENTRY of .ICO files (16 bytes) and GRPICONDIRENTRY of icon groups (14 bytes):
// the same fields, but a file gives the image's offset where a group gives its RT_ICON id.
struct IconDirEntry {
    uint8_t bWidth = 0;      // 0 means 256
    uint8_t bHeight = 0;     // 0 means 256
    uint8_t bColorCount = 0; // 0 for 256 colours or more
    uint8_t bReserved = 0;
    uint16_t wPlanes = 0;
    uint16_t wBitCount = 0;
    uint32_t dwBytesInRes = 0;
    uint32_t dwImageOffset = 0; // .ICO files
    uint16_t nID = 0;           // icon groups
};

// ICONDIR / GRPICONDIR, with the entries the data really holds.
struct IconDir {
    uint16_t idReserved = 0;
    uint16_t idType = 0; // 1 for icons
    uint16_t idCount = 0;
    std::vector<IconDirEntry> idEntries;
    bool fromIcoFile = false;
};

// One icon's picture: a DIB decoded to width × height pixels, 0xAARRGGBB, top row first
// and alpha not premultiplied; or, for a PNG-compressed entry, its bytes with the size
// from its IHDR (then pixels is empty).
struct IconPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    QByteArray png;
};

// Caps against hostile files: a side of a decoded picture, and the bytes of a PNG entry.
constexpr uint32_t kMaxIconSide = 1024;
constexpr uint64_t kMaxIconPngBytes = 4 * 1024 * 1024;

// The number of icon groups: the RT_GROUP_ICON resources of an NE or PE module, 1 for an
// .ICO file (ICONDIR with idReserved 0, idType 1, at least one entry and room for all it
// claims), 0 for anything else.
int iconGroupCount(const ByteReader& file);
// Group index's directory (0-based, in the order of the resource table).
std::optional<IconDir> readIconGroup(const ByteReader& file, int index);
// The entry nearest 32 × 32 (the sum of both sides' distance), among those the one with the
// most colours, among those the first; empty for a group without entries.
std::optional<size_t> chooseIconEntry(const IconDir& dir);
// The image data of an entry: its RT_ICON resource in a module, its bytes in an .ICO file.
std::optional<ByteReader> iconImageData(const ByteReader& file, const IconDir& dir, size_t entry);
// A BITMAPINFOHEADER DIB of 1, 4, 8, 24 or 32 bits (uncompressed) with its AND mask, or a
// PNG. Pixels the AND mask marks are transparent; a 32-bit DIB with any alpha uses its own
// alpha instead. Empty when the data is no picture of these kinds or is cut short.
std::optional<IconPicture> decodeIconImage(const ByteReader& image);
// Group index's chosen entry, decoded.
std::optional<IconPicture> extractIconPicture(const ByteReader& file, int index);

// Every icon group of a file at once, from one walk of its resource table: what the group
// is called, its directory (empty when the resource is no icon directory), and each
// entry's image data as iconImageData gives it (empty where the RT_ICON resource is
// missing or holds no data). An .ICO file has one group, with neither id nor name.
struct IconGroupImages {
    uint16_t id = 0; // the RT_GROUP_ICON id; 0 for a named group and for an .ICO file
    QString name;    // the group's name when it has one (NE names one byte per character)
    std::optional<IconDir> dir;
    std::vector<std::optional<ByteReader>> images; // one per entry of dir
};
std::vector<IconGroupImages> readIconGroups(const ByteReader& file);

// The Windows service: index −1 asks for the number of icon groups (in count), index n for
// group n's picture (in picture, empty where Windows hands out a null handle). A file
// named .ICO that holds a PNG picture has that picture as its one icon. path is a
// DOS or host path. Each call opens the file; a caller that asks for many groups of one
// file holds a FileReuseScope (platform/Files.h) around the calls, and then the file's
// resource table is walked once for all of them.
struct ExtractedIcon {
    int count = 0;
    std::optional<IconPicture> picture;
};
ExtractedIcon ExtractIcon(const QString& path, int index);
