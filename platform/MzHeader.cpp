// Reads the DOS header through the bounded reader, field by field in its order.
#include "platform/MzHeader.h"

std::optional<MzHeader> readMzHeader(const ByteReader& file) {
    if (!file.contains(0, kMzHeaderUpToLfanewLow)) return std::nullopt;
    // A header cut inside e_lfanew's high word still counts (a 16-bit loader never reads
    // it): its missing bytes read as 0.
    const ZeroFilled bytes(file, 0, kMzHeaderSize);
    ByteReader r = bytes.reader();
    r.at(0);
    MzHeader h;
    // The buffer is whole, so each read below succeeds; they stand in the header's order.
    r.readU16Le(h.e_magic);
    if (h.e_magic != kMzMagic) return std::nullopt;
    r.readU16Le(h.e_cblp);
    r.readU16Le(h.e_cp);
    r.readU16Le(h.e_crlc);
    r.readU16Le(h.e_cparhdr);
    r.readU16Le(h.e_minalloc);
    r.readU16Le(h.e_maxalloc);
    r.readU16Le(h.e_ss);
    r.readU16Le(h.e_sp);
    r.readU16Le(h.e_csum);
    r.readU16Le(h.e_ip);
    r.readU16Le(h.e_cs);
    r.readU16Le(h.e_lfarlc);
    r.readU16Le(h.e_ovno);
    for (uint16_t& w : h.e_res)
        r.readU16Le(w);
    r.readU16Le(h.e_oemid);
    r.readU16Le(h.e_oeminfo);
    for (uint16_t& w : h.e_res2)
        r.readU16Le(w);
    r.readU32Le(h.e_lfanew);
    return h;
}
