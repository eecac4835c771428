// Reads the NE header through the bounded reader, field by field in its order.
#include "platform/NeHeader.h"

// Reads through its own copy of the reader, set to the start, because the field reads below carry
// no offset and rely on each other's order and width.
std::optional<NeHeader> readNeHeader(const ByteReader& header) {
    if (!header.contains(0, kNeHeaderSize)) return std::nullopt;
    ByteReader r = header;
    r.at(0);
    NeHeader h;
    // The header is whole, so each read below succeeds; they stand in the header's order.
    r.readU16Le(h.ne_magic);
    if (h.ne_magic != kNeMagic) return std::nullopt;
    r.readU8(h.ne_ver);
    r.readU8(h.ne_rev);
    r.readU16Le(h.ne_enttab);
    r.readU16Le(h.ne_cbenttab);
    r.readU32Le(h.ne_crc);
    r.readU16Le(h.ne_flags);
    r.readU16Le(h.ne_autodata);
    r.readU16Le(h.ne_heap);
    r.readU16Le(h.ne_stack);
    r.readU32Le(h.ne_csip);
    r.readU32Le(h.ne_sssp);
    r.readU16Le(h.ne_cseg);
    r.readU16Le(h.ne_cmod);
    r.readU16Le(h.ne_cbnrestab);
    r.readU16Le(h.ne_segtab);
    r.readU16Le(h.ne_rsrctab);
    // The fields above take 38 bytes, so this one is read at 0x26, which is kNeRestabOffset; a
    // read added, dropped or resized above would shift it and every field after it.
    r.readU16Le(h.ne_restab);
    r.readU16Le(h.ne_modtab);
    r.readU16Le(h.ne_imptab);
    r.readU32Le(h.ne_nrestab);
    r.readU16Le(h.ne_cmovent);
    r.readU16Le(h.ne_align);
    r.readU16Le(h.ne_cres);
    r.readU8(h.ne_exetyp);
    r.readU8(h.ne_flagsothers);
    r.readU16Le(h.ne_pretthunks);
    r.readU16Le(h.ne_psegrefbytes);
    r.readU16Le(h.ne_swaparea);
    r.readU16Le(h.ne_expver);
    return h;
}

std::optional<NeHeader> readNeHeaderAt(const ByteReader& file, uint64_t ne) {
    if (!file.contains(ne, kNeHeaderUpToRestab)) return std::nullopt;
    // readNeHeader refuses fewer than 64 bytes, so a shorter header is padded with zeros first.
    // With 50 bytes left in the file, ne_align and the fields after it read as 0.
    const ZeroFilled headerBytes(file, ne, kNeHeaderSize);
    return readNeHeader(headerBytes.reader());
}

QByteArray neCountedName(const ByteReader& file, uint64_t offset) {
    uint8_t length = 0;
    if (!file.readU8(offset, length)) return QByteArray();
    QByteArray bytes = file.bytesAvailable(offset + 1, length);
    // A length byte of 6 before "AB", a NUL and "CDE" gives "AB".
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    return bytes;
}
