// Finding a version resource inside NE, PE32, PE32+ and LE files, and turning a 32-bit
// block into the 16-bit layout. Works on a ByteReader, so the fuzzers drive it on memory.
#pragma once

#include "platform/ByteReader.h"
#include "platform/Resources.h"

#include <cstdint>
#include <optional>
#include <vector>

struct VersionResourceLocation {
    uint64_t offset = 0; // file offset of the resource data
    uint64_t size = 0;   // its size, inside the file
    bool wide = false;   // 32-bit layout (PE), to be converted
};

// preferredPrimaryLanguage: 0x07 or 0x09 (see Version.h for the order of choice). NE, PE
// and LE headers are found by findNewHeader (platform/Resources.h), through e_lfanew
// whatever e_lfarlc holds: a file the probe calls a DOS program keeps the version of the
// module behind its header.
std::optional<VersionResourceLocation> locateVersionResource(const ByteReader& file,
                                                             uint16_t preferredPrimaryLanguage);

// The block in the 16-bit layout. A 16-bit block is checked and cut to its declared
// length; a 32-bit block is converted (UTF-16 keys and values to code page 1252). Empty
// when the root node is unusable. Children that do not advance or leave their parent end
// the walk of that parent.
std::vector<uint8_t> sixteenBitVersionBlock(const ByteReader& resource, bool wide);

// Looks up a value path in a 16-bit block (the rules of VerQueryValue): "\" is the root's
// value (the fixed part), keys compare without regard to case. *value points at the
// node's value inside the block and *len is its wValueLength: the bytes of a binary value,
// the bytes of a string including its NUL. A node without a value of its own is found
// with *len 0. Every length is cut to the node, its parents and blockSize.
bool queryVersionValue(const uint8_t* block, uint32_t blockSize, const QString& subBlock, const void** value,
                       uint32_t* len);
