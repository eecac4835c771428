// Files through DOS paths: attributes kept in user.DOSATTRIB and the owner's write bit,
// wildcard listings, temporary files, and the shared opener with its reuse scope.
#include "platform/Files.h"

#include "platform/Drives.h"
#include "platform/HostNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr unsigned kXattrBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

QString resolve(const QString& path) {
    if (path.isEmpty()) return QString();
    return hostPathOf(path).value_or(QString());
}

// The host path of an existing entry and its stat(); empty when nothing is there.
QString resolveExisting(const QString& path, struct stat& st) {
    if (path.isEmpty()) return QString();
    bool found = false;
    const std::optional<QString> host = resolveHostPath(path, &st, &found);
    return host && found ? *host : QString();
}

// "0x22" as Samba and Wine write it; Samba adds a NUL and binary data after the text.
std::optional<unsigned> parseDosAttrib(const char* buf, ssize_t n) {
    if (n <= 0) return std::nullopt;
    QByteArray text(buf, qsizetype(n));
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    text = text.trimmed();
    if (!text.startsWith("0x") && !text.startsWith("0X")) return std::nullopt;
    bool ok = false;
    const unsigned v = text.mid(2).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<unsigned> readDosAttrib(const QByteArray& hostName) {
    char buf[256];
    return parseDosAttrib(buf, ::getxattr(hostName.constData(), kDosAttrib, buf, sizeof buf));
}

unsigned attributesFrom(const struct stat& st, const std::optional<unsigned>& stored, bool dotName) {
    unsigned attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (stored) {
        attributes |= *stored & kXattrBits;
    } else {
        if (dotName) attributes |= FILE_ATTRIBUTE_HIDDEN;
        if (S_ISREG(st.st_mode)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    return attributes;
}

struct ReuseSlot {
    int depth = 0;
    QString path;
    QString hostPath;
    ByteReader reader;
};

ReuseSlot& reuseSlot() {
    thread_local ReuseSlot slot;
    return slot;
}

// Greedy match with one remembered star: on a mismatch the last star takes one more
// character, so the work stays proportional to name length times pattern length.
bool globMatch(const QString& name, const QString& pattern) {
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Names compared without regard to case, as QString::compare does, with ASCII names (most
// of them) compared without the full case folding: for two ASCII texts it gives the same.
int compareWithoutCase(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t p = x[i].unicode(), q = y[i].unicode();
        if (p >= 0x80 || q >= 0x80) return QString::compare(a, b, Qt::CaseInsensitive);
        if (p >= 'A' && p <= 'Z') p += 0x20;
        if (q >= 'A' && q <= 'Z') q += 0x20;
        if (p != q) return p < q ? -1 : 1;
    }
    for (qsizetype i = n; i < a.size(); ++i)
        if (x[i].unicode() >= 0x80) return QString::compare(a, b, Qt::CaseInsensitive);
    for (qsizetype i = n; i < b.size(); ++i)
        if (y[i].unicode() >= 0x80) return QString::compare(a, b, Qt::CaseInsensitive);
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool lessByName(const QString& a, const QString& b) {
    const int c = compareWithoutCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

unsigned GetFileAttributes(const QString& path) {
    struct stat st {};
    const QString host = resolveExisting(path, st);
    if (host.isEmpty()) return INVALID_FILE_ATTRIBUTES;
    return attributesFrom(st, readDosAttrib(encodeHostPath(host)), host.section('/', -1).startsWith('.'));
}

unsigned fileAttributesOfEntry(int fd, const struct stat& st, const QByteArray& name) {
    std::optional<unsigned> stored;
    if (fd >= 0) {
        char buf[256];
        stored = parseDosAttrib(buf, ::fgetxattr(fd, kDosAttrib, buf, sizeof buf));
    }
    return attributesFrom(st, stored, name.startsWith('.'));
}

bool SetFileAttributes(const QString& path, unsigned attributes) {
    const QString host = resolve(path);
    if (host.isEmpty()) return false;
    const QByteArray name = encodeHostPath(host);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return false;
    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    // User attributes need write permission, so a read-only file is opened up for the
    // write and gets its final mode afterwards.
    if ((mode & S_IWUSR) == 0 && ::chmod(name.constData(), mode | S_IWUSR) != 0) return false;
    const QByteArray text = "0x" + QByteArray::number(attributes & kXattrBits, 16);
    bool stored = true;
    if (::setxattr(name.constData(), kDosAttrib, text.constData(), size_t(text.size()), 0) != 0) {
        // File systems without user attributes keep only the write bit.
        stored = errno == ENOTSUP || errno == EOPNOTSUPP;
    }
    const bool moded = ::chmod(name.constData(), stored ? wanted : mode) == 0;
    return stored && moded;
}

FileStat statPath(const QString& path) {
    FileStat out;
    struct stat st {};
    if (resolveExisting(path, st).isEmpty()) return out;
    // A trailing backslash names a folder: "C:\WIN.INI\" is no file.
    if ((path.endsWith('\\') || path.endsWith('/')) && !S_ISDIR(st.st_mode)) return out;
    out.exists = true;
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    out.modifiedSecs = int64_t(st.st_mtim.tv_sec);
    return out;
}

ByteReader openFileReader(const QString& path) {
    ReuseSlot& slot = reuseSlot();
    if (slot.depth > 0 && slot.reader.valid() && path == slot.path) return slot.reader;
    struct stat st {};
    const QString host = resolveExisting(path, st);
    // Only regular files are opened at all; the opener checks again on its descriptor.
    if (host.isEmpty() || !S_ISREG(st.st_mode)) return ByteReader();
    if (slot.depth > 0 && slot.reader.valid() && host == slot.hostPath) return slot.reader;
    ByteReader reader = ByteReader::openFile(host);
    if (slot.depth > 0 && reader.valid()) {
        slot.path = path;
        slot.hostPath = host;
        slot.reader = reader;
    }
    return reader;
}

ByteReader openListedFileReader(const QString& hostPath) {
    ReuseSlot& slot = reuseSlot();
    if (slot.depth > 0 && slot.reader.valid() && hostPath == slot.path) return slot.reader;
    // The directory read said "regular file", so the look before the open is left out;
    // the descriptor is still checked, and a link put in its place meanwhile makes the
    // open fail (O_NOFOLLOW) and go the careful way.
    ByteReader reader = ByteReader::openFile(hostPath, true);
    if (!reader.valid()) return openFileReader(hostPath);
    reuseOpenedFile(hostPath, reader);
    return reader;
}

ByteReader openListedFileReader(const QString& hostPath, const QByteArray& hostBytes, bool regular) {
    return openListedFileReader(hostPath, hostBytes, regular, nullptr, QByteArray());
}

ByteReader openListedFileReader(const QString& hostPath, const QByteArray& hostBytes, bool regular,
                                const OpenFolder* folder, const QByteArray& nameBytes) {
    ByteReader reader;
    if (regular && folder && folder->fd() >= 0)
        reader = ByteReader::openFileAt(folder->fd(), nameBytes, true);
    if (!reader.valid()) {
        const QByteArray bytes = hostBytes.isEmpty() ? encodeHostPath(hostPath) : hostBytes;
        reader = ByteReader::openFileBytes(bytes, regular);
        // A link put in the place of a regular file meanwhile: opened as any link is.
        if (!reader.valid() && regular) reader = ByteReader::openFileBytes(bytes, false);
    }
    reuseOpenedFile(hostPath, reader);
    return reader;
}

void reuseOpenedFile(const QString& path, const ByteReader& reader) {
    ReuseSlot& slot = reuseSlot();
    if (slot.depth <= 0 || !reader.valid()) return;
    slot.path = path;
    slot.hostPath = path;
    slot.reader = reader;
}

FileReuseScope::FileReuseScope() {
    ++reuseSlot().depth;
}

FileReuseScope::~FileReuseScope() {
    ReuseSlot& slot = reuseSlot();
    if (--slot.depth > 0) return;
    slot.depth = 0;
    slot.path.clear();
    slot.hostPath.clear();
    slot.reader = ByteReader();
}

bool matchesDosPattern(const QString& name, const QString& pattern) {
    if (pattern == "*" || pattern == "*.*") return true;
    const QString n = name.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    if (globMatch(n, p)) return true;
    // As in DOS, "README.*" also names README, which has no extension at all.
    if (p.endsWith(".*") && !n.contains('.')) return globMatch(n, p.left(p.size() - 2));
    return false;
}

QStringList splitPatterns(const QString& patterns) {
    QStringList out;
    for (const QString& part : patterns.split(';')) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) out.append(p);
    }
    return out;
}

namespace {

// Gives the caller of a folder's read its turn every few hundred entries (about a
// millisecond of work), when it asked for one.
class PauseEvery {
  public:
    static constexpr size_t entries = 256;
    explicit PauseEvery(const std::function<void()>& pause) : pause_(pause) {}
    void step() {
        if (pause_ && ++sincePause_ >= entries) {
            sincePause_ = 0;
            pause_();
        }
    }

  private:
    const std::function<void()>& pause_;
    size_t sincePause_ = 0;
};

} // namespace

MatchingFilesReader::MatchingFilesReader(const QString& patterns) : wanted_(splitPatterns(patterns)) {}

void MatchingFilesReader::add(int folderFd, const char* raw, size_t length, unsigned char type) {
    if (type == DT_DIR || wanted_.isEmpty()) return;
    const QString name = decodeHostName(raw, qsizetype(length));
    if (std::none_of(wanted_.begin(), wanted_.end(),
                     [&](const QString& p) { return matchesDosPattern(name, p); }))
        return;
    FileIdentity identity;
    if (type != DT_REG) {
        // The entry itself is what a deletion checks; links are followed for the rest:
        // a link to a file counts, a dangling one or a link to a folder does not.
        struct stat st {};
        if (::fstatat(folderFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
        identity = FileIdentity::of(st);
        if (S_ISLNK(st.st_mode) && (::fstatat(folderFd, raw, &st, 0) != 0 || S_ISDIR(st.st_mode))) return;
    }
    out_.names.append(name);
    out_.regular.push_back(type == DT_REG);
    // An ASCII name is its own bytes; only other names keep them.
    if (isAsciiText(QByteArrayView(raw, qsizetype(length))))
        out_.bytes.emplace_back();
    else
        out_.bytes.emplace_back(raw, qsizetype(length));
    out_.identities.push_back(identity);
}

MatchingFiles MatchingFilesReader::sorted(uint64_t folderDevice, uint64_t folderInode,
                                          const std::function<void()>& pause) {
    MatchingFiles& out = out_;
    PauseEvery pauses(pause);
    for (FileIdentity& identity : out.identities) {
        identity.folderDevice = folderDevice;
        identity.folderInode = folderInode;
    }
    std::vector<size_t> order(size_t(out.names.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // An ASCII name (most of them) is sorted by its small letters, kept once per name
    // instead of being folded anew at every comparison; the others by the full compare.
    std::vector<std::string> folded(order.size());
    std::vector<bool> ascii(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        pauses.step();
        const QString& name = out.names[qsizetype(i)];
        ascii[i] = isAsciiText(name);
        if (!ascii[i]) continue;
        folded[i].resize(size_t(name.size()));
        for (qsizetype k = 0; k < name.size(); ++k) {
            const char c = char(name[k].unicode());
            folded[i][size_t(k)] = c >= 'A' && c <= 'Z' ? char(c + 0x20) : c;
        }
    }
    // A comparison is quicker than reading an entry: the caller's turn comes every few
    // thousand of them.
    size_t compared = 0;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pause && ++compared % (PauseEvery::entries * 16) == 0) pause();
        const QString& x = out.names[qsizetype(a)];
        const QString& y = out.names[qsizetype(b)];
        if (ascii[a] && ascii[b]) {
            const int c = folded[a].compare(folded[b]);
            if (c != 0) return c < 0;
        }
        // Two names that decode to one text keep the order of their bytes.
        return x == y ? out.bytes[a] < out.bytes[b] : lessByName(x, y);
    });
    MatchingFiles sorted;
    sorted.unreadable = out.unreadable;
    sorted.folder = std::move(out.folder);
    sorted.names.reserve(out.names.size());
    sorted.regular.reserve(order.size());
    sorted.bytes.reserve(order.size());
    sorted.identities.reserve(order.size());
    for (size_t i : order) {
        pauses.step();
        sorted.names.append(out.names[qsizetype(i)]);
        sorted.regular.push_back(out.regular[i]);
        sorted.bytes.push_back(std::move(out.bytes[i]));
        sorted.identities.push_back(out.identities[i]);
    }
    return sorted;
}

MatchingFiles readMatchingFiles(const QString& directory, const QString& patterns,
                                const std::function<void()>& pause) {
    MatchingFilesReader reader(patterns);
    const QString host = resolve(directory);
    if (!reader.wantsAny() || host.isEmpty()) return MatchingFiles();
    DIR* d = ::opendir(encodeHostPath(host).constData());
    if (!d) {
        // A folder that is gone is simply empty; one that is there but refuses to be
        // read is told as such.
        MatchingFiles out;
        out.unreadable = errno != ENOENT && errno != ENOTDIR;
        return out;
    }
    const int dirFd = ::dirfd(d);
    struct stat folderSt {};
    const bool folderKnown = ::fstat(dirFd, &folderSt) == 0;
    PauseEvery pauses(pause);
    for (;;) {
        pauses.step();
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) reader.setUnreadable();
            break;
        }
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
        reader.add(dirFd, raw, std::strlen(raw), e->d_type);
    }
    // Kept open for the opens of its entries.
    const int kept = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    ::closedir(d);
    MatchingFiles out = reader.sorted(folderKnown ? uint64_t(folderSt.st_dev) : 0,
                                      folderKnown ? uint64_t(folderSt.st_ino) : 0, pause);
    if (kept >= 0) out.folder = std::make_shared<const OpenFolder>(kept);
    return out;
}

std::optional<QStringList> listSubdirectories(const QString& directory) {
    struct stat st {};
    const QString host = resolveExisting(directory, st);
    if (host.isEmpty() || !S_ISDIR(st.st_mode)) return std::nullopt;
    const QByteArray hostBytes = encodeHostPath(host);
    // A folder that can be listed but not entered would show names that lead nowhere.
    if (::access(hostBytes.constData(), R_OK | X_OK) != 0) return std::nullopt;
    DIR* d = ::opendir(hostBytes.constData());
    if (!d) return std::nullopt;
    const int dirFd = ::dirfd(d);
    QStringList out;
    while (const dirent* e = ::readdir(d)) {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
        if (e->d_type != DT_DIR) {
            // Pipes, sockets, files and dangling links are no folders; links to folders are.
            if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
            struct stat target {};
            if (::fstatat(dirFd, raw, &target, 0) != 0 || !S_ISDIR(target.st_mode)) continue;
        }
        out.append(decodeHostName(raw, qsizetype(std::strlen(raw))));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), lessByName);
    return out;
}

QStringList listMatchingFiles(const QString& directory, const QString& patterns) {
    return readMatchingFiles(directory, patterns).names;
}

namespace {

QString temporaryFolder() {
    QString dir = decodeHostPath(qgetenv("TMPDIR"));
    if (dir.isEmpty()) dir = QStringLiteral("/tmp");
    if (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    return dir;
}

constexpr const char privatePrefix[] = "quillmar-tmp-";

// Removes a private folder of an earlier run in the temporary folder (descriptor parent)
// when it is this user's and no run holds its lock; what it holds are files only.
void removeAbandonedFolder(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    struct stat st {};
    if (::fstat(folder, &st) != 0 || st.st_uid != ::geteuid() || ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        ::close(folder);
        return;
    }
    const int listing = ::dup(folder);
    if (DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(folder, entry->d_name, 0);
        }
        ::closedir(entries);
    } else if (listing >= 0) {
        ::close(listing);
    }
    // Removed while the lock is held, so a run that makes its folder meanwhile sees it gone.
    ::unlinkat(parent, name, AT_REMOVEDIR);
    ::close(folder);
}

void removeAbandonedFolders(const QString& dir, const QByteArray& own) {
    const int parent = ::open(encodeHostPath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    const int listing = ::dup(parent);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0) ::close(listing);
        ::close(parent);
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strncmp(entry->d_name, privatePrefix, sizeof(privatePrefix) - 1) == 0 &&
            own != entry->d_name)
            names.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const QByteArray& name : names)
        removeAbandonedFolder(parent, name.constData());
    ::close(parent);
}

struct PrivateFolder {
    std::mutex lock;
    QString path;
    int descriptor = -1; // holds the folder's lock while the run lasts

    // At the end of the run the folder goes when nothing is left in it.
    ~PrivateFolder() {
        if (descriptor < 0) return;
        ::rmdir(encodeHostPath(path).constData());
        ::close(descriptor);
    }
};

PrivateFolder& privateFolder() {
    static PrivateFolder folder;
    return folder;
}

// The folder is still there, under its name, and this run's.
bool stillThere(const PrivateFolder& folder) {
    if (folder.descriptor < 0) return false;
    struct stat held {
    }, named{};
    return ::fstat(folder.descriptor, &held) == 0 && held.st_nlink > 0 &&
           ::lstat(encodeHostPath(folder.path).constData(), &named) == 0 && S_ISDIR(named.st_mode) &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

} // namespace

QString privateTemporaryFolder() {
    PrivateFolder& folder = privateFolder();
    const std::lock_guard<std::mutex> guard(folder.lock);
    const QString dir = temporaryFolder();
    if (stillThere(folder) && folder.path.left(folder.path.lastIndexOf(u'/')) == dir) return folder.path;
    if (folder.descriptor >= 0) ::close(folder.descriptor);
    folder.descriptor = -1;
    folder.path.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        QByteArray name = encodeHostPath(dir) + '/' + privatePrefix + "XXXXXX";
        if (!::mkdtemp(name.data())) return QString();
        const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat st {};
        // Another run that cleared abandoned folders at this very moment may have taken
        // this one before the lock was held: then it is gone, and another is made.
        if (::flock(descriptor, LOCK_EX) != 0 || ::fstat(descriptor, &st) != 0 || st.st_nlink == 0) {
            ::close(descriptor);
            continue;
        }
        folder.descriptor = descriptor;
        folder.path = decodeHostPath(name);
        removeAbandonedFolders(dir, name.mid(name.lastIndexOf('/') + 1));
        return folder.path;
    }
    return QString();
}

QString GetTempFileName(const QString& prefix, unsigned unique, const QString& folder) {
    QString dir = folder.isEmpty() ? temporaryFolder() : folder;
    if (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    auto nameFor = [&](unsigned number) {
        return dir + '/' + prefix + QString::number(number, 16).toUpper().rightJustified(4, '0') + ".TMP";
    };
    if (unique != 0) return nameFor(unique & 0xFFFF);
    // Start from a number that differs between processes, then take the first free one.
    unsigned start = (unsigned(::getpid()) * 2654435761u) >> 16;
    for (unsigned i = 0; i < 0x10000; ++i) {
        const unsigned number = ((start + i) & 0xFFFF) == 0 ? 1 : ((start + i) & 0xFFFF);
        const QString path = nameFor(number);
        const int fd =
            ::open(encodeHostPath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return QString();
    }
    return QString();
}
