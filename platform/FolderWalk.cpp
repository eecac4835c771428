// The parallel folder walk: folders read ahead in walk order on a pool of threads and
// handed out on the calling thread in the order of a walk on one thread.
#include "platform/FolderWalk.h"

#include "platform/HostNames.h"
#include "platform/Kernel.h"
#include "platform/Regional.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <queue>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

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

struct Subdirectory {
    QByteArray name;
    QString decoded;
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
    int error = 0;           // why the folder could not be opened or read to its end
    uint64_t device = 0, inode = 0;
    std::unique_ptr<FolderVisit> visit;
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

} // namespace

// Folders are read ahead, in walk order, on a pool of worker threads; the calling thread
// hands them out in the order of a depth-first walk in name order, and decides there, in
// that order, which folder is the first visit of its device and inode. So the deliveries,
// their order and the counts are those of a walk on one thread; only the reading is shared.
class FolderWalk::Walker {
  public:
    Walker(FolderWalkOptions options, const std::atomic<bool>& stop)
        : options_(std::move(options)), stop_(stop),
          threads_(options_.threads > 0 ? options_.threads : defaultWalkThreads()),
          readAheadCap_(std::max(1, options_.readAheadCap)), regional_(regionalSettings()) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            openCap_ = std::max(16, std::min(openCap_, int(limit.rlim_cur / 4)));
    }

    uint64_t examined() const { return examined_; }
    bool stopped() const { return stopped_ || stop_.load(std::memory_order_relaxed); }

    // Below the root every folder is opened through its parent's descriptor without
    // following a link, so that a folder swapped for a link while the walk runs leads
    // nowhere.
    bool walkRoot(const QString& hostRoot, const QString& dosRoot) {
        const ErrorModeScope errorMode(SEM_FAILCRITICALERRORS);
        const QString canonical = canonicalHostPath(hostRoot);
        if (canonical.isEmpty()) return false;
        const QByteArray rootBytes = encodeHostPath(canonical);
        const int fd = ::open(rootBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !firstVisit({uint64_t(st.st_dev), uint64_t(st.st_ino)})) {
            ::close(fd);
            return false;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return false;
        }
        FolderNode root;
        root.path = rootBytes;
        root.dos = options_.lowerCaseNames ? dosRoot.toLower() : dosRoot;
        root.cancel = std::make_shared<CancelMark>();
        std::vector<Subdirectory> subs;
        if (options_.examineRoot && options_.makeVisit) root.visit = options_.makeVisit(root.path, root.dos);
        if (!readDirectory(dir, root, subs)) {
            ::closedir(dir);
            stopped_ = true;
            return true;
        }
        if (root.error != 0 && options_.examineRoot) {
            ::closedir(dir);
            return false;
        }
        if (root.visit) root.visit->finish(::dirfd(dir), st);
        if (options_.examineRoot) {
            ++examined_;
            if (options_.deliver)
                options_.deliver(WalkedFolder{root.path, root.dos, 0, root.visit.get(), examined_});
            root.visit.reset();
        }
        handOut(root, dir, subs);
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
        return true;
    }

  private:
    bool firstVisit(const FolderId& id) {
        if (earlier_.count(id)) return false;
        return current_.insert(id).second;
    }

    // One read of a directory: its subdirectories (no symlinked ones) for the walk, every
    // other entry for the folder's visit; stat only where the entry type is unknown. False
    // when the stop came while reading; a read that fails leaves its errno in the node.
    bool readDirectory(DIR* dir, FolderNode& n, std::vector<Subdirectory>& subs) const {
        unsigned sinceCheck = 0;
        const int fd = ::dirfd(dir);
        for (;;) {
            if (++sinceCheck == 256) {
                sinceCheck = 0;
                if (stop_.load(std::memory_order_relaxed)) return false;
            }
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                if (errno != 0) n.error = errno;
                return true;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode)    ? DT_DIR
                       : S_ISREG(st.st_mode)  ? DT_REG
                       : S_ISLNK(st.st_mode)  ? DT_LNK
                       : S_ISFIFO(st.st_mode) ? DT_FIFO
                       : S_ISSOCK(st.st_mode) ? DT_SOCK
                       : S_ISCHR(st.st_mode)  ? DT_CHR
                       : S_ISBLK(st.st_mode)  ? DT_BLK
                                              : DT_UNKNOWN;
            }
            const size_t length = std::strlen(name);
            if (type == DT_DIR)
                subs.push_back(
                    {QByteArray(name, qsizetype(length)), decodeHostName(name, qsizetype(length))});
            else if (n.visit)
                n.visit->entry(fd, name, length, type);
        }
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
            QByteArray path = joinHostBytes(folder.path, sub.name);
            if (isExcludedHostDirectory(path)) continue;
            if (!handle) handle = std::make_shared<FolderHandle>(dir, openFolders_);
            auto node = std::make_shared<FolderNode>();
            node->name = std::move(sub.name);
            node->path = std::move(path);
            node->dos = folder.dos + (options_.lowerCaseNames ? sub.decoded.toLower() : sub.decoded) + '\\';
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

    // Opens and reads one folder: its identity, its visit and its subfolders. Runs on any
    // thread of the walk; touches nothing but the node and what it hands out.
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
            n.error = errno;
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
            n.error = errno;
            ::close(fd);
            return;
        }
        if (options_.makeVisit) n.visit = options_.makeVisit(n.path, n.dos);
        std::vector<Subdirectory> subs;
        if (!readDirectory(dir, n, subs)) {
            ::closedir(dir);
            n.stopped = true;
            return;
        }
        if (n.visit) n.visit->finish(::dirfd(dir), folder);
        handOut(n, dir, subs);
    }

    // A worker: reads the waiting folder that comes first in the walk, again and again.
    // Past the cap of open folders, or of folders read and not yet handed out, only one
    // worker reads, so that a wide tree does not hold a descriptor for each folder the walk
    // has yet to enter, nor a huge one its whole listing.
    void work() {
        const ErrorModeScope errorMode(SEM_FAILCRITICALERRORS);
        const RegionalSettingsScope regional(regional_);
        std::unique_lock<std::mutex> lock(sync_->mutex);
        for (;;) {
            const auto mayRead = [this] {
                return sync_->done || stop_.load(std::memory_order_relaxed) ||
                       (!sync_->waiting.empty() &&
                        ((openFolders_.load() < openCap_ && readAhead_.load() < readAheadCap_) ||
                         (sync_->reading == 0 && !options_.strictReadAhead)));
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

    // The deliveries for the folder's subfolders and everything below them, in walk order.
    void deliverSubfolders(FolderNode& folder) {
        for (Node& sub : folder.subfolders) {
            if (stop_.load(std::memory_order_relaxed)) {
                stopped_ = true;
                return;
            }
            deliver(*sub);
            sub.reset(); // delivered: what its read kept is no longer needed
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
        ++examined_;
        if (n.stopped) {
            if (options_.deliver) options_.deliver(WalkedFolder{n.path, n.dos, n.error, nullptr, examined_});
            stopped_ = true;
            return;
        }
        if (options_.deliver)
            options_.deliver(WalkedFolder{n.path, n.dos, n.error, n.visit.get(), examined_});
        n.visit.reset();
        deliverSubfolders(n);
    }

    const FolderWalkOptions options_;
    const std::atomic<bool>& stop_;
    const int threads_;
    const int readAheadCap_;
    const RegionalSettings regional_; // the caller's, for the workers
    // Folders of earlier roots (read by the workers, changed only between roots) and of
    // this root (the calling thread's alone).
    std::unordered_set<FolderId, FolderIdHash> earlier_, current_;
    uint64_t examined_ = 0;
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
};

FolderWalk::FolderWalk(FolderWalkOptions options, const std::atomic<bool>& stop)
    : walker_(std::make_unique<Walker>(std::move(options), stop)) {}

FolderWalk::~FolderWalk() = default;

bool FolderWalk::walkRoot(const QString& hostRoot, const QString& dosRoot) {
    return walker_->walkRoot(hostRoot, dosRoot);
}

uint64_t FolderWalk::examined() const {
    return walker_->examined();
}

bool FolderWalk::stopped() const {
    return walker_->stopped();
}
