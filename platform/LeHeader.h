// The header of a linear executable (LE, the virtual device drivers of Windows 3.x and 9x)
// at its new-header offset: where its Windows resource lies. The version service reads it here.
#pragma once

#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>

// IMAGE_VXD_HEADER up to and with e32_winreslen (e32_devid and e32_ddkver, which follow,
// are not read). Offsets are from the start of the LE header unless a field says otherwise.
struct LeHeader {
    uint16_t e32_magic = 0; // "LE"
    uint8_t e32_border = 0;
    uint8_t e32_worder = 0;
    uint32_t e32_level = 0;
    uint16_t e32_cpu = 0;
    uint16_t e32_os = 0;
    uint32_t e32_ver = 0;
    uint32_t e32_mflags = 0;
    uint32_t e32_mpages = 0;
    uint32_t e32_startobj = 0;
    uint32_t e32_eip = 0;
    uint32_t e32_stackobj = 0;
    uint32_t e32_esp = 0;
    uint32_t e32_pagesize = 0;
    uint32_t e32_lastpagesize = 0;
    uint32_t e32_fixupsize = 0;
    uint32_t e32_fixupsum = 0;
    uint32_t e32_ldrsize = 0;
    uint32_t e32_ldrsum = 0;
    uint32_t e32_objtab = 0;
    uint32_t e32_objcnt = 0;
    uint32_t e32_objmap = 0;
    uint32_t e32_itermap = 0;
    uint32_t e32_rsrctab = 0;
    uint32_t e32_rsrccnt = 0;
    uint32_t e32_restab = 0;
    uint32_t e32_enttab = 0;
    uint32_t e32_dirtab = 0;
    uint32_t e32_dircnt = 0;
    uint32_t e32_fpagetab = 0;
    uint32_t e32_frectab = 0;
    uint32_t e32_impmod = 0;
    uint32_t e32_impmodcnt = 0;
    uint32_t e32_impproc = 0;
    uint32_t e32_pagesum = 0;
    uint32_t e32_datapage = 0; // from the start of the file
    uint32_t e32_preload = 0;
    uint32_t e32_nrestab = 0; // from the start of the file
    uint32_t e32_cbnrestab = 0;
    uint32_t e32_nressum = 0;
    uint32_t e32_autodata = 0;
    uint32_t e32_debuginfo = 0;
    uint32_t e32_debuglen = 0;
    uint32_t e32_instpreload = 0;
    uint32_t e32_instdemand = 0;
    uint32_t e32_heapsize = 0;
    uint8_t e32_res3[12] = {};
    uint32_t e32_winresoff = 0; // the Windows resource (a version block)
    uint32_t e32_winreslen = 0; // its bytes
};

constexpr uint16_t kLeMagic = 0x454C; // "LE"
// The header up to and with e32_winreslen: all of it that is read.
constexpr uint64_t kLeHeaderUpToWinResLen = 0xC0;

// The header at the reader's start; nullopt when it is cut before e32_winreslen ends or
// its magic is not "LE".
std::optional<LeHeader> readLeHeader(const ByteReader& header);
