// Reads the DOS header through the bounded reader: its bytes in one read, then field by
// field in their order.
#include "platform/MzHeader.h"

#include <algorithm>

std::optional<MzHeader> readMzHeader(const ByteReader& file) {
    if (!file.contains(0, kMzHeaderUpToLfanewLow)) return std::nullopt;
    // A header cut inside e_lfanew's high word still counts (a 16-bit loader never reads
    // it): its missing bytes read as 0. The header is read in one piece.
    uint8_t bytes[kMzHeaderSize] = {};
    const uint64_t have = std::min<uint64_t>(file.size(), kMzHeaderSize);
    if (!file.read(0, bytes, size_t(have))) return std::nullopt;
    const ByteReader r(bytes, sizeof bytes);
    uint64_t at = 0;
    auto word = [&](uint16_t& field) {
        field = r.u16le(at);
        at += 2;
    };
    MzHeader h;
    // Each field in the header's order.
    word(h.e_magic);
    if (h.e_magic != kMzMagic) return std::nullopt;
    word(h.e_cblp);
    word(h.e_cp);
    word(h.e_crlc);
    word(h.e_cparhdr);
    word(h.e_minalloc);
    word(h.e_maxalloc);
    word(h.e_ss);
    word(h.e_sp);
    word(h.e_csum);
    word(h.e_ip);
    word(h.e_cs);
    word(h.e_lfarlc);
    word(h.e_ovno);
    for (uint16_t& w : h.e_res)
        word(w);
    word(h.e_oemid);
    word(h.e_oeminfo);
    for (uint16_t& w : h.e_res2)
        word(w);
    h.e_lfanew = r.u32le(at);
    return h;
}
