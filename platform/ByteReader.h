// The one bounded reader through which every byte of a file is read. A read either
// succeeds whole or changes nothing; offsets and lengths are 64-bit and checked in a
// form that cannot overflow (n > remaining, never pos + n > size).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct stat;

// An open regular file. Opening never blocks: FIFOs, sockets and devices are refused,
// and the file is closed when the last reader on it goes away. The first 4 KiB are read
// once at open, so that the header fields of a file cost a single read.
class FileSource {
  public:
    // hostPath is a host path (bytes through encodeHostPath). Returns null when the entry is missing,
    // is no regular file, or cannot be opened for reading.
    // noFollow: the last component must not be a symbolic link (the open fails instead).
    static std::shared_ptr<FileSource> open(const QString& hostPath, bool noFollow = false);
    // The same for the host path's bytes as the directory read gave them.
    static std::shared_ptr<FileSource> openBytes(const QByteArray& hostBytes, bool noFollow = false);
    // The entry `name` (its bytes, no "/") of the folder open as folderFd.
    static std::shared_ptr<FileSource> openAt(int folderFd, const QByteArray& name, bool noFollow = false);
    // Takes over a descriptor opened for reading whose fstat() is st: null (and the
    // descriptor closed) when it is no regular file.
    static std::shared_ptr<FileSource> adopt(int fd, const struct stat& st);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t size() const { return size_; }
    int64_t modifiedNs() const { return mtimeNs_; }
    // The device and inode of the file opened.
    uint64_t device() const { return device_; }
    uint64_t inode() const { return inode_; }
    // The bytes read at open: the file's first 4 KiB, or fewer for a shorter file.
    std::span<const uint8_t> head() const { return head_; }
    // Copies n bytes at offset into dst; false (dst untouched) when they are not all there.
    // A small read past the head fills a window around it that ends at `end` at the
    // latest (rounded up to a page): the end of what the caller reads from, so that a
    // small table is read with a small read.
    bool read(uint64_t offset, void* dst, size_t n, uint64_t end = UINT64_MAX) const;

  private:
    FileSource() = default;
    int fd_ = -1;
    uint64_t size_ = 0;
    int64_t mtimeNs_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    std::vector<uint8_t> head_;
    // The last window read past the head; a FileSource is used by one thread at a time.
    mutable std::vector<uint8_t> window_;
    mutable uint64_t windowStart_ = 0;
};

class ByteReader {
  public:
    ByteReader() = default;
    // Reads memory the caller keeps alive.
    explicit ByteReader(std::span<const uint8_t> data);
    ByteReader(const void* data, size_t size);
    // Reads a whole file.
    explicit ByteReader(std::shared_ptr<const FileSource> file);
    // Opens a host file; an empty reader (size 0, valid() false) when it cannot.
    static ByteReader openFile(const QString& hostPath, bool noFollow = false);
    static ByteReader openFileBytes(const QByteArray& hostBytes, bool noFollow = false);
    static ByteReader openFileAt(int folderFd, const QByteArray& name, bool noFollow = false);

    bool valid() const { return mem_ != nullptr || file_ != nullptr; }
    uint64_t size() const { return size_; }
    const FileSource* file() const { return file_.get(); }
    // The open file shared by this reader, null for a reader of memory.
    const std::shared_ptr<const FileSource>& source() const { return file_; }

    // Positional reads, relative to this reader's window. False (out untouched) when
    // the bytes are not all inside the window.
    bool read(uint64_t offset, void* dst, size_t n) const;
    bool readU8(uint64_t offset, uint8_t& out) const;
    bool readU16Le(uint64_t offset, uint16_t& out) const;
    bool readU32Le(uint64_t offset, uint32_t& out) const;
    bool readU16Be(uint64_t offset, uint16_t& out) const;
    bool readU32Be(uint64_t offset, uint32_t& out) const;

    // Value or fallback when it is not there.
    uint8_t u8(uint64_t offset, uint8_t fallback = 0) const;
    uint16_t u16le(uint64_t offset, uint16_t fallback = 0) const;
    uint32_t u32le(uint64_t offset, uint32_t fallback = 0) const;
    uint16_t u16be(uint64_t offset, uint16_t fallback = 0) const;
    uint32_t u32be(uint64_t offset, uint32_t fallback = 0) const;

    // n bytes at offset; what the window does not hold stays `fill` (blanks for text
    // fields, zeros for numbers). n is capped at the window size, so a length taken from
    // a file never allocates more than the file holds.
    QByteArray bytesFilled(uint64_t offset, uint64_t n, char fill = ' ') const;
    // Only the bytes that are there: at most n, fewer at the end of the window.
    QByteArray bytesAvailable(uint64_t offset, uint64_t n) const;

    // A reader over [offset, offset + length) of this window, cut to what the window
    // holds; an empty reader when offset lies past the end.
    ByteReader sub(uint64_t offset, uint64_t length) const;
    // True when [offset, offset + length) lies wholly inside the window.
    bool contains(uint64_t offset, uint64_t length) const;

    // Cursor for sequential parsing.
    uint64_t pos() const { return pos_; }
    uint64_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    ByteReader& at(uint64_t offset) {
        pos_ = offset;
        return *this;
    }
    bool skip(uint64_t n);
    bool readU8(uint8_t& out);
    bool readU16Le(uint16_t& out);
    bool readU32Le(uint32_t& out);
    bool readU16Be(uint16_t& out);
    bool readU32Be(uint32_t& out);

  private:
    const uint8_t* mem_ = nullptr;
    std::shared_ptr<const FileSource> file_;
    uint64_t base_ = 0; // window start inside the file or memory
    uint64_t size_ = 0; // window length
    uint64_t pos_ = 0;
};

// A copy of a fixed-size record at offset of a reader in which what the reader does not
// hold reads as zeros, for callers that take the missing fields of a cut header as 0.
// length is the record's size as the program knows it, never a size read from the file.
class ZeroFilled {
  public:
    ZeroFilled(const ByteReader& from, uint64_t offset, size_t length);
    ZeroFilled(const ZeroFilled&) = delete;
    ZeroFilled& operator=(const ZeroFilled&) = delete;
    const ByteReader& reader() const { return reader_; }

  private:
    std::vector<uint8_t> bytes_;
    ByteReader reader_;
};
