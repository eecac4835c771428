// The header of a 16-bit Windows (NE) module at its new-header offset: where its tables
// lie. The header probe and the resource services both read it here, and the counted names
// of its name tables.
#pragma once

#include "platform/ByteReader.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

// IMAGE_OS2_HEADER. Table offsets are from the start of the NE header, except
// ne_nrestab, which is from the start of the file.
struct NeHeader {
    uint16_t ne_magic = 0; // "NE"
    uint8_t ne_ver = 0;
    uint8_t ne_rev = 0;
    uint16_t ne_enttab = 0;
    uint16_t ne_cbenttab = 0;
    uint32_t ne_crc = 0;
    uint16_t ne_flags = 0;
    uint16_t ne_autodata = 0;
    uint16_t ne_heap = 0;
    uint16_t ne_stack = 0;
    uint32_t ne_csip = 0;
    uint32_t ne_sssp = 0;
    uint16_t ne_cseg = 0;
    uint16_t ne_cmod = 0;
    uint16_t ne_cbnrestab = 0; // bytes of the non-resident-name table
    uint16_t ne_segtab = 0;
    uint16_t ne_rsrctab = 0; // resource table
    uint16_t ne_restab = 0;  // resident-name table
    uint16_t ne_modtab = 0;
    uint16_t ne_imptab = 0;
    uint32_t ne_nrestab = 0; // non-resident-name table
    uint16_t ne_cmovent = 0;
    uint16_t ne_align = 0;
    uint16_t ne_cres = 0;
    uint8_t ne_exetyp = 0;
    uint8_t ne_flagsothers = 0;
    uint16_t ne_pretthunks = 0;
    uint16_t ne_psegrefbytes = 0;
    uint16_t ne_swaparea = 0;
    uint16_t ne_expver = 0;
};

constexpr uint64_t kNeHeaderSize = 64;
constexpr uint16_t kNeMagic = 0x454E; // "NE"
// Where ne_restab lies in the header.
constexpr uint64_t kNeRestabOffset = 0x26;
// The header up to and with ne_restab: the fields the resource walk cannot do without.
constexpr uint64_t kNeHeaderUpToRestab = kNeRestabOffset + 2;

// The header at the reader's start; nullopt when it is cut off or its magic is not "NE".
std::optional<NeHeader> readNeHeader(const ByteReader& header);
// The header at the file offset ne of a module; nullopt when the file is cut before
// ne_restab ends or the magic is not "NE". What the file lacks after ne_restab reads as 0.
std::optional<NeHeader> readNeHeaderAt(const ByteReader& file, uint64_t ne);

// The counted name at the file offset, as the name tables hold them: a length byte, then
// that many bytes, cut at a NUL. As much of it as the file holds; empty when not even its
// length byte is there.
QByteArray neCountedName(const ByteReader& file, uint64_t offset);
