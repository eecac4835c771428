// The search for other copies: drive choice, the walk, rows and report, and the runner
// that walks on a worker thread.
#include "details/CopiesSearch.h"

#include "common/NumberFormat.h"
#include "inspect/VersionText.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/FolderWalk.h"
#include "platform/HostNames.h"
#include "platform/Kernel.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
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

// What the search looks for, shared by the visits of one walk.
struct Target {
    QString fileName;
    QByteArray bytes; // the name's bytes, where it is ASCII
    bool ascii = false;
    bool german = false;

    bool matches(const char* name, size_t n) const {
        if (ascii && isAscii(name, n))
            return qsizetype(n) == bytes.size() && qstrnicmp(name, bytes.constData(), n) == 0;
        return decodeHostName(name, qsizetype(n)).compare(fileName, Qt::CaseInsensitive) == 0;
    }
};

// One folder's read for the search: the entries named as the file that are regular files
// (links, pipes, sockets and devices are no copies), then their rows.
class CopiesVisit : public FolderVisit {
  public:
    CopiesVisit(const Target& target, const QByteArray& path, const QString& dos)
        : target_(target), path_(path), dos_(dos) {}

    void entry(int, const char* name, size_t length, unsigned char type) override {
        if (type == DT_REG && target_.matches(name, length)) hits_.emplace_back(name, qsizetype(length));
    }
    void finish(int folderFd, const struct stat& folder) override {
        std::sort(hits_.begin(), hits_.end());
        for (const QByteArray& hit : hits_)
            reportHit(folderFd, folder, hit);
    }

    std::vector<CopyRow> rows;

  private:
    // A copy is a regular file: looked at and opened through its folder's descriptor,
    // never through a link, so that the row's facts, its version and the identity a
    // deletion checks are all of the entry the folder holds.
    void reportHit(int dirFd, const struct stat& folder, const QByteArray& name) {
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
        row.directory = dos_;
        row.hostBytes = path_;
        if (!row.hostBytes.endsWith('/')) row.hostBytes += '/';
        row.hostBytes += name;
        row.hostPath = decodeHostPath(row.hostBytes);
        row.identity = FileIdentity::of(st);
        row.identity.folderDevice = uint64_t(folder.st_dev);
        row.identity.folderInode = uint64_t(folder.st_ino);
        row.attributes = attributeLettersFor(fileAttributesOfEntry(fd, st, name));
        row.sizeBytes = uint64_t(st.st_size);
        row.size = formatGrouped(row.sizeBytes, false);
        // The date and time are made by the walk's own thread (in the delivery): the
        // conversion to local time reads the time zone, which is no work for many threads
        // at once.
        row.modified = QDateTime::fromSecsSinceEpoch(int64_t(st.st_mtime), Qt::UTC);
        {
            // The version is read from the descriptor opened here; a file that could not
            // be opened has none to give.
            const FileReuseScope reuse;
            const bool opened = fd >= 0;
            if (opened)
                reuseOpenedFile(row.hostPath,
                                ByteReader(std::shared_ptr<const FileSource>(FileSource::adopt(fd, st))));
            row.version = fileVersionText(opened ? row.hostPath : QString(), target_.german);
            if (opened) row.origin = moduleOriginOf(row.hostPath);
        }
        rows.push_back(std::move(row));
    }

    const Target& target_;
    std::vector<QByteArray> hits_;
    QByteArray path_;
    QString dos_;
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
    const ErrorModeScope errorMode(SEM_FAILCRITICALERRORS);
    const RegionalSettingsScope regional; // the caller's scope when it opened one
    CopiesOutcome outcome;
    Target target;
    target.fileName = fileName;
    target.german = german;
    const QByteArray utf8 = fileName.toUtf8();
    target.ascii = isAscii(utf8.constData(), size_t(utf8.size()));
    if (target.ascii) target.bytes = utf8;
    FolderWalkOptions options;
    options.threads = threads;
    options.lowerCaseNames = true;
    options.makeVisit = [&target](const QByteArray& path, const QString& dos) {
        return std::make_unique<CopiesVisit>(target, path, dos);
    };
    options.deliver = [&cb](const WalkedFolder& folder) {
        if (cb.directory) cb.directory(folder.dos, folder.examined);
        if (!folder.visit) return;
        for (CopyRow& row : static_cast<CopiesVisit*>(folder.visit)->rows) {
            row.modified = row.modified.toLocalTime();
            row.dateTime =
                shortDateText(row.modified.date()) + QStringLiteral("  ") + longTimeText(row.modified.time());
            if (cb.copy) cb.copy(row);
        }
    };
    FolderWalk walk(std::move(options), stop);
    for (const int n : drivesOf(entry)) {
        if (walk.stopped()) break;
        const QChar letter('A' + n);
        const QString root = QString(letter) + QStringLiteral(":\\");
        if (cb.volume) cb.volume(volumeLabelText(root));
        const std::optional<DriveMapping> m = driveMapping(letter);
        if (!m) continue;
        if (!m->present) {
            if (outcome.driveNotReady < 0) outcome.driveNotReady = n;
            continue;
        }
        if (!fileName.isEmpty()) walk.walkRoot(m->target, root);
    }
    outcome.stopped = walk.stopped();
    outcome.searched = walk.examined();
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
