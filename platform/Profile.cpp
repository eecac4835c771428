// INI files read and written with the Windows profile rules; a write touches only its
// own line, holds the file locked from its read to its replacement, and replaces the
// file atomically where the folder allows it, else rewrites it in place.
#include "platform/Profile.h"

#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"
#include "platform/Kernel.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype kMaxProfileSize = 64 * 1024 * 1024;
// Larger files are read anew for each look, so that the kept files stay small.
constexpr qsizetype kMaxCachedSize = 1024 * 1024;
constexpr size_t kMaxCachedFiles = 8;
constexpr size_t kReadPiece = 64 * 1024;
// The kernel's own limits for one extended attribute's value and for the list of names.
constexpr ssize_t kMaxXattrSize = 64 * 1024;

// Host paths become bytes here and nowhere else in this file; from here on a path is
// the bytes the file system knows, also as the key of the kept files.
QByteArray hostBytes(const QString& hostPath) {
    return encodeHostPath(hostPath);
}

struct Parsed {
    QByteArray bytes;
    qsizetype bodyStart = 0; // past a UTF-8 byte-order mark, which is no part of the first line
    QByteArray lineEnd;      // what new lines end with
};

// One line, found without allocating: lookups run over files of millions of lines.
struct Line {
    qsizetype start = 0; // first byte of the line
    qsizetype end = 0;   // one past its last byte, line end not included (nor a CR before LF)
    qsizetype next = 0;  // start of the following line
    bool isSection = false;
    bool isKey = false;
    bool isBlank = false;
    qsizetype nameFrom = 0, nameTo = 0;   // trimmed section or key name
    qsizetype equals = 0;                 // the "=" of a key line
    qsizetype valueFrom = 0, valueTo = 0; // trimmed value of a key line
};

bool isBlankByte(char c) {
    return c == ' ' || c == '\t';
}

void trim(const char* b, qsizetype& from, qsizetype& to) {
    while (from < to && isBlankByte(b[from]))
        ++from;
    while (to > from && isBlankByte(b[to - 1]))
        --to;
}

// First c in [from, to), or -1; never looks past the line it is given.
qsizetype findIn(const char* b, char c, qsizetype from, qsizetype to) {
    if (from >= to) return -1;
    const void* at = std::memchr(b + from, c, size_t(to - from));
    return at ? static_cast<const char*>(at) - b : -1;
}

Line lineAt(const QByteArray& bytes, qsizetype pos) {
    const char* b = bytes.constData();
    const qsizetype n = bytes.size();
    Line line;
    line.start = pos;
    const qsizetype lf = findIn(b, '\n', pos, n);
    if (lf < 0) {
        // A last line cut after its CR keeps the CR as its line end.
        line.end = (n > pos && b[n - 1] == '\r') ? n - 1 : n;
        line.next = n;
    } else {
        line.end = (lf > pos && b[lf - 1] == '\r') ? lf - 1 : lf;
        line.next = lf + 1;
    }
    qsizetype from = line.start, to = line.end;
    trim(b, from, to);
    line.isBlank = from == to;
    if (from < to && b[from] == '[') {
        const qsizetype close = findIn(b, ']', from + 1, to);
        if (close >= 0) {
            qsizetype nf = from + 1, nt = close;
            trim(b, nf, nt);
            line.isSection = true;
            line.nameFrom = nf;
            line.nameTo = nt;
        }
    } else if (from < to && b[from] != ';') {
        const qsizetype eq = findIn(b, '=', from, to);
        if (eq >= 0) {
            qsizetype kf = from, kt = eq;
            trim(b, kf, kt);
            qsizetype vf = eq + 1, vt = to;
            trim(b, vf, vt);
            line.isKey = true;
            line.nameFrom = kf;
            line.nameTo = kt;
            line.equals = eq;
            line.valueFrom = vf;
            line.valueTo = vt;
        }
    }
    return line;
}

// ANSI turns one byte into one character and case folding keeps the length, so names
// of another length never match and are not converted.
bool nameIs(const QByteArray& b, const Line& line, const QString& name) {
    if (line.nameTo - line.nameFrom != name.size()) return false;
    return ansiToUnicode(b.constData() + line.nameFrom, line.nameTo - line.nameFrom)
               .compare(name, Qt::CaseInsensitive) == 0;
}

// The header line of the first section with that name, or a line with start -1.
Line findSection(const Parsed& p, const QString& section) {
    for (qsizetype pos = p.bodyStart; pos < p.bytes.size();) {
        const Line line = lineAt(p.bytes, pos);
        if (line.isSection && nameIs(p.bytes, line, section)) return line;
        pos = line.next;
    }
    Line none;
    none.start = -1;
    return none;
}

// The first key line with that name in the section whose header is given, or a line
// with start -1; lastFilled is the section's last line that holds anything.
Line findKey(const Parsed& p, const Line& header, const QString& key, Line* lastFilled = nullptr) {
    if (lastFilled) *lastFilled = header;
    for (qsizetype pos = header.next; pos < p.bytes.size();) {
        const Line line = lineAt(p.bytes, pos);
        if (line.isSection) break;
        if (line.isKey && nameIs(p.bytes, line, key)) return line;
        if (lastFilled && !line.isBlank) *lastFilled = line;
        pos = line.next;
    }
    Line none;
    none.start = -1;
    return none;
}

std::shared_ptr<Parsed> parse(QByteArray bytes) {
    auto p = std::make_shared<Parsed>();
    p->bytes = std::move(bytes);
    const QByteArray& b = p->bytes;
    if (b.startsWith("\xEF\xBB\xBF")) p->bodyStart = 3;
    // The first line end decides the style of the lines a write adds.
    const qsizetype firstLf = b.indexOf('\n');
    p->lineEnd =
        (firstLf > 0 && b[firstLf - 1] == '\r') || firstLf < 0 ? QByteArray("\r\n") : QByteArray("\n");
    return p;
}

struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileKey&) const = default;
};

FileKey keyOf(const struct stat& st) {
    FileKey key;
    key.dev = st.st_dev;
    key.ino = st.st_ino;
    key.size = st.st_size;
    key.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return key;
}

struct CacheEntry {
    FileKey key;
    int64_t readNs = 0; // wall clock when the bytes were read
    std::shared_ptr<const Parsed> parsed;
    uint64_t lastUse = 0;
};

std::mutex cacheMutex;
std::map<QByteArray, CacheEntry> cache;
uint64_t useClock = 0;

// File times come from a coarse clock; a change this close to a read may not show.
constexpr int64_t kRacyNs = 1000000000;

int64_t nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The whole file in pieces, read up to its end as it is now (a shared file may have
// grown since it was looked at); false when it cannot be read or outgrows a profile.
// Profiles are read through a descriptor of their own rather than the ByteReader: a
// writer reads the very file it holds locked, and readers share this code with it.
bool readProfileBytes(int fd, QByteArray& out) {
    out.clear();
    struct stat st {};
    try {
        // Room for what the file holds now and one piece more, so that it is not copied
        // as it grows; never more than a profile may have.
        if (::fstat(fd, &st) == 0 && st.st_size > 0)
            out.reserve(qsizetype(std::min<off_t>(st.st_size, kMaxProfileSize)) + qsizetype(kReadPiece));
    } catch (...) {
        return false;
    }
    uint64_t offset = 0;
    for (;;) {
        const qsizetype have = out.size();
        if (have > kMaxProfileSize) return false;
        try {
            out.resize(have + qsizetype(kReadPiece));
        } catch (...) {
            return false;
        }
        const ssize_t got = ::pread(fd, out.data() + have, kReadPiece, off_t(offset));
        out.resize(have + std::max<ssize_t>(got, 0));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        offset += uint64_t(got);
    }
    return out.size() <= kMaxProfileSize;
}

enum class Load { Ok, Missing, Unreadable };

// The parsed file, from the cache when size, times and inode are as they were.
Load load(const QByteArray& hostPath, std::shared_ptr<const Parsed>& out) {
    // O_NONBLOCK so that a FIFO at the path cannot hang the open; it is refused below.
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileSize) {
        ::close(fd);
        return Load::Unreadable;
    }
    const FileKey key = keyOf(st);
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache.find(hostPath);
        // A file changed within the same clock tick as our read may keep size and
        // times; only an entry read well after the file's last change is trusted.
        if (it != cache.end() && it->second.key == key && key.mtimeNs < it->second.readNs - kRacyNs &&
            key.ctimeNs < it->second.readNs - kRacyNs) {
            it->second.lastUse = ++useClock;
            out = it->second.parsed;
            ::close(fd);
            return Load::Ok;
        }
    }
    const int64_t readNs = nowNs();
    QByteArray bytes;
    const bool read = readProfileBytes(fd, bytes);
    ::close(fd);
    if (!read) return Load::Unreadable;
    std::shared_ptr<const Parsed> parsed = parse(std::move(bytes));
    // Bytes that differ from what fstat saw are used once and not kept under its key.
    if (parsed->bytes.size() <= kMaxCachedSize && parsed->bytes.size() == st.st_size) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        if (cache.size() >= kMaxCachedFiles && cache.find(hostPath) == cache.end()) {
            auto oldest = cache.begin();
            for (auto it = cache.begin(); it != cache.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            cache.erase(oldest);
        }
        cache[hostPath] = CacheEntry{key, readNs, parsed, ++useClock};
    }
    out = parsed;
    return Load::Ok;
}

void forget(const QByteArray& hostPath) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.erase(hostPath);
}

QString cleanName(const QString& name) {
    QString s = name;
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

// Holds SIGXFSZ for this thread while a write may pass the file-size limit, so that the
// write fails with EFBIG and is cleaned up instead of ending the program; a signal
// raised meanwhile is taken back before the old mask returns.
class FileSizeSignalHold {
  public:
    FileSizeSignalHold() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHold() {
        sigset_t pending;
        if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&set_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    FileSizeSignalHold(const FileSizeSignalHold&) = delete;
    FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;

  private:
    sigset_t set_{}, old_{};
    bool pendingBefore_ = false;
};

bool writeAllAt(int fd, const char* data, size_t n, uint64_t offset) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, off_t(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        data += w;
        n -= size_t(w);
        offset += uint64_t(w);
    }
    return true;
}

// The profile held locked against the other writers from its read to its replacement.
// The lock lives on the file itself; a writer that waited for it while another renamed a
// new file into place finds another inode at the path and locks that one instead.
class LockedProfile {
  public:
    ~LockedProfile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool lock(const QByteArray& path) {
        path_ = path;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            created_ = false;
            fd_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) {
                // A missing file is made empty first, so that there is something to lock;
                // a failed write takes it away again.
                fd_ = ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
                struct stat link {};
                // A symlink that names nothing: the write fails rather than replace the link.
                if (fd_ < 0 && errno == EEXIST && ::lstat(path.constData(), &link) == 0 &&
                    S_ISLNK(link.st_mode))
                    return false;
                if (fd_ < 0 && errno == EEXIST) continue;
                created_ = fd_ >= 0;
            }
            if (fd_ < 0) return false;
            if (::fstat(fd_, &st_) != 0 || !S_ISREG(st_.st_mode)) return false;
            int rc;
            while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
            }
            struct stat now {};
            if (rc == 0 && ::fstat(fd_, &st_) == 0 && ::stat(path.constData(), &now) == 0 &&
                now.st_dev == st_.st_dev && now.st_ino == st_.st_ino)
                return true;
            ::close(fd_);
            fd_ = -1;
            if (rc != 0) return false;
        }
        return false;
    }
    // A write to a read-only file fails, as on Windows: read-only is the owner's missing
    // write bit or the read-only bit of user.DOSATTRIB, and a file this user may not
    // write counts as read-only too, though the folder would let a rename replace it.
    bool readOnly() const {
        if (created_) return false;
        if ((st_.st_mode & S_IWUSR) == 0) return true;
        char buf[256];
        const ssize_t n = ::fgetxattr(fd_, "user.DOSATTRIB", buf, sizeof buf);
        if (n > 0) {
            // "0x21" as Samba and Wine write it; Samba adds a NUL and binary data.
            QByteArray text(buf, qsizetype(n));
            const qsizetype nul = text.indexOf('\0');
            if (nul >= 0) text.truncate(nul);
            text = text.trimmed();
            bool ok = false;
            const unsigned v =
                text.startsWith("0x") || text.startsWith("0X") ? text.mid(2).toUInt(&ok, 16) : 0;
            if (ok && (v & 0x01) != 0) return true;
        }
        return ::faccessat(AT_FDCWD, path_.constData(), W_OK, AT_EACCESS) != 0;
    }
    // After a failed write a file this writer made empty is taken away again, while the
    // lock still keeps the other writers off it.
    void dropIfCreated() const {
        struct stat now {};
        if (created_ && ::stat(path_.constData(), &now) == 0 && now.st_dev == st_.st_dev &&
            now.st_ino == st_.st_ino && now.st_size == 0)
            ::unlink(path_.constData());
    }
    int fd() const { return fd_; }
    const struct stat& status() const { return st_; }

  private:
    QByteArray path_;
    int fd_ = -1;
    bool created_ = false;
    struct stat st_ {};
};

// Every extended attribute of the old file onto the new one (user.DOSATTRIB, access
// lists, labels); false when one cannot be carried over.
bool copyExtendedAttributes(int from, int to) {
    ssize_t n = ::flistxattr(from, nullptr, 0);
    if (n < 0) return errno == ENOTSUP || errno == EOPNOTSUPP;
    if (n == 0) return true;
    if (n > kMaxXattrSize) return false;
    std::vector<char> names(size_t(n) + 1, '\0');
    n = ::flistxattr(from, names.data(), size_t(n));
    if (n < 0) return false;
    std::vector<char> value(static_cast<size_t>(kMaxXattrSize));
    for (ssize_t at = 0; at < n;) {
        const char* name = names.data() + at;
        const size_t len = ::strnlen(name, size_t(n - at));
        at += ssize_t(len) + 1;
        if (len == 0) continue;
        const ssize_t size = ::fgetxattr(from, name, value.data(), value.size());
        if (size < 0 || ::fsetxattr(to, name, value.data(), size_t(size), 0) != 0) return false;
    }
    return true;
}

enum class Store { Done, Failed, InPlace };

// Writes the bytes to a new file beside the target, with the old file's owner, mode and
// extended attributes, and renames it over the target, so that a reader sees either the
// old file or the new one and a failure leaves the old one. InPlace when the folder
// takes no new file or the new one cannot carry everything the old one had.
Store replaceFile(const QByteArray& target, const LockedProfile& old, const QByteArray& bytes) {
    // The target is an absolute host path: the folder is all before its last "/".
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? target.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const QByteArray base = target.mid(slash + 1);
    const struct stat& st = old.status();

    static std::atomic<unsigned> counter{0};
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dir + "/." + base + ".tmp" + QByteArray::number(qint64(::getpid())) + "-" +
              QByteArray::number(counter.fetch_add(1));
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) return Store::InPlace;
        if (fd < 0 && errno != EEXIST) return Store::Failed;
    }
    if (fd < 0) return Store::Failed;

    auto giveUp = [&](Store result) {
        ::close(fd);
        ::unlink(tmp.constData());
        return result;
    };
    // Only root may give a file away: another user's file that this user may write is
    // rewritten in place, so that it keeps its owner and group.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) return giveUp(Store::InPlace);
    if (!copyExtendedAttributes(old.fd(), fd)) return giveUp(Store::InPlace);
    if (::fchmod(fd, st.st_mode & 07777) != 0) return giveUp(Store::Failed);
    {
        FileSizeSignalHold hold;
        if (!writeAllAt(fd, bytes.constData(), size_t(bytes.size()), 0)) return giveUp(Store::Failed);
    }
    if (::fsync(fd) != 0) return giveUp(Store::Failed);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(tmp.constData(), target.constData()) != 0) {
        // A sticky folder lets no one but the owner replace the file.
        const Store result =
            closed == 0 && (errno == EACCES || errno == EPERM) ? Store::InPlace : Store::Failed;
        ::unlink(tmp.constData());
        return result;
    }
    // The rename itself lasts only once the folder is on disk.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Store::Done;
}

// Rewrites the file where it is, where a replacement could not keep what the old file
// had. The part past the old end goes first, so that a full disk or the file-size limit
// stops the write before any old byte has changed; the changed middle then overwrites
// blocks the file already has, and a failure puts the old bytes back as far as it can.
bool rewriteInPlace(const QByteArray& target, const LockedProfile& old, const QByteArray& before,
                    const QByteArray& after) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != old.status().st_dev || st.st_ino != old.status().st_ino) {
        ::close(fd);
        return false;
    }
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < common && before[same] == after[same])
        ++same;

    FileSizeSignalHold hold;
    auto restore = [&](qsizetype from) {
        const bool rewritten =
            writeAllAt(fd, before.constData() + from, size_t(before.size() - from), uint64_t(from));
        const bool cut = ::ftruncate(fd, off_t(before.size())) == 0;
        if (rewritten && cut && ::fdatasync(fd) != 0) {
            // Nothing more to try; the caller reports the failed write.
        }
        ::close(fd);
        return false;
    };
    if (after.size() > before.size() &&
        !writeAllAt(fd, after.constData() + before.size(), size_t(after.size() - before.size()),
                    uint64_t(before.size())))
        return restore(before.size()); // only the new tail to cut off again
    bool ok = writeAllAt(fd, after.constData() + same, size_t(common - same), uint64_t(same));
    if (ok && after.size() < before.size()) ok = ::ftruncate(fd, off_t(after.size())) == 0;
    ok = ok && ::fdatasync(fd) == 0;
    if (!ok) return restore(same);
    return ::close(fd) == 0;
}

} // namespace

QString profileHostPath(const QString& file) {
    if (file.isEmpty()) return QString();
    QString path = file;
    if (path.startsWith(u'/')) return path;
    if (path.startsWith(u'\\'))
        path = "C:" + path;
    else if (!isDosPath(path)) {
        QString windows;
        if (GetWindowsDirectory(windows, 260) <= 0) return QString();
        path = windows + (windows.endsWith(u'\\') ? "" : "\\") + path;
    }
    const std::optional<QString> host = hostPathOf(path);
    return host ? *host : QString();
}

std::vector<std::optional<QString>> readProfileValues(const QString& section, const QStringList& keys,
                                                      const QString& file, int size) {
    std::vector<std::optional<QString>> values(size_t(keys.size()));
    const QString host = profileHostPath(file);
    if (host.isEmpty()) return values;
    std::shared_ptr<const Parsed> p;
    if (load(hostBytes(host), p) != Load::Ok) return values;
    // No name asks for nothing: a "[]" or "=x" line in the file is not found by it.
    const QString sectionName = cleanName(section);
    if (sectionName.isEmpty()) return values;
    const Line header = findSection(*p, sectionName);
    if (header.start < 0) return values;
    const qsizetype room = qMax(0, size - 1);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString keyName = cleanName(keys[i]);
        if (keyName.isEmpty()) continue;
        const Line line = findKey(*p, header, keyName);
        if (line.start < 0) continue;
        // Only what the buffer takes is turned into text.
        values[size_t(i)] =
            ansiToUnicode(p->bytes.constData() + line.valueFrom, qMin(line.valueTo - line.valueFrom, room));
    }
    return values;
}

std::optional<QString> readProfileValue(const QString& section, const QString& key, const QString& file,
                                        int size) {
    return readProfileValues(section, QStringList{key}, file, size).front();
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                            QString& out, int size, const QString& file) {
    if (size <= 0) {
        out.clear();
        return 0;
    }
    const std::optional<QString> value = readProfileValue(section, key, file, size);
    out = value ? *value : defaultValue;
    if (out.size() > size - 1) out.truncate(size - 1);
    return int(out.size());
}

int GetProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& out,
                     int size) {
    QString windows;
    if (GetWindowsDirectory(windows, 260) <= 0)
        windows.clear(); // no Windows directory: the read falls to its default
    const QString winIni =
        windows.isEmpty() ? QString() : windows + (windows.endsWith(u'\\') ? "" : "\\") + "WIN.INI";
    return GetPrivateProfileString(section, key, defaultValue, out, size, winIni);
}

namespace {

// The file with the one change made, or a null array when the value is there already.
QByteArray changed(const Parsed& p, const QString& sectionName, const QString& keyName, const QByteArray& v) {
    const QByteArray& b = p.bytes;
    const QByteArray& eol = p.lineEnd;
    const Line header = findSection(p, sectionName);
    if (header.start >= 0) {
        Line last;
        const Line line = findKey(p, header, keyName, &last);
        if (line.start >= 0) {
            if (b.mid(line.equals + 1, line.end - line.equals - 1) == v)
                return QByteArray(); // already there; leave the file and its time alone
            // Only the value changes: the key's own spelling and indentation stay.
            return b.left(line.equals + 1) + v + b.mid(line.end);
        }
        // After the section's last line that holds anything, so blank lines that part
        // it from the next section stay where they are.
        const QByteArray added = unicodeToAnsi(keyName) + "=" + v + eol;
        // The file ends without a line end, or with a lone CR: the last line gets a
        // whole one before the new key.
        if (last.next == b.size() && !b.endsWith('\n')) return b.left(last.end) + eol + added;
        return b.left(last.next) + added + b.mid(last.next);
    }
    QByteArray result = b;
    if (result.size() > p.bodyStart && result.endsWith('\r'))
        result.chop(1); // a lone CR becomes a whole line end
    if (result.size() > p.bodyStart && !result.endsWith('\n')) result += eol;
    result += "[" + unicodeToAnsi(sectionName) + "]" + eol + unicodeToAnsi(keyName) + "=" + v + eol;
    return result;
}

} // namespace

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file) {
    const QString sectionName = cleanName(section);
    const QString keyName = cleanName(key);
    if (sectionName.isEmpty() || keyName.isEmpty() || hasLineBreak(sectionName) || hasLineBreak(keyName) ||
        hasLineBreak(value) || sectionName.contains(u']') || keyName.contains(u'=') ||
        keyName.startsWith(u';') || keyName.startsWith(u'['))
        return false;
    const QString host = profileHostPath(file);
    if (host.isEmpty()) return false;
    QByteArray target = hostBytes(host);
    // Write through a symlink to the file it names, not over the link.
    struct stat link {};
    if (::lstat(target.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(target.constData(), nullptr)) {
            target = real;
            ::free(real);
        }
    }

    LockedProfile locked;
    if (!locked.lock(target) || locked.readOnly()) return false;
    // Read from the locked file itself, never from a kept copy: another process may
    // have written it a moment ago.
    QByteArray bytes;
    if (!readProfileBytes(locked.fd(), bytes)) { // never replace a file that could not be read whole
        locked.dropIfCreated();
        return false;
    }
    const std::shared_ptr<const Parsed> p = parse(std::move(bytes));

    // Written as given (" 2.31" keeps its blank in the file); reads trim it.
    const QByteArray result = changed(*p, sectionName, keyName, unicodeToAnsi(value));
    if (result.isNull()) return true;
    forget(target);
    Store stored = replaceFile(target, locked, result);
    if (stored == Store::InPlace)
        stored = rewriteInPlace(target, locked, p->bytes, result) ? Store::Done : Store::Failed;
    if (stored != Store::Done) locked.dropIfCreated();
    forget(target);
    return stored == Store::Done;
}

void clearProfileCache() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.clear();
}
