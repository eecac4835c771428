// The DOS header at the start of every executable: its signature and where the
// new-style header lies. The header probe and the resource services both read it here.
#pragma once

#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>

// IMAGE_DOS_HEADER.
struct MzHeader {
    uint16_t e_magic = 0; // "MZ"
    uint16_t e_cblp = 0;
    uint16_t e_cp = 0;
    uint16_t e_crlc = 0;
    uint16_t e_cparhdr = 0;
    uint16_t e_minalloc = 0;
    uint16_t e_maxalloc = 0;
    uint16_t e_ss = 0;
    uint16_t e_sp = 0;
    uint16_t e_csum = 0;
    uint16_t e_ip = 0;
    uint16_t e_cs = 0;
    uint16_t e_lfarlc = 0; // relocation table; Windows modules hold 0x40 here
    uint16_t e_ovno = 0;
    uint16_t e_res[4] = {};
    uint16_t e_oemid = 0;
    uint16_t e_oeminfo = 0;
    uint16_t e_res2[10] = {};
    uint32_t e_lfanew = 0; // file offset of the new-style header
};

constexpr uint64_t kMzHeaderSize = 64;
constexpr uint16_t kMzMagic = 0x5A4D; // "MZ"
// The header up to and with e_lfanew's low word, all that a 16-bit loader reads of it.
constexpr uint64_t kMzHeaderUpToLfanewLow = 0x3E;

// The header at the reader's start; nullopt when its magic is not "MZ" or it is cut
// before e_lfanew's low word ends. What a shorter file lacks of e_lfanew's high word
// reads as 0.
std::optional<MzHeader> readMzHeader(const ByteReader& file);
