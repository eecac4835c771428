// Drive letters on Linux: the prefix in use, its dosdevices/ links, DOS paths resolved
// case-insensitively through a cached name table per directory, drive types and labels.
#include "platform/Drives.h"

#include "platform/ByteReader.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PseudoFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DriveState {
    QString prefixOverride;
    std::optional<QString> prefix;
    // Letter and target per mapping; whether the target exists is asked anew each time,
    // so that a medium inserted while the program runs is seen at once.
    std::optional<std::vector<std::pair<QChar, QString>>> drives;
    QString mountInfoPath;
    QString sysBlockRoot;
    QString diskByLabelRoot;
};

DriveState& state() {
    static DriveState s;
    return s;
}

// The drive table, the name tables and the test hooks are shared by every thread that
// resolves paths (the copies search walks on a worker thread). Each public service holds
// this lock for its whole call; it is recursive because the services call one another.
std::recursive_mutex& driveMutex() {
    static std::recursive_mutex m;
    return m;
}
using DriveLock = std::lock_guard<std::recursive_mutex>;

// One directory's names, folded for case-insensitive lookups. A lookup trusts it while
// the directory keeps its identity, size and modification time; a table scanned within
// the file system's timestamp granularity of the last change is not trusted, since a
// name added right after the scan would not have moved the time.
struct NameTable {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtimeNs = 0;
    int64_t size = 0;
    int64_t scannedNs = 0;
    QHash<QString, QString> byFolded; // folded name -> first exact name in sorted order
    QHash<QString, QByteArray> exact; // name -> its bytes on disk
};

constexpr int kMaxCachedDirectories = 4096;

QHash<QString, NameTable>& nameTables() {
    static QHash<QString, NameTable> tables;
    return tables;
}

int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t mtimeNsOf(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool statHost(const QString& path, struct stat& st) {
    return ::stat(encodeHostPath(path).constData(), &st) == 0;
}
bool lstatHost(const QString& path, struct stat& st) {
    return ::lstat(encodeHostPath(path).constData(), &st) == 0;
}
bool statBytes(const QByteArray& path, struct stat& st) {
    return ::stat(path.constData(), &st) == 0;
}
bool lstatBytes(const QByteArray& path, struct stat& st) {
    return ::lstat(path.constData(), &st) == 0;
}
bool isHostDirectory(const QString& path) {
    struct stat st {};
    return statHost(path, st) && S_ISDIR(st.st_mode);
}

QString joinHost(const QString& dir, const QString& name) {
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

QString absoluteClean(const QString& path) {
    return absoluteHostPath(path);
}

enum class Lookup { NoFolder, Missing, Found };

// Looks name up in dir's name table: the exact name if it is there, else the first name
// in sorted order that matches without regard to case; foundBytes is the entry's name
// as the file system spells it. With build false a folder that has no table yet is not
// read: the caller asks the file system for the exact name first, which is cheaper
// where names are spelt right.
std::optional<Lookup> lookupName(const QString& dir, const QByteArray& dirBytes, const QString& name,
                                 bool build, QString& found, QByteArray& foundBytes) {
    QHash<QString, NameTable>& tables = nameTables();
    auto it = tables.find(dir);
    if (it == tables.end() && !build) return std::nullopt;
    struct stat st {};
    if (!statBytes(dirBytes, st) || !S_ISDIR(st.st_mode)) return Lookup::NoFolder;
    const int64_t mtime = mtimeNsOf(st);
    bool fresh = it != tables.end() && it->dev == st.st_dev && it->ino == st.st_ino && it->mtimeNs == mtime &&
                 it->size == int64_t(st.st_size);
    if (fresh) {
        // Whole-second time stamps (FAT, some network file systems) need a wider margin.
        const int64_t margin = st.st_mtim.tv_nsec == 0 ? 2000000000 : 50000000;
        if (mtime + margin > it->scannedNs) fresh = false;
    }
    if (!fresh) {
        NameTable table;
        table.dev = st.st_dev;
        table.ino = st.st_ino;
        table.mtimeNs = mtime;
        table.size = int64_t(st.st_size);
        table.scannedNs = nowNs();
        std::vector<std::pair<QString, QByteArray>> names;
        if (DIR* d = ::opendir(dirBytes.constData())) {
            while (dirent* e = ::readdir(d)) {
                const char* n = e->d_name;
                if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
                QByteArray bytes(n);
                names.emplace_back(decodeHostName(bytes), std::move(bytes));
            }
            ::closedir(d);
        }
        // Two spellings of one text (UTF-8 and 1252 bytes) keep the one that sorts first.
        std::sort(names.begin(), names.end());
        table.byFolded.reserve(qsizetype(names.size()));
        table.exact.reserve(qsizetype(names.size()));
        for (const auto& [n, bytes] : names) {
            if (!table.exact.contains(n)) table.exact.insert(n, bytes);
            const QString folded = n.toCaseFolded();
            if (!table.byFolded.contains(folded)) table.byFolded.insert(folded, n);
        }
        if (it == tables.end() && tables.size() >= kMaxCachedDirectories) tables.clear();
        it = tables.insert(dir, std::move(table));
    }
    if (const auto e = it->exact.constFind(name); e != it->exact.cend()) {
        found = name;
        foundBytes = *e;
        return Lookup::Found;
    }
    found = it->byFolded.value(name.toCaseFolded());
    if (found.isEmpty()) return Lookup::Missing;
    foundBytes = it->exact.value(found);
    return Lookup::Found;
}

QString defaultOwnPrefix() {
    QString data = decodeHostPath(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        QString home = decodeHostPath(qgetenv("HOME"));
        if (home.isEmpty()) home = QDir::homePath();
        data = home + "/.local/share";
    }
    return absoluteClean(data + "/quillmar");
}

// Lays out a new prefix only when it has no dosdevices/ yet, so that a drive the user
// removed on purpose is not brought back.
void createOwnPrefix(const QString& dir) {
    if (isHostDirectory(dir + "/dosdevices")) return;
    // Made through the host-name encoder, so that a home folder named in Latin-1 bytes
    // gets the prefix inside it rather than a UTF-8 twin beside it.
    const QByteArray root = encodeHostPath(dir);
    for (const QByteArray& sub : {QByteArray("/drive_c/WINDOWS/SYSTEM"), QByteArray("/dosdevices")})
        makeHostFolders(root + sub, 0755);
    ::symlink("../drive_c", (root + "/dosdevices/c:").constData());
    ::symlink("/", (root + "/dosdevices/z:").constData());
}

QString choosePrefix() {
    DriveState& s = state();
    if (!s.prefixOverride.isEmpty()) return absoluteClean(s.prefixOverride);
    for (const char* var : {"QUILLMAR_PREFIX", "WINEPREFIX"}) {
        const QString v = decodeHostPath(qgetenv(var));
        if (!v.isEmpty()) return absoluteClean(v);
    }
    QString home = decodeHostPath(qgetenv("HOME"));
    if (home.isEmpty()) home = QDir::homePath();
    if (!home.isEmpty() && isHostDirectory(home + "/.wine/dosdevices")) return absoluteClean(home + "/.wine");
    const QString own = defaultOwnPrefix();
    createOwnPrefix(own);
    return own;
}

using DriveTable = std::vector<std::pair<QChar, QString>>;

// The drives of a prefix's dosdevices/ folder: letter and absolute target per mapping.
DriveTable readDriveTable(const QString& devices) {
    DriveTable table;
    for (char c = 'a'; c <= 'z'; ++c) {
        for (const QChar letter : {QChar(c), QChar(c).toUpper()}) {
            const QString link = devices + '/' + letter + ':';
            struct stat st {};
            if (!lstatHost(link, st)) continue;
            QString target;
            if (S_ISLNK(st.st_mode)) {
                const std::optional<QString> t = readHostLink(link);
                if (!t || t->isEmpty()) continue;
                target = QDir::isAbsolutePath(*t) ? *t : devices + '/' + *t;
            } else if (S_ISDIR(st.st_mode)) {
                target = link;
            } else {
                continue;
            }
            table.emplace_back(QChar(c).toUpper(), absoluteClean(target));
            break;
        }
    }
    return table;
}

const DriveTable& driveTable() {
    DriveState& s = state();
    if (!s.drives) s.drives = readDriveTable(prefixDirectory() + "/dosdevices");
    return *s.drives;
}

// Resolution of a DOS path: the host path, the DOS components spelt as on disk, and
// what stat() says of the entry, so that the file services need no second call.
struct Resolved {
    QChar letter;
    QString host;
    QStringList components;
    bool found = false;
    struct stat st {};
};

std::optional<QString> mappedTarget(QChar letter, const DriveTable& table) {
    const QChar upper = letter.toUpper();
    for (const auto& [l, target] : table) {
        if (l == upper) return target;
    }
    return std::nullopt;
}

std::optional<Resolved> resolveDos(const QString& path, const DriveTable& table) {
    if (!isDosPath(path)) return std::nullopt;
    const std::optional<QString> target = mappedTarget(path[0], table);
    if (!target) return std::nullopt;
    Resolved r;
    r.letter = path[0].toUpper();
    const QByteArray targetBytes = encodeHostPath(*target);
    // The drive's folder is known to be there once anything below it is; only when a
    // lookup fails is it asked about on its own.
    bool rootPresent = false;
    auto checkRoot = [&] {
        if (!rootPresent) {
            struct stat st {};
            rootPresent = statBytes(targetBytes, st) && S_ISDIR(st.st_mode);
        }
        return rootPresent;
    };
    // Each host component as text and as the bytes the file system knows it by, so that
    // a name that is no UTF-8 is reached again by its own bytes.
    QStringList hostParts;
    QList<QByteArray> hostBytes;
    bool missing = false;   // once a component is missing, the rest is kept as written
    bool haveLstat = false; // r.st holds lstat() of the path so far
    QStringList parts;
    for (qsizetype i = 2, start = 2; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (i > start) parts.append(path.mid(start, i - start));
            start = i + 1;
        }
    }
    auto hostSoFar = [&] {
        QString dir = *target;
        for (const QString& h : hostParts)
            dir = joinHost(dir, h);
        return dir;
    };
    auto bytesSoFar = [&] {
        QByteArray dir = targetBytes;
        for (const QByteArray& h : hostBytes)
            dir = joinHostBytes(dir, h);
        return dir;
    };
    for (const QString& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!hostParts.isEmpty()) {
                hostParts.removeLast();
                hostBytes.removeLast();
                r.components.removeLast();
            }
            // Back in a folder that exists, names are matched on disk again.
            missing = !lstatBytes(bytesSoFar(), r.st);
            haveLstat = !missing;
            if (missing && !checkRoot()) return std::nullopt;
            rootPresent = rootPresent || !missing;
            continue;
        }
        const QString dir = hostSoFar();
        const QByteArray dirBytes = bytesSoFar();
        QString name = part;
        QByteArray nameBytes;
        haveLstat = false;
        if (!missing) {
            // A folder read before answers from its table; others are asked for the
            // exact name first and read only when that fails.
            QString found;
            QByteArray foundBytes;
            std::optional<Lookup> result = lookupName(dir, dirBytes, part, false, found, foundBytes);
            if (!result) {
                const QByteArray exact = encodeHostNameIn(dirBytes, part);
                if (lstatBytes(joinHostBytes(dirBytes, exact), r.st)) {
                    haveLstat = true;
                    result = Lookup::Found;
                    found = part;
                    foundBytes = exact;
                } else {
                    result = lookupName(dir, dirBytes, part, true, found, foundBytes);
                }
            }
            if (*result == Lookup::NoFolder && hostParts.isEmpty()) return std::nullopt; // drive not ready
            if (*result != Lookup::NoFolder) rootPresent = true;
            if (*result == Lookup::Found) {
                name = found;
                nameBytes = foundBytes;
            } else {
                missing = true;
            }
        }
        if (nameBytes.isEmpty()) nameBytes = name.toUtf8(); // a new name is written as UTF-8
        hostParts.append(name);
        hostBytes.append(nameBytes);
        r.components.append(name);
    }
    if (!checkRoot()) return std::nullopt;
    r.host = hostSoFar();
    if (!missing) {
        if (haveLstat && !S_ISLNK(r.st.st_mode))
            r.found = true;
        else
            r.found = statBytes(bytesSoFar(), r.st);
    }
    return r;
}

std::optional<Resolved> resolveDos(const QString& path) {
    return resolveDos(path, driveTable());
}

// Mount points are written with blanks, tabs, newlines and backslashes as "\\ooo"; the
// name's own bytes are decoded as every host name is.
QString unescapeOctal(QByteArrayView in) {
    return decodeHostPath(unescapeMountField(in));
}

// Kernel pseudo-files report a size of 0, so they are read with a capped stream read
// rather than through the bounded file reader, which trusts the size.
QByteArray readPseudoFile(const QString& path, qint64 cap) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.read(cap);
}

// Root, mount point and source of a line each hold a path of up to PATH_MAX bytes,
// escaped.
constexpr qsizetype kMaxMountInfoLine = 256 + 3 * 4 * 4096;

QList<QByteArrayView> splitFields(QByteArrayView line) {
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            out.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

struct MountEntry {
    QString mountPoint;
    QString fsType;
    QString source;
};

// The mount that holds hostPath: the longest mount point containing it; of several
// mounts on the same point the last one, which hides the others.
std::optional<MountEntry> mountOf(const QString& hostPath) {
    const QString file =
        state().mountInfoPath.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : state().mountInfoPath;
    std::optional<MountEntry> best;
    // A host with thousands of mounts writes megabytes here: read line by line.
    forEachLine(file, kMaxMountInfoLine, [&](QByteArrayView rawLine) {
        const QList<QByteArrayView> f = splitFields(rawLine);
        if (f.size() < 10) return;
        qsizetype sep = -1;
        for (qsizetype i = 6; i < f.size(); ++i) {
            if (f[i] == "-") {
                sep = i;
                break;
            }
        }
        if (sep < 0 || sep + 2 >= f.size()) return;
        MountEntry e;
        e.mountPoint = unescapeOctal(f[4]);
        e.fsType = QString::fromUtf8(f[sep + 1]);
        e.source = unescapeOctal(f[sep + 2]);
        const bool contains =
            e.mountPoint == "/" || hostPath == e.mountPoint || hostPath.startsWith(e.mountPoint + '/');
        if (!contains) return;
        if (!best || e.mountPoint.size() >= best->mountPoint.size()) best = e;
    });
    return best;
}

QString canonicalOr(const QString& path) {
    const QString c = canonicalHostPath(path);
    return c.isEmpty() ? path : c;
}

QString sysBlockRoot() {
    return state().sysBlockRoot.isEmpty() ? QStringLiteral("/sys/block") : state().sysBlockRoot;
}

// The whole disk a partition belongs to: the /sys/block entry that holds the partition
// as a subfolder, else the name without its partition number (sdb1 -> sdb,
// nvme0n1p2 -> nvme0n1).
QString diskOfDevice(const QString& device) {
    const QString root = sysBlockRoot();
    if (QFileInfo::exists(root + '/' + device + "/removable")) return device;
    const QStringList disks =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& d : disks) {
        if (QFileInfo(root + '/' + d + '/' + device).isDir()) return d;
    }
    static const QRegularExpression numbered(QStringLiteral("^(.*\\d)p\\d+$"));
    const QRegularExpressionMatch m = numbered.match(device);
    if (m.hasMatch()) return m.captured(1);
    QString stripped = device;
    while (!stripped.isEmpty() && stripped.back().isDigit())
        stripped.chop(1);
    return stripped;
}

bool removableDevice(const QString& source) {
    if (!source.startsWith("/dev/")) return false;
    const QString device = QFileInfo(canonicalOr(source)).fileName();
    if (device.isEmpty()) return false;
    const QString disk = diskOfDevice(device);
    if (disk.isEmpty()) return false;
    return readPseudoFile(sysBlockRoot() + '/' + disk + "/removable", 64).trimmed() == "1";
}

// Names under /dev/disk/by-label escape bytes as "\xHH" (a blank is "\x20").
QString decodeLabel(const QString& name) {
    const QByteArray in = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && (in[i + 1] == 'x' || in[i + 1] == 'X')) {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return decodeHostName(out);
}

} // namespace

void setPrefixOverride(const QString& hostDir) {
    const DriveLock lock(driveMutex());
    state().prefixOverride = hostDir;
    resetDriveState();
}

QString prefixDirectory() {
    const DriveLock lock(driveMutex());
    DriveState& s = state();
    if (!s.prefix) s.prefix = choosePrefix();
    return *s.prefix;
}

void resetDriveState() {
    const DriveLock lock(driveMutex());
    DriveState& s = state();
    s.prefix.reset();
    s.drives.reset();
    nameTables().clear();
}

void rereadDriveTable() {
    const DriveLock lock(driveMutex());
    state().drives.reset();
}

void setMountInfoPath(const QString& path) {
    const DriveLock lock(driveMutex());
    state().mountInfoPath = path;
}
void setSysBlockRoot(const QString& path) {
    const DriveLock lock(driveMutex());
    state().sysBlockRoot = path;
}
void setDiskByLabelRoot(const QString& path) {
    const DriveLock lock(driveMutex());
    state().diskByLabelRoot = path;
}

std::vector<DriveMapping> driveMappings() {
    const DriveLock lock(driveMutex());
    std::vector<DriveMapping> out;
    for (const auto& [letter, target] : driveTable())
        out.push_back({letter, target, isHostDirectory(target)});
    return out;
}

std::optional<DriveMapping> driveMapping(QChar letter) {
    const DriveLock lock(driveMutex());
    const QChar upper = letter.toUpper();
    for (const auto& [l, target] : driveTable()) {
        if (l == upper) return DriveMapping{l, target, isHostDirectory(target)};
    }
    return std::nullopt;
}

bool isDosPath(const QString& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char16_t c = path[0].unicode();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::optional<QString> hostPathOf(const QString& path) {
    const DriveLock lock(driveMutex());
    if (path.startsWith('/')) return path;
    const std::optional<Resolved> r = resolveDos(path);
    if (!r) return std::nullopt;
    return r->host;
}

std::optional<QString> resolveHostPath(const QString& path, struct stat* st, bool* found) {
    // A host path needs no drive: it is looked at without the lock, so that the probes of a
    // listing's workers do not wait for one another's stat().
    if (path.startsWith('/')) {
        *found = statHost(path, *st);
        return path;
    }
    const DriveLock lock(driveMutex());
    const std::optional<Resolved> r = resolveDos(path);
    if (!r) return std::nullopt;
    *found = r->found;
    if (r->found) *st = r->st;
    return r->host;
}

std::optional<QString> resolveHostPathInPrefix(const QString& prefixDir, const QString& path, struct stat* st,
                                               bool* found) {
    if (path.startsWith('/')) return resolveHostPath(path, st, found);
    const DriveLock lock(driveMutex());
    const std::optional<Resolved> r =
        resolveDos(path, readDriveTable(absoluteClean(prefixDir) + "/dosdevices"));
    if (!r) return std::nullopt;
    *found = r->found;
    if (r->found) *st = r->st;
    return r->host;
}

QString dosPathSpeltAsOnDisk(const QString& path) {
    const DriveLock lock(driveMutex());
    const std::optional<Resolved> r = resolveDos(path);
    if (!r) return QString();
    return QString(r->letter) + ":\\" + r->components.join('\\');
}

QString dosPathOf(const QString& hostPath) {
    const DriveLock lock(driveMutex());
    if (hostPath.isEmpty()) return QString();
    QStringList hosts{absoluteClean(hostPath)};
    const QString canonical = canonicalHostPath(hosts[0]);
    if (!canonical.isEmpty() && canonical != hosts[0]) hosts.append(canonical);

    QChar bestLetter;
    QString bestTarget;
    QString bestHost;
    for (const DriveMapping& m : driveMappings()) {
        if (!m.present) continue;
        QStringList targets{m.target};
        const QString ct = canonicalHostPath(m.target);
        if (!ct.isEmpty() && ct != m.target) targets.append(ct);
        for (const QString& t : targets) {
            for (const QString& h : hosts) {
                const bool contains = t == "/" || h == t || h.startsWith(t + '/');
                if (!contains) continue;
                if (bestTarget.isNull() || t.size() > bestTarget.size()) {
                    bestLetter = m.letter;
                    bestTarget = t;
                    bestHost = h;
                }
            }
        }
    }
    if (bestTarget.isNull()) return QString();
    QString rest = bestHost.mid(bestTarget == "/" ? 1 : bestTarget.size() + 1);
    rest.replace('/', '\\');
    return QString(bestLetter) + ":\\" + rest;
}

unsigned GetDriveType(int drive) {
    const DriveLock lock(driveMutex());
    if (drive < 0 || drive > 25) return DRIVE_UNKNOWN_TYPE;
    const std::optional<DriveMapping> m = driveMapping(QChar('A' + drive));
    if (!m) return DRIVE_UNKNOWN_TYPE;
    if (!m->present) return DRIVE_REMOVABLE;
    const std::optional<MountEntry> mount = mountOf(canonicalOr(m->target));
    if (!mount) return DRIVE_FIXED;
    static const QStringList remote{"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p"};
    if (remote.contains(mount->fsType)) return DRIVE_REMOTE;
    if (mount->fsType == "iso9660" || mount->fsType == "udf") return DRIVE_CDROM;
    if (removableDevice(mount->source)) return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

bool driveNotReady(QChar letter) {
    const DriveLock lock(driveMutex());
    const std::optional<DriveMapping> m = driveMapping(letter);
    return m && !m->present;
}

QString volumeLabel(QChar letter) {
    const DriveLock lock(driveMutex());
    const std::optional<DriveMapping> m = driveMapping(letter);
    if (!m || !m->present) return QString();
    const ByteReader label = ByteReader::openFile(joinHost(m->target, ".windows-label"));
    if (label.valid()) {
        const QString text = QString::fromUtf8(label.bytesAvailable(0, 1024)).section('\n', 0, 0).trimmed();
        if (!text.isEmpty()) return text;
    }
    const std::optional<MountEntry> mount = mountOf(canonicalOr(m->target));
    if (!mount || !mount->source.startsWith('/')) return QString();
    const QString source = canonicalOr(mount->source);
    const QString byLabel =
        state().diskByLabelRoot.isEmpty() ? QStringLiteral("/dev/disk/by-label") : state().diskByLabelRoot;
    const QStringList names =
        QDir(byLabel).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const std::optional<QString> t = readHostLink(byLabel + '/' + name);
        if (!t) continue;
        const QString device = canonicalOr(absoluteClean(QDir::isAbsolutePath(*t) ? *t : byLabel + '/' + *t));
        // The links name device nodes directly below /dev, so the node's name decides
        // when the fixture or a chroot puts the folder elsewhere.
        if (device == source || QFileInfo(device).fileName() == QFileInfo(source).fileName())
            return decodeLabel(name);
    }
    return QString();
}
