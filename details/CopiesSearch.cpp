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
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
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

struct Subdirectory {
    QByteArray name;
    QString decoded;
};

struct DirectoryRead {
    std::vector<Subdirectory> subdirectories;
    std::vector<QByteArray> hits; // entries named as the file that may be regular files, by bytes
};

// Closes a directory stream when it goes.
struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir) ::closedir(dir);
    }
};

class Walker {
  public:
    Walker(const QString& fileName, bool german, const CopiesCallbacks& cb, const std::atomic<bool>& stop)
        : fileName_(fileName), german_(german), cb_(cb), stop_(stop) {
        const QByteArray utf8 = fileName.toUtf8();
        targetAscii_ = isAscii(utf8.constData(), size_t(utf8.size()));
        if (targetAscii_) targetBytes_ = utf8;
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
        if (!markVisited(fd, nullptr)) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const DirCloser closer{dir};
        DirectoryRead read;
        if (!readDirectory(dir, false, read)) return;
        walkChildren(::dirfd(dir), rootBytes, dosRoot.toLower(), read.subdirectories);
    }

  private:
    bool markVisited(int fd, struct stat* out) {
        struct stat st;
        if (::fstat(fd, &st) != 0) return false;
        if (out) *out = st;
        return visited_.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second;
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
    bool readDirectory(DIR* dir, bool testName, DirectoryRead& out) {
        unsigned sinceCheck = 0;
        while (const dirent* e = ::readdir(dir)) {
            if (++sinceCheck == 256) {
                sinceCheck = 0;
                if (stop_.load(std::memory_order_relaxed)) {
                    stopped_ = true;
                    return false;
                }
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

    void walkChildren(int parentFd, const QByteArray& parent, const QString& parentDos,
                      std::vector<Subdirectory>& subs) {
        std::sort(subs.begin(), subs.end(), [](const Subdirectory& a, const Subdirectory& b) {
            const int c = a.decoded.compare(b.decoded, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.name < b.name;
        });
        for (Subdirectory& sub : subs) {
            if (stop_.load(std::memory_order_relaxed)) {
                stopped_ = true;
                return;
            }
            const QByteArray path = joinBytes(parent, sub.name.constData());
            if (isExcludedHostDirectory(path)) continue;
            const int fd = ::openat(parentFd, sub.name.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            struct stat folder {};
            if (fd >= 0 && !markVisited(fd, &folder)) {
                ::close(fd);
                continue;
            }
            const QString dos = parentDos + sub.decoded.toLower() + '\\';
            ++searched_;
            if (cb_.directory) cb_.directory(dos, searched_);
            if (fd < 0) continue; // unreadable: examined, nothing found
            DIR* dir = ::fdopendir(fd);
            if (!dir) {
                ::close(fd);
                continue;
            }
            // The folder stays open while its subfolders are walked: they are opened
            // through it.
            const DirCloser closer{dir};
            DirectoryRead read;
            if (!readDirectory(dir, true, read)) return;
            std::sort(read.hits.begin(), read.hits.end());
            for (const QByteArray& hit : read.hits)
                reportHit(::dirfd(dir), folder, path, dos, hit);
            walkChildren(::dirfd(dir), path, dos, read.subdirectories);
            if (stopped_) return;
        }
    }

    // A copy is a regular file: looked at and opened through its folder's descriptor,
    // never through a link, so that the row's facts, its version and the identity a
    // deletion checks are all of the entry the folder holds.
    void reportHit(int dirFd, const struct stat& folder, const QByteArray& dir, const QString& dos,
                   const QByteArray& name) {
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
        row.modified = QDateTime::fromSecsSinceEpoch(int64_t(st.st_mtime));
        row.dateTime =
            shortDateText(row.modified.date()) + QStringLiteral("  ") + longTimeText(row.modified.time());
        {
            // The version is read from the descriptor opened here; a file that could not
            // be opened has none to give.
            const FileReuseScope reuse;
            const bool opened = fd >= 0;
            if (opened)
                reuseOpenedFile(row.hostPath,
                                ByteReader(std::shared_ptr<const FileSource>(FileSource::adopt(fd, st))));
            row.version = fileVersionText(opened ? row.hostPath : QString(), german_);
        }
        if (cb_.copy) cb_.copy(row);
    }

    QString fileName_;
    QByteArray targetBytes_;
    bool targetAscii_ = false;
    bool german_;
    const CopiesCallbacks& cb_;
    const std::atomic<bool>& stop_;
    std::set<std::pair<uint64_t, uint64_t>> visited_;
    uint64_t searched_ = 0;
    bool stopped_ = false;
};

class ErrorModeGuard {
  public:
    ErrorModeGuard() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~ErrorModeGuard() { SetErrorMode(saved_); }
    ErrorModeGuard(const ErrorModeGuard&) = delete;
    ErrorModeGuard& operator=(const ErrorModeGuard&) = delete;

  private:
    unsigned saved_;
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
                           const CopiesCallbacks& cb, const std::atomic<bool>& stop) {
    const ErrorModeGuard errorMode;
    const RegionalSettingsScope regional; // the caller's scope when it opened one
    CopiesOutcome outcome;
    Walker walker(fileName, german, cb, stop);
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
