// Tests of the version block's fixed-part reader: every field from its own offset, a part
// cut before its end is none, and a wrong signature is read as it stands.
#include "platform/FixedFileInfo.h"
#include "tests/fixtures/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

using fixture::Bytes;

namespace {

std::vector<uint64_t> fields(const FixedFileInfo& f) {
    return {f.dwSignature,        f.dwStrucVersion,     f.dwFileVersionMS, f.dwFileVersionLS,
            f.dwProductVersionMS, f.dwProductVersionLS, f.dwFileFlagsMask, f.dwFileFlags,
            f.dwFileOS,           f.dwFileType,         f.dwFileSubtype,   f.dwFileDateMS,
            f.dwFileDateLS};
}

struct Field {
    const char* name;
    size_t offset;
};

const Field layout[] = {
    {"dwSignature", 0},         {"dwStrucVersion", 4},      {"dwFileVersionMS", 8},  {"dwFileVersionLS", 12},
    {"dwProductVersionMS", 16}, {"dwProductVersionLS", 20}, {"dwFileFlagsMask", 24}, {"dwFileFlags", 28},
    {"dwFileOS", 32},           {"dwFileType", 36},         {"dwFileSubtype", 40},   {"dwFileDateMS", 44},
    {"dwFileDateLS", 48},
};

// The signature, then in every other field a value of its own (the field's number plus one).
Bytes part() {
    Bytes b;
    b.zeros(kFixedFileInfoSize);
    b.putU32le(0, kFixedFileInfoSignature);
    for (size_t i = 1; i < std::size(layout); ++i)
        b.putU32le(layout[i].offset, uint32_t(i + 1));
    return b;
}

std::optional<FixedFileInfo> read(const Bytes& b) {
    return readFixedFileInfo(ByteReader(b.data.data(), b.size()));
}

} // namespace

TEST(FixedFileInfo, EveryFieldStandsAtItsOffset) {
    const std::optional<FixedFileInfo> good = read(part());
    ASSERT_TRUE(good);
    std::vector<uint64_t> expected{kFixedFileInfoSignature};
    for (size_t i = 1; i < std::size(layout); ++i)
        expected.push_back(i + 1);
    EXPECT_EQ(fields(*good), expected);
    // Each field patched alone changes that field alone, over all four bytes; the
    // signature too, which the reader leaves to its callers to judge.
    for (size_t i = 0; i < std::size(layout); ++i) {
        SCOPED_TRACE(layout[i].name);
        const std::optional<FixedFileInfo> patched =
            read(Bytes(part()).putU32le(layout[i].offset, 0xA5B6C7D8u));
        ASSERT_TRUE(patched);
        std::vector<uint64_t> want = expected;
        want[i] = 0xA5B6C7D8u;
        EXPECT_EQ(fields(*patched), want);
    }
}

TEST(FixedFileInfo, NoPartWithoutAllItsBytes) {
    const struct {
        const char* name;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"part", part(), true},
        {"with children after it", Bytes(part()).zeros(40), true},
        {"cut inside dwFileDateLS", part().truncated(kFixedFileInfoSize - 1), false},
        {"cut after dwFileVersionLS", part().truncated(16), false},
        {"only the signature", part().truncated(4), false},
        {"no bytes", Bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes).has_value(), c.read);
    }
}
