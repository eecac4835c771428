// A placeable metafile read into memory: the 22-byte placeable header, the metafile
// header and the list of records, each checked against the file. Drawing is done by
// MetafileRenderer; this part needs no windows.
#pragma once

#include "inspect/PlaceableHeader.h"
#include "platform/ByteReader.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct MetaHeader {
    uint16_t mtType = 0;
    uint16_t mtHeaderSize = 0; // in words
    uint16_t mtVersion = 0;
    uint32_t mtSize = 0; // in words
    uint16_t mtNoObjects = 0;
    uint32_t mtMaxRecord = 0;
    uint16_t mtNoParameters = 0;
};

// One record: its function number and where its parameters lie in Metafile::bytes.
struct MetaRecord {
    uint16_t rdFunction = 0;
    uint32_t offset = 0; // of the first parameter word
    uint32_t length = 0; // bytes of parameters
};

// Files and record counts over these are refused before they are read.
constexpr uint64_t maxMetafileBytes = 64u * 1024 * 1024;
constexpr size_t maxMetafileRecords = 2'000'000;

struct Metafile {
    PlaceableHeader placeable;
    MetaHeader header;
    std::vector<uint8_t> bytes; // the whole file
    std::vector<MetaRecord> records; // up to the end record, which is not listed
    // The records stopped before an end record: the file ends inside one, or one has a
    // size of fewer than three words, or there were more than maxMetafileRecords.
    bool cut = false;
    ByteReader parameters(const MetaRecord& r) const { return ByteReader(bytes.data() + r.offset, r.length); }
};

enum class MetafileProblem { None, CannotOpen, NotPlaceable, Damaged, TooLarge };

struct MetafileResult {
    std::optional<Metafile> metafile;
    MetafileProblem problem = MetafileProblem::None;
};

MetafileResult decodeMetafile(const ByteReader& file);
// path: a DOS or host path.
MetafileResult readMetafile(const QString& path);
// Empty when the metafile can be shown; otherwise the message in the language of the
// moment, naming the file.
QString metafileProblemText(const QString& path, const MetafileResult& result);

// The picture window's client size in pixels for the bounding box and units per inch,
// with the screen's twips per pixel: (w / twips per pixel) / (units per inch / 1000).
// A box without area or 0 units per inch gives the window's design size, 3150 × 1185
// twips; nothing grows beyond maxSide pixels.
struct PictureClientSize {
    int width = 0;
    int height = 0;
};
PictureClientSize metafileClientSize(const PlaceableHeader& p, double twipsPerPixelX, double twipsPerPixelY,
                                     int maxWidth, int maxHeight);
