// The search for other copies: drive choice, the walk, rows and report, and the runner
// that walks on a worker thread.
#include "details/CopiesSearch.h"

#include "common/NumberFormat.h"
#include "inspect/VersionText.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/Kernel.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <queue>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace {

QString textOf(bool german, const char* de, const char* en) {
    return QString::fromUtf8(german ? de : en);
}

bool driveMatchesGroup(unsigned type, int code) {
    switch (code) {
    case 1:
        return true;
    case 2:
        return type == DRIVE_REMOTE;
    case 3:
        return type == DRIVE_REMOVABLE || type == DRIVE_FIXED;
    case 4:
        return type == DRIVE_REMOVABLE;
    case 5:
        return type == DRIVE_FIXED;
    default:
        return false;
    }
}

// The drive numbers in the drive choice: from the first letter that has a drive up to the
// first letter after it that has none, so no drive after a gap in the letters is seen.
// Letters before the first drive are no gap: a Wine prefix rarely maps A: and B:, and
// starting at A: would leave its C: out of every entry.
std::vector<std::pair<int, unsigned>> enumeratedDrives() {
    std::vector<std::pair<int, unsigned>> out;
    int n = 0;
    while (n < 26 && GetDriveType(n) == DRIVE_UNKNOWN_TYPE)
        ++n;
    for (; n < 26; ++n) {
        const unsigned type = GetDriveType(n);
        if (type == DRIVE_UNKNOWN_TYPE) break;
        out.emplace_back(n, type);
    }
    return out;
}

// The drive numbers an entry searches, in order.
std::vector<int> drivesOf(const DriveChoiceEntry& entry) {
    std::vector<int> out;
    if (entry.code == 0) {
        if (entry.text.isEmpty()) return out;
        const QChar letter = entry.text[0].toUpper();
        if (letter < 'A' || letter > 'Z') return out;
        const int n = letter.unicode() - 'A';
        if (GetDriveType(n) != DRIVE_UNKNOWN_TYPE) out.push_back(n);
        return out;
    }
    for (const auto& [n, type] : enumeratedDrives())
        if (driveMatchesGroup(type, entry.code)) out.push_back(n);
    return out;
}

bool isAscii(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// The threads of a walk when the caller names none: reading folders gains little beyond
// a few cores, and every thread adds to the kernel's contention on the descriptor table.
int defaultWalkThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores, 1u, 16u));
}

// Pseudo file systems a walk from "/" must not enter.
bool isExcludedHostDirectory(const QByteArray& path) {
    return path == "/proc" || path == "/sys" || path == "/dev" || path == "/run";
}

QByteArray joinBytes(const QByteArray& dir, const char* name) {
    QByteArray out = dir;
    if (!out.endsWith('/')) out += '/';
    out += name;
    return out;
}

class ErrorModeGuard {
  public:
    ErrorModeGuard() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~ErrorModeGuard() { SetErrorMode(saved_); }
    ErrorModeGuard(const ErrorModeGuard&) = delete;
    ErrorModeGuard& operator=(const ErrorModeGuard&) = delete;

  private:
    unsigned saved_;
};

struct Subdirectory {
    QByteArray name;
    QString decoded;
};

struct DirectoryRead {
    std::vector<Subdirectory> subdirectories;
    std::vector<QByteArray> hits; // entries named as the file that may be regular files, by bytes
};

// An open folder, kept while subfolders of it are still to be opened through it.
class FolderHandle {
  public:
    FolderHandle(DIR* dir, std::atomic<int>& open) : dir_(dir), open_(open) { ++open_; }
    ~FolderHandle() {
        ::closedir(dir_);
        --open_;
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return ::dirfd(dir_); }

  private:
    DIR* dir_;
    std::atomic<int>& open_;
};

// Set for a folder the walk leaves out after its subfolders were handed out: they and
// everything below them are not read further.
struct CancelMark {
    std::atomic<bool> set{false};
    std::shared_ptr<CancelMark> up; // the parent folder's
    bool any() const {
        for (const CancelMark* m = this; m; m = m->up.get())
            if (m->set.load(std::memory_order_relaxed)) return true;
        return false;
    }
};

// One folder of the walk: what the read of its parent gave, then the read of the folder
// itself (by a worker or by the walk's own thread), then its subfolders in walk order.
struct FolderNode {
    QByteArray name, path;
    QString dos;
    std::vector<uint32_t> order;          // its place in the walk: the positions from the root down
    std::shared_ptr<FolderHandle> parent; // released once the folder is opened
    std::shared_ptr<CancelMark> cancel;
    enum class State { Waiting, Reading, Read } state = State::Waiting; // under the walk's lock

    // The read.
    bool stopped = false;    // the stop came first; opened tells whether before the folder was opened
    bool opened = false;     // examined: a folder that cannot be opened is still counted
    bool skipped = false;    // not examined: cannot be looked at, or walked before this root
    bool identified = false; // opened and looked at: device and inode hold
    uint64_t device = 0, inode = 0;
    std::vector<CopyRow> rows;
    std::vector<std::shared_ptr<FolderNode>> subfolders;
    std::atomic<int>* readAhead = nullptr; // counts the folder from its read to its end

    FolderNode() = default;
    FolderNode(const FolderNode&) = delete;
    FolderNode& operator=(const FolderNode&) = delete;
    ~FolderNode() {
        if (readAhead) --*readAhead;
    }
};
using Node = std::shared_ptr<FolderNode>;

struct LaterInWalk {
    bool operator()(const Node& a, const Node& b) const { return a->order > b->order; }
};

struct FolderId {
    uint64_t device, inode;
    bool operator==(const FolderId& o) const { return device == o.device && inode == o.inode; }
};
struct FolderIdHash {
    size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(id.inode * 31 + id.device); }
};

// The walk of one search. Folders are read ahead, in walk order, on a pool of worker
// threads; the calling thread hands them to the callbacks in the order of a depth-first
// walk in name order, and decides there, in that order, which folder is the first visit
// of its device and inode. So the rows, their order and the counts are those of a walk on
// one thread; only the reading is shared.
class Walker {
  public:
    Walker(const QString& fileName, bool german, const CopiesCallbacks& cb, const std::atomic<bool>& stop,
           int threads)
        : fileName_(fileName), german_(german), cb_(cb), stop_(stop), threads_(std::max(1, threads)),
          regional_(regionalSettings()) {
        const QByteArray utf8 = fileName.toUtf8();
        targetAscii_ = isAscii(utf8.constData(), size_t(utf8.size()));
        if (targetAscii_) targetBytes_ = utf8;
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            openCap_ = std::max(16, std::min(openCap_, int(limit.rlim_cur / 4)));
    }

    uint64_t searched() const { return searched_; }
    bool stopped() const { return stopped_ || stop_.load(std::memory_order_relaxed); }

    // The root's subdirectories at every depth; the root itself is never examined. Below
    // the root every folder is opened through its parent's descriptor without following
    // a link, so that a folder swapped for a link while the walk runs leads nowhere.
    void walkRoot(const QString& hostRoot, const QString& dosRoot) {
        const QString canonical = canonicalHostPath(hostRoot);
        if (canonical.isEmpty()) return;
        const QByteArray rootBytes = encodeHostPath(canonical);
        const int fd = ::open(rootBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !firstVisit({uint64_t(st.st_dev), uint64_t(st.st_ino)})) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        FolderNode root;
        root.path = rootBytes;
        root.dos = dosRoot.toLower();
        root.cancel = std::make_shared<CancelMark>();
        DirectoryRead read;
        if (!readDirectory(dir, false, read)) {
            ::closedir(dir);
            stopped_ = true;
            return;
        }
        handOut(root, dir, read.subdirectories);
        sync_ = std::make_unique<Sync>();
        if (threads_ > 1)
            for (const Node& n : root.subfolders)
                sync_->waiting.push(n);
        {
            // The workers end and are joined however the delivery ends (a callback that
            // throws included).
            struct Pool {
                Walker& walker;
                std::vector<std::thread> threads;
                ~Pool() {
                    {
                        const std::lock_guard<std::mutex> lock(walker.sync_->mutex);
                        walker.sync_->done = true;
                    }
                    walker.sync_->workReady.notify_all();
                    for (std::thread& t : threads)
                        t.join();
                    walker.sync_.reset();
                }
            } pool{*this, {}};
            if (!root.subfolders.empty())
                for (int i = 1; i < threads_; ++i)
                    pool.threads.emplace_back([this] { work(); });
            deliverSubfolders(root);
        }
        // This root's folders become the earlier roots' for the next: the workers read
        // that set, and only while no root is being delivered into it.
        earlier_.insert(current_.begin(), current_.end());
        current_.clear();
    }

  private:
    bool firstVisit(const FolderId& id) {
        if (earlier_.count(id)) return false;
        return current_.insert(id).second;
    }

    bool nameMatches(const char* name, size_t n) const {
        if (targetAscii_ && isAscii(name, n))
            return qsizetype(n) == targetBytes_.size() && qstrnicmp(name, targetBytes_.constData(), n) == 0;
        return decodeHostName(name, qsizetype(n)).compare(fileName_, Qt::CaseInsensitive) == 0;
    }

    // One read of a directory gives its subdirectories (no symlinked ones) and the entries
    // named as the file that can be regular files (links, pipes, sockets and devices are
    // no copies); stat only where the entry type is unknown. False when the stop came
    // while reading.
    bool readDirectory(DIR* dir, bool testName, DirectoryRead& out) const {
        unsigned sinceCheck = 0;
        while (const dirent* e = ::readdir(dir)) {
            if (++sinceCheck == 256) {
                sinceCheck = 0;
                if (stop_.load(std::memory_order_relaxed)) return false;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            const size_t n = std::strlen(name);
            if (type == DT_DIR) {
                out.subdirectories.push_back(
                    {QByteArray(name, qsizetype(n)), decodeHostName(name, qsizetype(n))});
            } else if (type == DT_REG && testName && nameMatches(name, n)) {
                out.hits.emplace_back(name, qsizetype(n));
            }
        }
        return true;
    }

    // The subfolders of a folder just read, in name order, each to be opened through the
    // folder; the folder stays open until the last of them is.
    void handOut(FolderNode& folder, DIR* dir, std::vector<Subdirectory>& subs) {
        std::sort(subs.begin(), subs.end(), [](const Subdirectory& a, const Subdirectory& b) {
            const int c = a.decoded.compare(b.decoded, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.name < b.name;
        });
        std::shared_ptr<FolderHandle> handle;
        for (Subdirectory& sub : subs) {
            QByteArray path = joinBytes(folder.path, sub.name.constData());
            if (isExcludedHostDirectory(path)) continue;
            if (!handle) handle = std::make_shared<FolderHandle>(dir, openFolders_);
            auto node = std::make_shared<FolderNode>();
            node->name = std::move(sub.name);
            node->path = std::move(path);
            node->dos = folder.dos + sub.decoded.toLower() + '\\';
            node->order.reserve(folder.order.size() + 1);
            node->order = folder.order;
            node->order.push_back(uint32_t(folder.subfolders.size()));
            node->parent = handle;
            node->cancel = std::make_shared<CancelMark>();
            node->cancel->up = folder.cancel;
            folder.subfolders.push_back(std::move(node));
        }
        if (!handle) ::closedir(dir);
    }

    // Opens and reads one folder: its identity, its copies as rows and its subfolders.
    // Runs on any thread of the walk; touches nothing but the node and what it hands out.
    void read(FolderNode& n) {
        const std::shared_ptr<FolderHandle> parent = std::move(n.parent);
        if (stop_.load(std::memory_order_relaxed)) {
            n.stopped = true;
            return;
        }
        if (n.cancel->any()) return;
        const int fd = ::openat(parent->fd(), n.name.constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            n.opened = true; // unreadable: examined, nothing found
            return;
        }
        struct stat folder;
        if (::fstat(fd, &folder) != 0 || earlier_.count({uint64_t(folder.st_dev), uint64_t(folder.st_ino)})) {
            ::close(fd);
            n.skipped = true;
            return;
        }
        n.opened = true;
        n.identified = true;
        n.device = uint64_t(folder.st_dev);
        n.inode = uint64_t(folder.st_ino);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        DirectoryRead found;
        if (!readDirectory(dir, true, found)) {
            ::closedir(dir);
            n.stopped = true;
            return;
        }
        std::sort(found.hits.begin(), found.hits.end());
        for (const QByteArray& hit : found.hits)
            reportHit(::dirfd(dir), folder, n.path, n.dos, hit, n.rows);
        handOut(n, dir, found.subdirectories);
    }

    // A worker: reads the waiting folder that comes first in the walk, again and again.
    // Past the cap of open folders, or of folders read and not yet handed out, only one
    // worker reads, so that a wide tree does not hold a descriptor for each folder the walk
    // has yet to enter, nor a huge one its whole listing.
    void work() {
        const ErrorModeGuard errorMode;
        const RegionalSettingsScope regional(regional_);
        std::unique_lock<std::mutex> lock(sync_->mutex);
        for (;;) {
            const auto mayRead = [this] {
                return sync_->done || stop_.load(std::memory_order_relaxed) ||
                       (!sync_->waiting.empty() &&
                        ((openFolders_.load() < openCap_ && readAhead_.load() < readAheadCap) ||
                         sync_->reading == 0));
            };
            while (!mayRead()) {
                // Past a cap: the walk's thread wakes the workers as it hands folders out
                // (and the last worker reading looks again when it is done).
                if (!sync_->waiting.empty()) capped_.store(true, std::memory_order_relaxed);
                ++sync_->idle;
                sync_->workReady.wait(lock);
                --sync_->idle;
            }
            if (sync_->done || stop_.load(std::memory_order_relaxed)) return;
            const Node n = sync_->waiting.top();
            sync_->waiting.pop();
            if (n->state != FolderNode::State::Waiting) continue; // the walk's own thread took it
            n->state = FolderNode::State::Reading;
            ++sync_->reading;
            lock.unlock();
            read(*n);
            lock.lock();
            --sync_->reading;
            finishRead(*n);
        }
    }

    // Under the lock: the folder is read; its subfolders wait for the workers.
    void finishRead(FolderNode& n) {
        n.state = FolderNode::State::Read;
        n.readAhead = &readAhead_;
        ++readAhead_;
        if (threads_ > 1) {
            for (const Node& sub : n.subfolders)
                sync_->waiting.push(sub);
            // Wake as many idle workers as there are new folders, not all of them.
            for (size_t i = 0, wake = std::min(n.subfolders.size(), size_t(sync_->idle)); i < wake; ++i)
                sync_->workReady.notify_one();
        }
        if (sync_->awaited == &n) sync_->readDone.notify_one();
    }

    // The folder's read, made here when no worker has begun it.
    void obtain(FolderNode& n) {
        std::unique_lock<std::mutex> lock(sync_->mutex);
        if (n.state == FolderNode::State::Waiting) {
            n.state = FolderNode::State::Reading;
            lock.unlock();
            read(n);
            lock.lock();
            finishRead(n);
            return;
        }
        // A worker reads it: meanwhile this thread reads the folders that come next.
        while (n.state != FolderNode::State::Read) {
            if (sync_->waiting.empty() || stop_.load(std::memory_order_relaxed)) {
                sync_->awaited = &n;
                sync_->readDone.wait(lock, [&n] { return n.state == FolderNode::State::Read; });
                sync_->awaited = nullptr;
                break;
            }
            const Node next = sync_->waiting.top();
            sync_->waiting.pop();
            if (next->state != FolderNode::State::Waiting) continue;
            next->state = FolderNode::State::Reading;
            lock.unlock();
            read(*next);
            lock.lock();
            finishRead(*next);
        }
    }

    // The callbacks for the folder's subfolders and everything below them, in walk order.
    void deliverSubfolders(FolderNode& folder) {
        for (Node& sub : folder.subfolders) {
            if (stop_.load(std::memory_order_relaxed)) {
                stopped_ = true;
                return;
            }
            deliver(*sub);
            sub.reset(); // delivered: its rows and names are no longer needed
            if (capped_.load(std::memory_order_relaxed)) {
                const std::lock_guard<std::mutex> lock(sync_->mutex);
                capped_.store(false, std::memory_order_relaxed);
                sync_->workReady.notify_all();
            }
            if (stopped_) return;
        }
    }

    void deliver(FolderNode& n) {
        obtain(n);
        if (n.stopped && !n.opened) {
            stopped_ = true;
            return;
        }
        if (n.skipped || (n.identified && !firstVisit({n.device, n.inode}))) {
            // Walked already: it and what the workers began below it are left out.
            n.cancel->set.store(true, std::memory_order_relaxed);
            return;
        }
        ++searched_;
        if (cb_.directory) cb_.directory(n.dos, searched_);
        if (n.stopped) {
            stopped_ = true;
            return;
        }
        for (CopyRow& row : n.rows) {
            row.modified = row.modified.toLocalTime();
            row.dateTime =
                shortDateText(row.modified.date()) + QStringLiteral("  ") + longTimeText(row.modified.time());
            if (cb_.copy) cb_.copy(row);
        }
        deliverSubfolders(n);
    }

    // A copy is a regular file: looked at and opened through its folder's descriptor,
    // never through a link, so that the row's facts, its version and the identity a
    // deletion checks are all of the entry the folder holds.
    void reportHit(int dirFd, const struct stat& folder, const QByteArray& dir, const QString& dos,
                   const QByteArray& name, std::vector<CopyRow>& rows) const {
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
        const int fd =
            ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat opened;
            if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev ||
                opened.st_ino != st.st_ino) {
                // Another entry took the name between the two looks: it is not this copy.
                ::close(fd);
                return;
            }
            st = opened;
        }
        CopyRow row;
        row.directory = dos;
        row.hostBytes = joinBytes(dir, name.constData());
        row.hostPath = decodeHostPath(row.hostBytes);
        row.identity = FileIdentity::of(st);
        row.identity.folderDevice = uint64_t(folder.st_dev);
        row.identity.folderInode = uint64_t(folder.st_ino);
        row.attributes = attributeLettersFor(fileAttributesOfEntry(fd, st, name));
        row.sizeBytes = uint64_t(st.st_size);
        row.size = formatGrouped(row.sizeBytes, false);
        // The date and time are made by the walk's own thread (dated()): the conversion to
        // local time reads the time zone, which is no work for many threads at once.
        row.modified = QDateTime::fromSecsSinceEpoch(int64_t(st.st_mtime), Qt::UTC);
        {
            // The version is read from the descriptor opened here; a file that could not
            // be opened has none to give.
            const FileReuseScope reuse;
            const bool opened = fd >= 0;
            if (opened)
                reuseOpenedFile(row.hostPath,
                                ByteReader(std::shared_ptr<const FileSource>(FileSource::adopt(fd, st))));
            row.version = fileVersionText(opened ? row.hostPath : QString(), german_);
            if (opened) row.origin = moduleOriginOf(row.hostPath);
        }
        rows.push_back(std::move(row));
    }

    QString fileName_;
    QByteArray targetBytes_;
    bool targetAscii_ = false;
    bool german_;
    const CopiesCallbacks& cb_;
    const std::atomic<bool>& stop_;
    const int threads_;
    const RegionalSettings regional_; // the caller's, for the workers
    // Folders of earlier roots (read by the workers, changed only between roots) and of
    // this root (the calling thread's alone).
    std::unordered_set<FolderId, FolderIdHash> earlier_, current_;
    uint64_t searched_ = 0;
    bool stopped_ = false;

    // What the threads of one root's walk share, made anew for each root.
    struct Sync {
        std::mutex mutex;
        std::condition_variable workReady, readDone;
        std::priority_queue<Node, std::vector<Node>, LaterInWalk> waiting; // under mutex
        std::atomic<bool> done{false};                                     // set under mutex
        int reading = 0;                                                   // workers reading, under mutex
        int idle = 0;                                                      // workers waiting, under mutex
        const FolderNode* awaited = nullptr;                               // under mutex
    };
    std::unique_ptr<Sync> sync_;
    std::atomic<int> openFolders_{0};
    int openCap_ = 256;
    std::atomic<int> readAhead_{0};
    std::atomic<bool> capped_{false}; // a worker waits for the counts to fall
    static constexpr int readAheadCap = 50000;
};

} // namespace

std::vector<DriveChoiceEntry> driveChoiceEntries(bool german) {
    // Drives come and go while the program runs (a link added to the prefix, a medium
    // mounted): the choice offers the drives of the moment, and the search that follows
    // walks them.
    rereadDriveTable();
    std::vector<DriveChoiceEntry> out;
    for (const auto& [n, type] : enumeratedDrives())
        out.push_back({QString(QChar('A' + n)) + QStringLiteral(":\\+"), 0});
    out.push_back({textOf(german, "Alle Laufwerke", "All Drives"), 1});
    out.push_back({textOf(german, "Nur Netzlaufwerke", "Net Drives Only"), 2});
    out.push_back({textOf(german, "Alle lokalen Laufwerke", "All Local Drives"), 3});
    out.push_back({textOf(german, "Nur lokale Diskettenlaufwerke", "Local Disk Drives Only"), 4});
    out.push_back({textOf(german, "Nur lokale Festplatten", "Local Hard Drives Only"), 5});
    return out;
}

QString volumeLabelText(const QString& driveRoot) {
    QString s;
    if (!driveRoot.isEmpty()) s = volumeLabel(driveRoot[0]);
    // The 8.3 form puts a dot after the eighth character; the label itself has none.
    if (s.size() > 8 && s[8] == '.') s = s.left(8) + s.mid(9);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = '?';
    return '[' + s + ']';
}

QString attributeLetters(const QString& path) {
    return attributeLettersFor(GetFileAttributes(path));
}

QString attributeLettersFor(unsigned a) {
    if (a == INVALID_FILE_ATTRIBUTES) return QString();
    QString out;
    if (a & FILE_ATTRIBUTE_READONLY) out += 'r';
    if (a & FILE_ATTRIBUTE_HIDDEN) out += 'h';
    if (a & FILE_ATTRIBUTE_SYSTEM) out += 's';
    if (a & FILE_ATTRIBUTE_ARCHIVE) out += 'a';
    return out;
}

QString copiesHeaderRow(bool german) {
    return german ? QString::fromUtf8("|Verzeichnis|\t|Attr.|\t|Größe|\t|Datum/Zeit|\t|Version|")
                  : QStringLiteral("|Directory|\t|Attr.|\t|Size|\t|Date/Time|\t|Version|");
}

QString noFileFoundRow(bool german) {
    return textOf(german, "keine Datei gefunden.", "no file found.");
}

QString copyListReport(const QString& fileName, const QStringList& rows, bool german) {
    QString out = german ? QStringLiteral("Verzeichnisse, in denen die Datei ") + fileName +
                               QStringLiteral(" gefunden wurde:")
                         : QStringLiteral("Directories holding the file ") + fileName + ':';
    out += QStringLiteral("\r\n\r\n");
    for (const QString& row : rows)
        out += row + QStringLiteral("\r\n");
    return out;
}

QString CopyRow::text() const {
    return directory + '\t' + attributes + '\t' + size + '\t' + dateTime + '\t' + version;
}

CopiesOutcome searchCopies(const QString& fileName, const DriveChoiceEntry& entry, bool german,
                           const CopiesCallbacks& cb, const std::atomic<bool>& stop, int threads) {
    const ErrorModeGuard errorMode;
    const RegionalSettingsScope regional; // the caller's scope when it opened one
    CopiesOutcome outcome;
    if (threads <= 0) threads = defaultWalkThreads();
    Walker walker(fileName, german, cb, stop, threads);
    for (const int n : drivesOf(entry)) {
        if (walker.stopped()) break;
        const QChar letter('A' + n);
        const QString root = QString(letter) + QStringLiteral(":\\");
        if (cb.volume) cb.volume(volumeLabelText(root));
        const std::optional<DriveMapping> m = driveMapping(letter);
        if (!m) continue;
        if (!m->present) {
            if (outcome.driveNotReady < 0) outcome.driveNotReady = n;
            continue;
        }
        if (!fileName.isEmpty()) walker.walkRoot(m->target, root);
    }
    outcome.stopped = walker.stopped();
    outcome.searched = walker.searched();
    return outcome;
}

// The runner.

CopiesSearchRunner::CopiesSearchRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<CopyRow>();
    qRegisterMetaType<CopiesOutcome>();
}

CopiesSearchRunner::~CopiesSearchRunner() {
    if (stop_) stop_->store(true);
    if (worker_.joinable()) worker_.join();
}

void CopiesSearchRunner::start(const QString& fileName, const DriveChoiceEntry& entry, bool german) {
    if (running_) return;
    if (worker_.joinable()) worker_.join(); // a finished walk whose signals were delivered
    running_ = true;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const RegionalSettings regional = regionalSettings(); // read here, on the interface thread
    worker_ = std::thread([this, stop = stop_, fileName, entry, german, regional] {
        const RegionalSettingsScope scope(regional);
        using Clock = std::chrono::steady_clock;
        Clock::time_point lastDirectory{};
        QString pendingDirectory;
        quint64 pendingCount = 0;
        bool pending = false;
        const auto post = [this](auto f) {
            QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
        };
        const auto flushDirectory = [&] {
            if (!pending) return;
            pending = false;
            post([this, d = pendingDirectory, c = pendingCount] { Q_EMIT directoryEntered(d, c); });
        };
        CopiesCallbacks cb;
        cb.volume = [&](const QString& text) { post([this, text] { Q_EMIT volumeChanged(text); }); };
        cb.directory = [&](const QString& dir, uint64_t count) {
            pendingDirectory = dir;
            pendingCount = count;
            pending = true;
            const Clock::time_point now = Clock::now();
            if (now - lastDirectory >= std::chrono::milliseconds(40)) {
                lastDirectory = now;
                flushDirectory();
            }
        };
        cb.copy = [&](const CopyRow& row) {
            flushDirectory();
            post([this, row] { Q_EMIT copyFound(row); });
        };
        const CopiesOutcome outcome = searchCopies(fileName, entry, german, cb, *stop);
        flushDirectory();
        post([this, outcome] { deliverFinished(outcome); });
    });
}

void CopiesSearchRunner::deliverFinished(const CopiesOutcome& outcome) {
    running_ = false;
    Q_EMIT finished(outcome);
}

void CopiesSearchRunner::requestStop() {
    if (stop_) stop_->store(true);
}

bool CopiesSearchRunner::isRunning() const {
    return running_;
}

void CopiesSearchRunner::wait() {
    if (worker_.joinable()) worker_.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
