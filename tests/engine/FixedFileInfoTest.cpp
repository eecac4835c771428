// Tests of the version block's fixed-part reader: every field from its own offset, a part
// cut before its end is none, and a wrong signature is read as it stands.
#include "platform/FixedFileInfo.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/FieldLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

using fixture::Bytes;
using fixture::Field;

namespace {

std::vector<uint64_t> fields(const FixedFileInfo& f) {
    return {f.dwSignature,        f.dwStrucVersion,     f.dwFileVersionMS, f.dwFileVersionLS,
            f.dwProductVersionMS, f.dwProductVersionLS, f.dwFileFlagsMask, f.dwFileFlags,
            f.dwFileOS,           f.dwFileType,         f.dwFileSubtype,   f.dwFileDateMS,
            f.dwFileDateLS};
}

const Field layout[] = {
    {"dwSignature", 0, 4},      {"dwStrucVersion", 4, 4},      {"dwFileVersionMS", 8, 4},
    {"dwFileVersionLS", 12, 4}, {"dwProductVersionMS", 16, 4}, {"dwProductVersionLS", 20, 4},
    {"dwFileFlagsMask", 24, 4}, {"dwFileFlags", 28, 4},        {"dwFileOS", 32, 4},
    {"dwFileType", 36, 4},      {"dwFileSubtype", 40, 4},      {"dwFileDateMS", 44, 4},
    {"dwFileDateLS", 48, 4},
};

// The signature, then in every other field a value of its own (the field's number plus one).
Bytes part() {
    Bytes b = fixture::headerWithFieldValues(layout, kFixedFileInfoSize, "");
    b.putU32le(0, kFixedFileInfoSignature);
    return b;
}

std::optional<FixedFileInfo> read(const Bytes& b) {
    return readFixedFileInfo(ByteReader(b.data.data(), b.size()));
}

} // namespace

TEST(FixedFileInfo, EveryFieldStandsAtItsOffset) {
    fixture::expectEveryFieldAtItsOffset(
        layout, part(), kFixedFileInfoSignature, [](const Bytes& b) { return read(b); }, fields);
    // The signature patched alone changes it alone too, over all four bytes: the reader
    // leaves it to its callers to judge.
    const std::optional<FixedFileInfo> good = read(part());
    const std::optional<FixedFileInfo> patched = read(Bytes(part()).putU32le(0, 0xA5B6C7D8u));
    ASSERT_TRUE(good);
    ASSERT_TRUE(patched);
    std::vector<uint64_t> want = fields(*good);
    want[0] = 0xA5B6C7D8u;
    EXPECT_EQ(fields(*patched), want);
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
