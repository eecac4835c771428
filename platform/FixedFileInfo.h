// The fixed part of a version block: file and product version, flags, system and type.
// The version column and the version viewer both read it here.
#pragma once

#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>

// VS_FIXEDFILEINFO.
struct FixedFileInfo {
    uint32_t dwSignature = 0; // kFixedFileInfoSignature in a block that holds the fixed part
    uint32_t dwStrucVersion = 0;
    uint32_t dwFileVersionMS = 0;
    uint32_t dwFileVersionLS = 0;
    uint32_t dwProductVersionMS = 0;
    uint32_t dwProductVersionLS = 0;
    uint32_t dwFileFlagsMask = 0;
    uint32_t dwFileFlags = 0;
    uint32_t dwFileOS = 0;
    uint32_t dwFileType = 0;
    uint32_t dwFileSubtype = 0;
    uint32_t dwFileDateMS = 0;
    uint32_t dwFileDateLS = 0;
};

constexpr uint32_t kFixedFileInfoSize = 52;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The fixed part at the reader's start; nullopt when it is cut off. The signature is not
// tested here: the viewer shows whatever the block holds, the version column asks for it.
std::optional<FixedFileInfo> readFixedFileInfo(const ByteReader& fixed);
