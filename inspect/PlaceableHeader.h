// The 22-byte header in front of a placeable metafile, which gives the picture its
// bounding box and units per inch. The file kind test, the details rules and the
// metafile reader all read it here.
#pragma once

#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>

struct PlaceableHeader {
    uint32_t key = 0;
    uint16_t hmf = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0; // bbox, in units of `inch`
    uint16_t inch = 0;                                // units per inch
    uint32_t reserved = 0;
    uint16_t checksum = 0;
};

constexpr uint32_t placeableMetafileKeyValue = 0x9AC6CDD7;
constexpr uint64_t kPlaceableHeaderSize = 22;

// The header at the reader's start; nullopt when it is cut off or its key is not
// placeableMetafileKeyValue. The checksum is read, not checked: a picture shows whatever
// its checksum.
std::optional<PlaceableHeader> readPlaceableHeader(const ByteReader& file);
