// Tests of the LE header reader: every field from its own offset and width, and a header
// without "LE" or cut before e32_winreslen ends is none.
#include "platform/LeHeader.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/FieldLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

using fixture::Bytes;
using fixture::Field;

namespace {

// The fields' values in the header's order; layout says where each stands.
std::vector<uint64_t> fields(const LeHeader& h) {
    // The order must match the rows of layout one by one, because both are handed to the same
    // offset check. Each value is widened to uint64_t so that fields of one, two and four bytes
    // fit in one vector, and e32_res3 is spread into its twelve bytes to match its twelve rows.
    return {h.e32_magic,     h.e32_border,    h.e32_worder,    h.e32_level,       h.e32_cpu,
            h.e32_os,        h.e32_ver,       h.e32_mflags,    h.e32_mpages,      h.e32_startobj,
            h.e32_eip,       h.e32_stackobj,  h.e32_esp,       h.e32_pagesize,    h.e32_lastpagesize,
            h.e32_fixupsize, h.e32_fixupsum,  h.e32_ldrsize,   h.e32_ldrsum,      h.e32_objtab,
            h.e32_objcnt,    h.e32_objmap,    h.e32_itermap,   h.e32_rsrctab,     h.e32_rsrccnt,
            h.e32_restab,    h.e32_enttab,    h.e32_dirtab,    h.e32_dircnt,      h.e32_fpagetab,
            h.e32_frectab,   h.e32_impmod,    h.e32_impmodcnt, h.e32_impproc,     h.e32_pagesum,
            h.e32_datapage,  h.e32_preload,   h.e32_nrestab,   h.e32_cbnrestab,   h.e32_nressum,
            h.e32_autodata,  h.e32_debuginfo, h.e32_debuglen,  h.e32_instpreload, h.e32_instdemand,
            h.e32_heapsize,  h.e32_res3[0],   h.e32_res3[1],   h.e32_res3[2],     h.e32_res3[3],
            h.e32_res3[4],   h.e32_res3[5],   h.e32_res3[6],   h.e32_res3[7],     h.e32_res3[8],
            h.e32_res3[9],   h.e32_res3[10],  h.e32_res3[11],  h.e32_winresoff,   h.e32_winreslen};
}

// The rows leave no gap: each offset is the one before plus its width, as in 0x00 + 2 = 0x02, then
// 0x02 + 1 = 0x03. The last field starts at 0xBC and ends at 0xC0, so the table spans 192 bytes.
const Field layout[] = {
    {"e32_magic", 0x00, 2},     {"e32_border", 0x02, 1},      {"e32_worder", 0x03, 1},
    {"e32_level", 0x04, 4},     {"e32_cpu", 0x08, 2},         {"e32_os", 0x0A, 2},
    {"e32_ver", 0x0C, 4},       {"e32_mflags", 0x10, 4},      {"e32_mpages", 0x14, 4},
    {"e32_startobj", 0x18, 4},  {"e32_eip", 0x1C, 4},         {"e32_stackobj", 0x20, 4},
    {"e32_esp", 0x24, 4},       {"e32_pagesize", 0x28, 4},    {"e32_lastpagesize", 0x2C, 4},
    {"e32_fixupsize", 0x30, 4}, {"e32_fixupsum", 0x34, 4},    {"e32_ldrsize", 0x38, 4},
    {"e32_ldrsum", 0x3C, 4},    {"e32_objtab", 0x40, 4},      {"e32_objcnt", 0x44, 4},
    {"e32_objmap", 0x48, 4},    {"e32_itermap", 0x4C, 4},     {"e32_rsrctab", 0x50, 4},
    {"e32_rsrccnt", 0x54, 4},   {"e32_restab", 0x58, 4},      {"e32_enttab", 0x5C, 4},
    {"e32_dirtab", 0x60, 4},    {"e32_dircnt", 0x64, 4},      {"e32_fpagetab", 0x68, 4},
    {"e32_frectab", 0x6C, 4},   {"e32_impmod", 0x70, 4},      {"e32_impmodcnt", 0x74, 4},
    {"e32_impproc", 0x78, 4},   {"e32_pagesum", 0x7C, 4},     {"e32_datapage", 0x80, 4},
    {"e32_preload", 0x84, 4},   {"e32_nrestab", 0x88, 4},     {"e32_cbnrestab", 0x8C, 4},
    {"e32_nressum", 0x90, 4},   {"e32_autodata", 0x94, 4},    {"e32_debuginfo", 0x98, 4},
    {"e32_debuglen", 0x9C, 4},  {"e32_instpreload", 0xA0, 4}, {"e32_instdemand", 0xA4, 4},
    {"e32_heapsize", 0xA8, 4},  {"e32_res3[0]", 0xAC, 1},     {"e32_res3[1]", 0xAD, 1},
    {"e32_res3[2]", 0xAE, 1},   {"e32_res3[3]", 0xAF, 1},     {"e32_res3[4]", 0xB0, 1},
    {"e32_res3[5]", 0xB1, 1},   {"e32_res3[6]", 0xB2, 1},     {"e32_res3[7]", 0xB3, 1},
    {"e32_res3[8]", 0xB4, 1},   {"e32_res3[9]", 0xB5, 1},     {"e32_res3[10]", 0xB6, 1},
    {"e32_res3[11]", 0xB7, 1},  {"e32_winresoff", 0xB8, 4},   {"e32_winreslen", 0xBC, 4},
};

// "LE", then in every other field a value of its own (the field's number plus one).
Bytes header() {
    // With 60 rows no value exceeds 61, so even the one-byte fields hold theirs whole. Since the
    // values differ, a field read from its neighbour's offset shows up.
    return fixture::headerWithFieldValues(layout, kLeHeaderUpToWinResLen, "LE");
}

// An empty optional is the reader's answer for "no header"; the cases below test just that with
// has_value().
std::optional<LeHeader> read(const Bytes& b) {
    return readLeHeader(ByteReader(b.data.data(), b.size()));
}

} // namespace

TEST(LeHeader, EveryFieldStandsAtItsOffset) {
    // The magic is passed separately because the first field holds "LE" and not a numbered value
    // like the rest.
    fixture::expectEveryFieldAtItsOffset(
        layout, header(), kLeMagic, [](const Bytes& b) { return read(b); }, fields);
}

// The wrong magics differ from "LE" in one byte ("NE", "LX") or in case only. The cuts step back
// through the last two fields: one byte less leaves three bytes of e32_winreslen, 0xBC leaves none
// of it but all of e32_winresoff, and 0xB8 drops both. Extra bytes behind the header do no harm,
// as the row with 100 zeros expects.
TEST(LeHeader, NoHeaderWithoutItsMagicOrItsBytes) {
    const struct {
        const char* name;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"header", header(), true},
        {"with e32_devid, e32_ddkver and the tables after it", Bytes(header()).zeros(100), true},
        {"NE", Bytes(header()).putText(0, "NE"), false},
        {"LX", Bytes(header()).putText(0, "LX"), false},
        {"magic in lower case", Bytes(header()).putText(0, "le"), false},
        {"cut inside e32_winreslen", header().truncated(kLeHeaderUpToWinResLen - 1), false},
        {"cut after e32_winresoff", header().truncated(0xBC), false},
        {"cut before e32_winresoff", header().truncated(0xB8), false},
        {"only the magic", header().truncated(2), false},
        {"no bytes", Bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function read is called on the bytes, while c.read is the row's expected answer.
        EXPECT_EQ(read(c.bytes).has_value(), c.read);
    }
}
