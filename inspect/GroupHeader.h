// The 34-byte header of a Program Manager group file ("PMCC"), after which the item
// slots follow. The file kind test and the group viewer both read it here.
#pragma once

#include "platform/ByteReader.h"

#include <array>
#include <cstdint>
#include <optional>

// GROUPHEADER up to cItems; rcNormal and ptMin as their coordinates.
struct GroupHeader {
    std::array<char, 4> identifier{}; // "PMCC"
    uint16_t wCheckSum = 0;
    uint16_t cbGroup = 0;
    uint16_t nCmdShow = 0;
    int16_t rcNormalLeft = 0, rcNormalTop = 0, rcNormalRight = 0, rcNormalBottom = 0;
    int16_t ptMinX = 0, ptMinY = 0;
    uint16_t pName = 0; // offset of the group's name
    uint16_t wLogPixelsX = 0;
    uint16_t wLogPixelsY = 0;
    uint16_t wBitsPerPixel = 0;
    uint16_t wPlanes = 0;
    uint16_t cItems = 0; // number of item slots
};

constexpr uint64_t kGroupHeaderSize = 34; // the item slots (rgiItems) start here
// Where the pName word stands, for a caller that tells a missing word from a 0.
constexpr uint64_t kGroupHeaderPNameOffset = 22;

// The header at the reader's start; nullopt when it is cut off or does not start with
// "PMCC".
std::optional<GroupHeader> readGroupHeader(const ByteReader& file);
