// The bounded reader: regular files opened without blocking, reads served from the
// cached head or pread, and windows whose every check is written so it cannot overflow.
#include "platform/ByteReader.h"

#include "platform/HostNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kHeadSize = 4096;
constexpr size_t kWindowSize = 16384;

// Reads exactly n bytes at offset, riding out EINTR and short reads; false when the
// file ends first or the read fails.
bool preadAll(int fd, uint64_t offset, uint8_t* dst, size_t n) {
    while (n > 0) {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;
        dst += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// O_NONBLOCK so that a FIFO given by mistake cannot hang the open; the type check of
// adopt() refuses it anyway.
int readFlags(bool noFollow) {
    return O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
}

// The source of a descriptor just opened (-1 when the open failed); nullptr, with the
// descriptor closed, when it is no regular file or cannot be looked at.
std::shared_ptr<FileSource> adoptOpened(int fd) {
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    return FileSource::adopt(fd, st);
}

} // namespace

std::shared_ptr<FileSource> FileSource::open(const QString& hostPath, bool noFollow) {
    if (hostPath.isEmpty()) return nullptr;
    return openBytes(encodeHostPath(hostPath), noFollow);
}

std::shared_ptr<FileSource> FileSource::openBytes(const QByteArray& name, bool noFollow) {
    if (name.isEmpty()) return nullptr;
    return adoptOpened(::open(name.constData(), readFlags(noFollow)));
}

std::shared_ptr<FileSource> FileSource::openAt(int folderFd, const QByteArray& name, bool noFollow) {
    if (folderFd < 0 || name.isEmpty() || name.contains('/')) return nullptr;
    return adoptOpened(::openat(folderFd, name.constData(), readFlags(noFollow)));
}

std::shared_ptr<FileSource> FileSource::adopt(int fd, const struct stat& st) {
    if (fd < 0) return nullptr;
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<FileSource> src(new FileSource());
    src->fd_ = fd;
    src->size_ = static_cast<uint64_t>(st.st_size);
    src->mtimeNs_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    src->device_ = static_cast<uint64_t>(st.st_dev);
    src->inode_ = static_cast<uint64_t>(st.st_ino);

    // The head is read as far as it goes: a file that shrank since fstat keeps a
    // shorter head and reads past it fail through pread.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(src->size_, kHeadSize));
    src->head_.resize(want);
    size_t have = 0;
    while (have < want) {
        ssize_t got = ::pread(fd, src->head_.data() + have, want - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    src->head_.resize(have);
    return src;
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileSource::read(uint64_t offset, void* dst, size_t n, uint64_t end) const {
    if (offset > size_ || n > size_ - offset) return false;
    if (n == 0) return true;
    if (offset < head_.size() && n <= head_.size() - offset) {
        std::memcpy(dst, head_.data() + offset, n);
        return true;
    }
    // Small reads past the head (resource tables, version blocks) come in runs near each
    // other: serve them from one window read around them instead of a call per field.
    if (n <= kWindowSize / 2) {
        if (!(offset >= windowStart_ && offset - windowStart_ <= window_.size() &&
              n <= window_.size() - (offset - windowStart_))) {
            const uint64_t start = offset & ~uint64_t(kHeadSize - 1);
            // The window stops at the end of the page that holds the caller's end; the
            // bytes asked for lie before that end, so the window always holds them.
            uint64_t length = kWindowSize;
            if (end >= offset + n && end - start < kWindowSize)
                length = (end - start + kHeadSize - 1) & ~uint64_t(kHeadSize - 1);
            const size_t want = static_cast<size_t>(std::min<uint64_t>(size_ - start, length));
            window_.resize(want);
            if (!preadAll(fd_, start, window_.data(), want)) {
                window_.clear();
                return false;
            }
            windowStart_ = start;
        }
        if (offset - windowStart_ <= window_.size() && n <= window_.size() - (offset - windowStart_)) {
            std::memcpy(dst, window_.data() + (offset - windowStart_), n);
            return true;
        }
    }
    // Read into a scratch buffer so that a failure halfway leaves dst untouched.
    std::vector<uint8_t> tmp;
    try {
        tmp.resize(n);
    } catch (...) {
        return false;
    }
    if (!preadAll(fd_, offset, tmp.data(), n)) return false;
    std::memcpy(dst, tmp.data(), n);
    return true;
}

ByteReader::ByteReader(std::span<const uint8_t> data) : ByteReader(data.data(), data.size()) {}

ByteReader::ByteReader(const void* data, size_t size) {
    // A reader over no bytes is still valid; give it a non-null base so valid() holds.
    static const uint8_t kEmpty = 0;
    mem_ = data ? static_cast<const uint8_t*>(data) : &kEmpty;
    size_ = data ? size : 0;
}

ByteReader::ByteReader(std::shared_ptr<const FileSource> file) : file_(std::move(file)) {
    size_ = file_ ? file_->size() : 0;
}

namespace {

// A reader over the file just opened; an empty one when it could not be.
ByteReader readerOver(std::shared_ptr<FileSource> src) {
    if (!src) return ByteReader();
    return ByteReader(std::shared_ptr<const FileSource>(std::move(src)));
}

} // namespace

ByteReader ByteReader::openFile(const QString& hostPath, bool noFollow) {
    return readerOver(FileSource::open(hostPath, noFollow));
}

ByteReader ByteReader::openFileBytes(const QByteArray& hostBytes, bool noFollow) {
    return readerOver(FileSource::openBytes(hostBytes, noFollow));
}

ByteReader ByteReader::openFileAt(int folderFd, const QByteArray& name, bool noFollow) {
    return readerOver(FileSource::openAt(folderFd, name, noFollow));
}

bool ByteReader::contains(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
}

bool ByteReader::read(uint64_t offset, void* dst, size_t n) const {
    if (!valid() || !contains(offset, n)) return false;
    if (n == 0) return true;
    if (mem_) {
        std::memcpy(dst, mem_ + base_ + offset, n);
        return true;
    }
    return file_->read(base_ + offset, dst, n, base_ + size_);
}

bool ByteReader::readU8(uint64_t offset, uint8_t& out) const {
    return read(offset, &out, 1);
}

bool ByteReader::readU16Le(uint64_t offset, uint16_t& out) const {
    uint8_t b[2];
    if (!read(offset, b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ByteReader::readU32Le(uint64_t offset, uint32_t& out) const {
    uint8_t b[4];
    if (!read(offset, b, 4)) return false;
    out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ByteReader::readU16Be(uint64_t offset, uint16_t& out) const {
    uint8_t b[2];
    if (!read(offset, b, 2)) return false;
    out = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool ByteReader::readU32Be(uint64_t offset, uint32_t& out) const {
    uint8_t b[4];
    if (!read(offset, b, 4)) return false;
    out = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
          (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
    return true;
}

uint8_t ByteReader::u8(uint64_t offset, uint8_t fallback) const {
    uint8_t v;
    return readU8(offset, v) ? v : fallback;
}

uint16_t ByteReader::u16le(uint64_t offset, uint16_t fallback) const {
    uint16_t v;
    return readU16Le(offset, v) ? v : fallback;
}

uint32_t ByteReader::u32le(uint64_t offset, uint32_t fallback) const {
    uint32_t v;
    return readU32Le(offset, v) ? v : fallback;
}

uint16_t ByteReader::u16be(uint64_t offset, uint16_t fallback) const {
    uint16_t v;
    return readU16Be(offset, v) ? v : fallback;
}

uint32_t ByteReader::u32be(uint64_t offset, uint32_t fallback) const {
    uint32_t v;
    return readU32Be(offset, v) ? v : fallback;
}

QByteArray ByteReader::bytesFilled(uint64_t offset, uint64_t n, char fill) const {
    // The cap keeps a length taken from a header from allocating more than the file has.
    const uint64_t len = std::min<uint64_t>(n, size_);
    if (len > static_cast<uint64_t>(INT32_MAX)) return QByteArray();
    QByteArray out(static_cast<qsizetype>(len), fill);
    if (len == 0) return out;
    QByteArray have = bytesAvailable(offset, len);
    if (!have.isEmpty()) std::memcpy(out.data(), have.constData(), static_cast<size_t>(have.size()));
    return out;
}

QByteArray ByteReader::bytesAvailable(uint64_t offset, uint64_t n) const {
    if (!valid() || offset >= size_) return QByteArray();
    const uint64_t len = std::min<uint64_t>(n, size_ - offset);
    if (len > static_cast<uint64_t>(INT32_MAX)) return QByteArray();
    QByteArray out;
    try {
        out.resize(static_cast<qsizetype>(len));
    } catch (...) {
        return QByteArray();
    }
    if (!read(offset, out.data(), static_cast<size_t>(len))) return QByteArray();
    return out;
}

ByteReader ByteReader::sub(uint64_t offset, uint64_t length) const {
    if (!valid() || offset > size_) return ByteReader();
    ByteReader r;
    r.mem_ = mem_;
    r.file_ = file_;
    r.base_ = base_ + offset;
    r.size_ = std::min<uint64_t>(length, size_ - offset);
    return r;
}

bool ByteReader::skip(uint64_t n) {
    if (pos_ > size_ || n > size_ - pos_) return false;
    pos_ += n;
    return true;
}

bool ByteReader::readU8(uint8_t& out) {
    if (!readU8(pos_, out)) return false;
    pos_ += 1;
    return true;
}

bool ByteReader::readU16Le(uint16_t& out) {
    if (!readU16Le(pos_, out)) return false;
    pos_ += 2;
    return true;
}

bool ByteReader::readU32Le(uint32_t& out) {
    if (!readU32Le(pos_, out)) return false;
    pos_ += 4;
    return true;
}

bool ByteReader::readU16Be(uint16_t& out) {
    if (!readU16Be(pos_, out)) return false;
    pos_ += 2;
    return true;
}

bool ByteReader::readU32Be(uint32_t& out) {
    if (!readU32Be(pos_, out)) return false;
    pos_ += 4;
    return true;
}

ZeroFilled::ZeroFilled(const ByteReader& from, uint64_t offset, size_t length) : bytes_(length, 0) {
    const QByteArray have = from.bytesAvailable(offset, length);
    if (!have.isEmpty()) std::memcpy(bytes_.data(), have.constData(), static_cast<size_t>(have.size()));
    reader_ = ByteReader(bytes_.data(), bytes_.size());
}
