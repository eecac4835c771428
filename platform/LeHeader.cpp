// Reads the LE header through the bounded reader, field by field in its order.
#include "platform/LeHeader.h"

std::optional<LeHeader> readLeHeader(const ByteReader& header) {
    if (!header.contains(0, kLeHeaderUpToWinResLen)) return std::nullopt;
    ByteReader r = header;
    r.at(0);
    LeHeader h;
    // The header is whole, so each read below succeeds; they stand in the header's order.
    r.readU16Le(h.e32_magic);
    if (h.e32_magic != kLeMagic) return std::nullopt;
    r.readU8(h.e32_border);
    r.readU8(h.e32_worder);
    r.readU32Le(h.e32_level);
    r.readU16Le(h.e32_cpu);
    r.readU16Le(h.e32_os);
    for (uint32_t* field :
         {&h.e32_ver,       &h.e32_mflags,    &h.e32_mpages,      &h.e32_startobj,     &h.e32_eip,
          &h.e32_stackobj,  &h.e32_esp,       &h.e32_pagesize,    &h.e32_lastpagesize, &h.e32_fixupsize,
          &h.e32_fixupsum,  &h.e32_ldrsize,   &h.e32_ldrsum,      &h.e32_objtab,       &h.e32_objcnt,
          &h.e32_objmap,    &h.e32_itermap,   &h.e32_rsrctab,     &h.e32_rsrccnt,      &h.e32_restab,
          &h.e32_enttab,    &h.e32_dirtab,    &h.e32_dircnt,      &h.e32_fpagetab,     &h.e32_frectab,
          &h.e32_impmod,    &h.e32_impmodcnt, &h.e32_impproc,     &h.e32_pagesum,      &h.e32_datapage,
          &h.e32_preload,   &h.e32_nrestab,   &h.e32_cbnrestab,   &h.e32_nressum,      &h.e32_autodata,
          &h.e32_debuginfo, &h.e32_debuglen,  &h.e32_instpreload, &h.e32_instdemand,   &h.e32_heapsize})
        r.readU32Le(*field);
    for (uint8_t& b : h.e32_res3)
        r.readU8(b);
    r.readU32Le(h.e32_winresoff);
    r.readU32Le(h.e32_winreslen);
    return h;
}
