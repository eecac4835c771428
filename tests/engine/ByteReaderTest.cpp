// Tests of the bounded reader: reads that fail leave the output alone, windows cannot
// be escaped, file sources refuse what is not a regular file and serve reads past the head.
#include "platform/ByteReader.h"
#include "tests/fixtures/Bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

fixture::Bytes sample() {
    fixture::Bytes b;
    b.u8(0x4D).u8(0x5A).u16le(0x1234).u32le(0xA1B2C3D4).u16be(0x1234).u32be(0xA1B2C3D4);
    return b; // 14 bytes
}

} // namespace

TEST(ByteReader, ReadsBothByteOrders) {
    const auto b = sample();
    ByteReader r(b.data.data(), b.size());
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.size(), 14u);
    EXPECT_EQ(r.u8(0), 0x4D);
    EXPECT_EQ(r.u16le(2), 0x1234);
    EXPECT_EQ(r.u32le(4), 0xA1B2C3D4u);
    EXPECT_EQ(r.u16be(8), 0x1234);
    EXPECT_EQ(r.u32be(10), 0xA1B2C3D4u);
}

TEST(ByteReader, FailedReadsLeaveOutputAndFallBack) {
    const auto b = sample();
    ByteReader r(b.data.data(), b.size());
    struct Case {
        const char* name;
        uint64_t offset;
    } cases[] = {
        {"last byte of the u32 missing", 11}, {"at the end", 14},
        {"far past the end", 1000},           {"offset near 2^64", UINT64_MAX - 1},
        {"offset 2^64-1", UINT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t v = 0xDEADBEEF;
        EXPECT_FALSE(r.readU32Le(c.offset, v));
        EXPECT_EQ(v, 0xDEADBEEFu);
        EXPECT_FALSE(r.readU32Be(c.offset, v));
        EXPECT_EQ(v, 0xDEADBEEFu);
        EXPECT_EQ(r.u32le(c.offset, 7), 7u);
        EXPECT_FALSE(r.contains(c.offset, 4));
    }
    // The largest lengths must not wrap round in the bounds check.
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_FALSE(r.read(1, buf, SIZE_MAX));
    EXPECT_FALSE(r.contains(1, UINT64_MAX));
    EXPECT_TRUE(r.contains(14, 0));
    EXPECT_TRUE(r.contains(0, 14));
    EXPECT_FALSE(r.contains(0, 15));
}

TEST(ByteReader, SubReaderStaysInsideItsWindow) {
    const auto b = sample();
    ByteReader r(b.data.data(), b.size());
    ByteReader s = r.sub(2, 6); // 0x1234 LE, 0xA1B2C3D4 LE
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.size(), 6u);
    EXPECT_EQ(s.u16le(0), 0x1234);
    EXPECT_EQ(s.u32le(2), 0xA1B2C3D4u);
    uint16_t v = 0;
    EXPECT_FALSE(s.readU16Le(6, v)); // the parent still has bytes there
    ByteReader nested = s.sub(4, 100);
    EXPECT_EQ(nested.size(), 2u); // cut to what the window holds
    EXPECT_EQ(nested.u16le(0), 0xA1B2);
    EXPECT_EQ(r.sub(14, 5).size(), 0u);
    EXPECT_EQ(r.sub(15, 5).size(), 0u);
    EXPECT_EQ(r.sub(UINT64_MAX, UINT64_MAX).size(), 0u);
    EXPECT_EQ(r.sub(3, UINT64_MAX).size(), 11u);
}

TEST(ByteReader, CursorAdvancesOnlyOnSuccess) {
    const auto b = sample();
    ByteReader r(b.data.data(), b.size());
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    ASSERT_TRUE(r.readU8(u8));
    ASSERT_TRUE(r.skip(1));
    ASSERT_TRUE(r.readU16Le(u16));
    ASSERT_TRUE(r.readU32Le(u32));
    ASSERT_TRUE(r.readU16Be(u16));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(r.pos(), 10u);
    EXPECT_EQ(r.remaining(), 4u);
    EXPECT_FALSE(r.skip(5));
    EXPECT_EQ(r.pos(), 10u);
    ASSERT_TRUE(r.readU32Be(u32));
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_FALSE(r.readU8(u8));
    EXPECT_EQ(r.pos(), 14u);
    r.at(UINT64_MAX);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.skip(1));
    EXPECT_FALSE(r.readU16Le(u16));
}

TEST(ByteReader, BytesFilledAndAvailable) {
    fixture::Bytes b;
    b.text("ABCDEF");
    ByteReader r(b.data.data(), b.size());
    EXPECT_EQ(r.bytesFilled(4, 4), QByteArray("EF  "));
    EXPECT_EQ(r.bytesFilled(4, 4, '\0'), QByteArray("EF\0\0", 4));
    EXPECT_EQ(r.bytesFilled(10, 3), QByteArray("   "));
    // A length from a header never allocates more than the reader holds.
    EXPECT_EQ(r.bytesFilled(0, UINT64_MAX).size(), 6);
    EXPECT_EQ(r.bytesAvailable(4, 100), QByteArray("EF"));
    EXPECT_EQ(r.bytesAvailable(6, 1), QByteArray());
    EXPECT_EQ(r.bytesAvailable(UINT64_MAX, UINT64_MAX), QByteArray());
}

TEST(ByteReader, ZeroFilledRecordsHoldWhatTheReaderLacksAsZeros) {
    fixture::Bytes b;
    b.text("ABCDEF");
    const ByteReader r(b.data.data(), b.size());
    const struct {
        const char* name;
        uint64_t offset;
        size_t length;
        QByteArray expected;
    } cases[] = {
        {"inside", 1, 3, QByteArray("BCD")},
        {"over the end", 4, 4, QByteArray("EF\0\0", 4)},
        {"past the end", 10, 3, QByteArray(3, '\0')},
        {"past every offset", UINT64_MAX, 2, QByteArray(2, '\0')},
        {"nothing", 0, 0, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZeroFilled record(r, c.offset, c.length);
        EXPECT_TRUE(record.reader().valid());
        EXPECT_EQ(record.reader().size(), c.length);
        EXPECT_EQ(record.reader().bytesAvailable(0, c.length), c.expected);
    }
}

TEST(ByteReader, EmptyReaders) {
    ByteReader none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.u8(0, 9), 9);
    EXPECT_EQ(none.sub(0, 1).size(), 0u);
    EXPECT_TRUE(none.bytesAvailable(0, 4).isEmpty());
    ByteReader zero(nullptr, 0);
    EXPECT_EQ(zero.size(), 0u);
    uint8_t v = 3;
    EXPECT_FALSE(zero.readU8(0, v));
    EXPECT_EQ(v, 3);
}

class ByteReaderFile : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString write(const QString& name, const fixture::Bytes& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(fixture::writeFile(QFile::encodeName(path).toStdString(), bytes));
        return path;
    }
};

TEST_F(ByteReaderFile, ReadsInsideAndPastTheHead) {
    fixture::Bytes b;
    for (uint32_t i = 0; i < 3000; ++i)
        b.u32le(i); // 12000 bytes, well past the 4 KiB head
    ByteReader r = ByteReader::openFile(write("big.bin", b));
    ASSERT_TRUE(r.valid());
    ASSERT_NE(r.file(), nullptr);
    EXPECT_EQ(r.size(), 12000u);
    EXPECT_EQ(r.u32le(0), 0u);
    EXPECT_EQ(r.u32le(4092), 1023u);       // last whole value inside the head
    EXPECT_EQ(r.u32le(4094), 0x04000000u); // straddles the head's end
    EXPECT_EQ(r.u32le(11996), 2999u);
    uint32_t v = 42;
    EXPECT_FALSE(r.readU32Le(11997, v));
    EXPECT_EQ(v, 42u);
    ByteReader s = r.sub(8000, 8);
    EXPECT_EQ(s.u32le(4), 2001u);
    EXPECT_EQ(s.u32le(8, 5), 5u);
    EXPECT_GT(r.file()->modifiedNs(), 0);
}

TEST_F(ByteReaderFile, ReadPastEndOfFileFails) {
    fixture::Bytes b;
    b.text("0123456789");
    auto src = FileSource::open(write("small.bin", b));
    ASSERT_NE(src, nullptr);
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(src->read(6, buf, 4));
    EXPECT_EQ(std::string(buf, 4), "6789");
    char keep[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(src->read(7, keep, 4));
    EXPECT_FALSE(src->read(UINT64_MAX, keep, 1));
    EXPECT_EQ(std::string(keep, 4), "xxxx");
}

TEST_F(ByteReaderFile, RefusesWhatIsNoRegularFile) {
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sock = dir.filePath("sock");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockName = QFile::encodeName(sock);
    const bool bound = size_t(sockName.size()) < sizeof(addr.sun_path) &&
                       (std::memcpy(addr.sun_path, sockName.constData(), size_t(sockName.size())),
                        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0);

    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"missing", dir.filePath("nothing-here")},
        {"directory", dir.path()},
        {"fifo with no writer (must not block)", fifo},
        {"character device", "/dev/null"},
        {"empty path", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileSource::open(c.path), nullptr);
        ByteReader r = ByteReader::openFile(c.path);
        EXPECT_FALSE(r.valid());
        EXPECT_EQ(r.size(), 0u);
    }
    if (bound) {
        SCOPED_TRACE("socket");
        EXPECT_EQ(FileSource::open(sock), nullptr);
    }
    ::close(fd);
}

TEST_F(ByteReaderFile, EmptyFileIsValidAndHoldsNothing) {
    ByteReader r = ByteReader::openFile(write("empty.bin", fixture::Bytes{}));
    EXPECT_TRUE(r.valid());
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.u8(0, 0x55), 0x55);
}

TEST_F(ByteReaderFile, ReaderKeepsTheFileOpen) {
    fixture::Bytes b;
    b.zeros(5000).text("still here"); // past the head, so the read goes to the file
    const QString path = write("gone.bin", b);
    ByteReader r = ByteReader::openFile(path);
    ASSERT_TRUE(QFile::remove(path));
    ByteReader copy = r.sub(5006, 4);
    r = ByteReader();
    EXPECT_EQ(copy.bytesAvailable(0, 4), QByteArray("here"));
}

// Reads past the head come from a window that ends with the reader they are made through
// (at a page end): whatever window the reads before left, through a small reader or the
// whole file, every read gives the file's bytes, and one that leaves a window reads anew.
TEST_F(ByteReaderFile, ReadsThroughReadersOfEveryExtentGiveTheFilesBytes) {
    fixture::Bytes b;
    for (uint32_t i = 0; i < 12000; ++i)
        b.u32le(i * 2654435761u); // 48000 bytes, each word its own
    ByteReader file = ByteReader::openFile(write("windows.bin", b));
    ASSERT_TRUE(file.valid());
    auto expected = [&](uint64_t at, uint64_t n) {
        return QByteArray(reinterpret_cast<const char*>(b.data.data() + at), qsizetype(n));
    };
    const struct {
        uint64_t start, length; // the reader, inside the file
        uint64_t at, n;         // the read, inside that reader
    } reads[] = {
        {4096, 100, 0, 100},      // a reader of one short page
        {4096, 4096, 4090, 6},    // up to its very end
        {0, 48000, 8190, 10},     // the whole file, across the end of the small window
        {5000, 10, 2, 8},         // inside the window the last read left
        {8000, 200, 190, 10},     // a reader that crosses a page
        {0, 48000, 4000, 200},    // from the head into the window
        {20000, 30, 0, 30},       // far on
        {0, 48000, 20030, 8192},  // half a window's worth, right after a small reader
        {0, 48000, 36000, 9000},  // more than half a window: read on its own
        {47990, 10, 0, 10},       // the last bytes of the file
        {12288, 16384, 16380, 4}, // the last word of a reader of a whole window
        {6000, 3000, 2998, 2},    // back before the windows read so far
    };
    for (const auto& k : reads) {
        SCOPED_TRACE(testing::Message() << k.start << '+' << k.length << " at " << k.at);
        const ByteReader r = file.sub(k.start, k.length);
        EXPECT_EQ(r.bytesAvailable(k.at, k.n), expected(k.start + k.at, k.n));
        // The same bytes again, and word by word, as the table walks read them.
        EXPECT_EQ(r.bytesAvailable(k.at, k.n), expected(k.start + k.at, k.n));
        for (uint64_t w = k.at; w + 2 <= k.at + std::min<uint64_t>(k.n, 64); w += 2)
            EXPECT_EQ(r.u16le(w), uint16_t(b.data[k.start + w] | b.data[k.start + w + 1] << 8)) << w;
    }
}
