// Tests of the NE header reader: every field from its own offset and width, and a header
// without "NE" or cut before its end is none.
#include "platform/NeHeader.h"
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
std::vector<uint64_t> fields(const NeHeader& h) {
    return {h.ne_magic,  h.ne_ver,         h.ne_rev,        h.ne_enttab,       h.ne_cbenttab, h.ne_crc,
            h.ne_flags,  h.ne_autodata,    h.ne_heap,       h.ne_stack,        h.ne_csip,     h.ne_sssp,
            h.ne_cseg,   h.ne_cmod,        h.ne_cbnrestab,  h.ne_segtab,       h.ne_rsrctab,  h.ne_restab,
            h.ne_modtab, h.ne_imptab,      h.ne_nrestab,    h.ne_cmovent,      h.ne_align,    h.ne_cres,
            h.ne_exetyp, h.ne_flagsothers, h.ne_pretthunks, h.ne_psegrefbytes, h.ne_swaparea, h.ne_expver};
}

const Field layout[] = {
    {"ne_magic", 0x00, 2},        {"ne_ver", 0x02, 1},         {"ne_rev", 0x03, 1},
    {"ne_enttab", 0x04, 2},       {"ne_cbenttab", 0x06, 2},    {"ne_crc", 0x08, 4},
    {"ne_flags", 0x0C, 2},        {"ne_autodata", 0x0E, 2},    {"ne_heap", 0x10, 2},
    {"ne_stack", 0x12, 2},        {"ne_csip", 0x14, 4},        {"ne_sssp", 0x18, 4},
    {"ne_cseg", 0x1C, 2},         {"ne_cmod", 0x1E, 2},        {"ne_cbnrestab", 0x20, 2},
    {"ne_segtab", 0x22, 2},       {"ne_rsrctab", 0x24, 2},     {"ne_restab", 0x26, 2},
    {"ne_modtab", 0x28, 2},       {"ne_imptab", 0x2A, 2},      {"ne_nrestab", 0x2C, 4},
    {"ne_cmovent", 0x30, 2},      {"ne_align", 0x32, 2},       {"ne_cres", 0x34, 2},
    {"ne_exetyp", 0x36, 1},       {"ne_flagsothers", 0x37, 1}, {"ne_pretthunks", 0x38, 2},
    {"ne_psegrefbytes", 0x3A, 2}, {"ne_swaparea", 0x3C, 2},    {"ne_expver", 0x3E, 2},
};

// "NE", then in every other field a value of its own (the field's number plus one).
Bytes header() {
    return fixture::headerWithFieldValues(layout, kNeHeaderSize, "NE");
}

std::optional<NeHeader> read(const Bytes& b) {
    return readNeHeader(ByteReader(b.data.data(), b.size()));
}

} // namespace

TEST(NeHeader, EveryFieldStandsAtItsOffset) {
    fixture::expectEveryFieldAtItsOffset(
        layout, header(), kNeMagic, [](const Bytes& b) { return read(b); }, fields);
}

TEST(NeHeader, NoHeaderWithoutItsMagicOrItsBytes) {
    const struct {
        const char* name;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"header", header(), true},
        {"with the tables after it", Bytes(header()).zeros(100), true},
        {"PE", Bytes(header()).putText(0, "PE"), false},
        {"LE", Bytes(header()).putText(0, "LE"), false},
        {"magic in lower case", Bytes(header()).putText(0, "ne"), false},
        {"cut before ne_expver ends", header().truncated(kNeHeaderSize - 1), false},
        {"cut after ne_restab", header().truncated(kNeHeaderUpToRestab), false},
        {"only the magic", header().truncated(2), false},
        {"no bytes", Bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes).has_value(), c.read);
    }
}

// Inside a module the header is read at its offset; a file cut after ne_restab still gives
// it, with what is missing as 0, and one cut before ne_restab ends gives none.
TEST(NeHeader, AModulesHeaderNeedsItsBytesUpToNe_restab) {
    constexpr size_t at = 0x80;
    const Bytes file = Bytes().zeros(at).append(header()).zeros(16);
    const NeHeader whole = read(header()).value();
    const struct {
        const char* name;
        Bytes bytes;
        bool read;
        uint16_t ne_modtab, ne_expver;
    } cases[] = {
        {"whole", file, true, whole.ne_modtab, whole.ne_expver},
        // ne_expver keeps its low byte.
        {"cut before ne_expver ends", file.truncated(at + kNeHeaderSize - 1), true, whole.ne_modtab,
         uint16_t(whole.ne_expver & 0xFF)},
        {"cut after ne_restab", file.truncated(at + kNeHeaderUpToRestab), true, 0, 0},
        {"cut inside ne_restab", file.truncated(at + kNeHeaderUpToRestab - 1), false, 0, 0},
        {"cut at the header", file.truncated(at), false, 0, 0},
        {"no NE there", Bytes(file).putText(at, "PE"), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NeHeader> h = readNeHeaderAt(ByteReader(c.bytes.data.data(), c.bytes.size()), at);
        ASSERT_EQ(h.has_value(), c.read);
        if (!h) continue;
        EXPECT_EQ(h->ne_restab, whole.ne_restab);
        EXPECT_EQ(h->ne_modtab, c.ne_modtab);
        EXPECT_EQ(h->ne_expver, c.ne_expver);
    }
}

// A counted name ends at its length, at a NUL inside it or at the end of the file.
TEST(NeHeader, CountedNamesEndAtTheirLengthANulOrTheFile) {
    const struct {
        const char* name;
        Bytes bytes;
        QByteArray text;
    } cases[] = {
        {"whole", Bytes().zeros(3).u8(6).text("KERNEL").text("USER"), "KERNEL"},
        {"cut at a NUL", Bytes().zeros(3).u8(6).text("GDI").u8(0).text("XY"), "GDI"},
        {"cut by the file's end", Bytes().zeros(3).u8(6).text("SYS"), "SYS"},
        {"of no bytes", Bytes().zeros(3).u8(0).text("USER"), ""},
        {"without its length byte", Bytes().zeros(3), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(neCountedName(ByteReader(c.bytes.data.data(), c.bytes.size()), 3), c.text);
    }
}
