// Tests of the DOS header reader: every field from its own offset and width, a header
// without "MZ" or cut inside e_lfanew's low word is none, and where the new-style header
// offset is taken from e_lfanew.
#include "platform/MzHeader.h"
#include "platform/Resources.h"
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
std::vector<uint64_t> fields(const MzHeader& h) {
    std::vector<uint64_t> v{h.e_magic, h.e_cblp, h.e_cp,   h.e_crlc, h.e_cparhdr, h.e_minalloc, h.e_maxalloc,
                            h.e_ss,    h.e_sp,   h.e_csum, h.e_ip,   h.e_cs,      h.e_lfarlc,   h.e_ovno};
    v.insert(v.end(), std::begin(h.e_res), std::end(h.e_res));
    v.push_back(h.e_oemid);
    v.push_back(h.e_oeminfo);
    v.insert(v.end(), std::begin(h.e_res2), std::end(h.e_res2));
    v.push_back(h.e_lfanew);
    return v;
}

const Field layout[] = {
    {"e_magic", 0x00, 2},   {"e_cblp", 0x02, 2},     {"e_cp", 0x04, 2},       {"e_crlc", 0x06, 2},
    {"e_cparhdr", 0x08, 2}, {"e_minalloc", 0x0A, 2}, {"e_maxalloc", 0x0C, 2}, {"e_ss", 0x0E, 2},
    {"e_sp", 0x10, 2},      {"e_csum", 0x12, 2},     {"e_ip", 0x14, 2},       {"e_cs", 0x16, 2},
    {"e_lfarlc", 0x18, 2},  {"e_ovno", 0x1A, 2},     {"e_res[0]", 0x1C, 2},   {"e_res[1]", 0x1E, 2},
    {"e_res[2]", 0x20, 2},  {"e_res[3]", 0x22, 2},   {"e_oemid", 0x24, 2},    {"e_oeminfo", 0x26, 2},
    {"e_res2[0]", 0x28, 2}, {"e_res2[1]", 0x2A, 2},  {"e_res2[2]", 0x2C, 2},  {"e_res2[3]", 0x2E, 2},
    {"e_res2[4]", 0x30, 2}, {"e_res2[5]", 0x32, 2},  {"e_res2[6]", 0x34, 2},  {"e_res2[7]", 0x36, 2},
    {"e_res2[8]", 0x38, 2}, {"e_res2[9]", 0x3A, 2},  {"e_lfanew", 0x3C, 4},
};

// "MZ", then in every other field a value of its own (the field's number plus one).
Bytes header() {
    return fixture::headerWithFieldValues(layout, kMzHeaderSize, "MZ");
}

std::optional<MzHeader> read(const Bytes& b) {
    return readMzHeader(ByteReader(b.data.data(), b.size()));
}

} // namespace

TEST(MzHeader, EveryFieldStandsAtItsOffset) {
    fixture::expectEveryFieldAtItsOffset(
        layout, header(), kMzMagic, [](const Bytes& b) { return read(b); }, fields);
}

TEST(MzHeader, NoHeaderWithoutItsMagicOrE_lfanewsLowWord) {
    const uint32_t lfanew = 0xA5B6C7D8u;
    const Bytes good = Bytes(header()).putU32le(0x3C, lfanew);
    const struct {
        const char* name;
        Bytes bytes;
        bool read;
        uint32_t e_lfanew;
    } cases[] = {
        {"header", good, true, lfanew},
        {"with a program after it", Bytes(good).zeros(100), true, lfanew},
        {"ZM", Bytes(good).putText(0, "ZM"), false, 0},
        {"magic in lower case", Bytes(good).putText(0, "mz"), false, 0},
        {"NE at the start", Bytes(good).putText(0, "NE"), false, 0},
        // A 16-bit loader reads no further than e_lfanew's low word: the rest reads as 0.
        {"cut inside e_lfanew's high word", Bytes(good).truncated(kMzHeaderSize - 1), true, 0x00B6C7D8u},
        {"cut after e_lfanew's low word", Bytes(good).truncated(kMzHeaderUpToLfanewLow), true, 0x0000C7D8u},
        {"cut inside e_lfanew's low word", Bytes(good).truncated(kMzHeaderUpToLfanewLow - 1), false, 0},
        {"cut before e_lfanew", Bytes(good).truncated(0x3C), false, 0},
        {"cut after e_lfarlc", Bytes(good).truncated(0x1A), false, 0},
        {"only the magic", Bytes(good).truncated(2), false, 0},
        {"no bytes", Bytes(), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MzHeader> h = read(c.bytes);
        ASSERT_EQ(h.has_value(), c.read);
        if (h) {
            EXPECT_EQ(h->e_lfanew, c.e_lfanew);
        }
    }
}

TEST(MzHeader, NewHeaderOffsetIsE_lfanewsLowWordBelow0x8000) {
    const struct {
        uint32_t e_lfanew;
        std::optional<uint64_t> offset;
    } cases[] = {
        {0x00000040u, 0x40},
        {0x00007FFEu, 0x7FFE},
        {0x12340080u, 0x80}, // the high word does not count
        {0x00008000u, std::nullopt},
        {0x0000FFFFu, std::nullopt},
        {0x00000000u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e_lfanew);
        MzHeader mz;
        mz.e_magic = kMzMagic;
        mz.e_lfanew = c.e_lfanew;
        EXPECT_EQ(newHeaderOffset(mz), c.offset);
    }
}
