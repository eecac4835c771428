// The loaded-module list, taken from the executable mappings of the processes under a
// /proc-like folder and kept as a short-lived snapshot in a stable order.
#include "platform/Modules.h"

#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"
#include "platform/Kernel.h"
#include "platform/NeHeader.h"
#include "platform/PseudoFiles.h"
#include "platform/Resources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileIdOf(const QString& hostPath) {
    struct stat st;
    if (::stat(encodeHostPath(hostPath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> folderIdOf(const QString& hostPath) {
    struct stat st;
    if (::stat(encodeHostPath(hostPath).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

struct Module {
    QString name;
    QString dosPath;
    HMODULE handle = 0;
    int usage = 0;
    std::optional<FileId> file; // the mapped file as it is now
};

struct Snapshot {
    bool valid = false; // taken at least once
    bool stale = true;  // the next first step or lookup takes a new one
    QElapsedTimer age;
    QString root;
    std::shared_ptr<const std::vector<Module>> modules = std::make_shared<std::vector<Module>>();
};

Snapshot& snapshot() {
    static Snapshot s;
    return s;
}

// The snapshot, the walk and the folder override sit behind one lock, so that the probes
// of a listing's workers may look modules up while the interface walks them. The lock is
// recursive: taking a snapshot reads the folder override.
std::recursive_mutex& moduleMutex() {
    static std::recursive_mutex m;
    return m;
}

QString& procRootOverride() {
    static QString root;
    return root;
}

QString procRoot() {
    const std::lock_guard<std::recursive_mutex> lock(moduleMutex());
    if (!procRootOverride().isEmpty()) return procRootOverride();
    const QString env = qEnvironmentVariable("QUILLMAR_PROC_ROOT");
    return env.isEmpty() ? QStringLiteral("/proc") : env;
}

constexpr const char* kDeleted = " (deleted)";

// The kernel writes a newline in a mapped file's name as "\012".
QByteArray unescapeNewlines(QByteArray path) {
    path.replace("\\012", "\n");
    return path;
}

// The longest maps line kept: the columns before the name and a path of PATH_MAX bytes
// with every byte escaped.
constexpr qsizetype kMaxMapsLine = 128 + 4 * 4096;

// Executable file mappings of one process; nullopt when its maps cannot be read (a
// process of another user, or one that ended meanwhile). The maps file of a large
// process runs to many megabytes, so it is streamed and only the executable mappings
// are kept.
std::optional<QSet<QString>> mappedFilesOf(const QString& pidDir) {
    QSet<QString> files;
    const bool read = forEachLine(pidDir + "/maps", kMaxMapsLine, [&](QByteArrayView line) {
        // address perms offset dev inode pathname; the name may hold blanks.
        qsizetype pos = 0;
        QByteArrayView perms;
        for (int field = 0; field < 5; ++field) {
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            const qsizetype start = pos;
            while (pos < line.size() && line[pos] != ' ')
                ++pos;
            if (field == 1) perms = line.sliced(start, pos - start);
        }
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (!perms.contains('x') || pos >= line.size() || line[pos] != '/') return;
        const QByteArrayView path = line.sliced(pos);
        if (path.endsWith(kDeleted)) return;
        files.insert(decodeHostPath(unescapeNewlines(path.toByteArray())));
    });
    if (!read) return std::nullopt;
    if (const std::optional<QString> exe = readHostLink(pidDir + "/exe")) {
        if (exe->startsWith('/') && !exe->endsWith(QLatin1String(kDeleted))) files.insert(*exe);
    }
    return files;
}

// The numbered folders of a /proc-like folder.
QStringList processFolders(const QString& root) {
    QStringList numbered;
    for (const QString& entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        bool numeric = !entry.isEmpty() && entry.size() <= 10;
        for (const QChar c : entry)
            numeric = numeric && c.isDigit();
        if (numeric) numbered << entry;
    }
    return numbered;
}

// The module name in an NE file's header: the first entry of its resident-name table, a
// length byte and that many bytes; empty for any other file and for an empty name.
QString neModuleName(const QString& hostPath) {
    const ByteReader r = ByteReader::openFile(hostPath);
    if (!r.valid()) return QString();
    const NewHeader header = findNewHeader(r);
    uint16_t residentNames = 0;
    if (header.kind != NewHeaderKind::Ne || !r.readU16Le(header.offset + kNeRestabOffset, residentNames))
        return QString();
    return AnsiUpper(ansiToUnicode(neCountedName(r, header.offset + residentNames)).trimmed()).left(9);
}

// The names found in NE headers, kept while the file keeps its identity, size and time:
// a snapshot is taken every second and would otherwise open every mapped file again.
struct NameOfFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    QString name;
};
constexpr qsizetype kMaxKeptNames = 4096;

// An NE file is named by its header (KRNL386.EXE holds KERNEL), any other file by its
// name up to the first ".". st: what stat() said of the file, nullptr when it is no
// regular file.
QString moduleNameOf(const QString& hostPath, const struct stat* st) {
    static QHash<QString, NameOfFile> kept;
    QString header;
    if (st) {
        const int64_t mtime = int64_t(st->st_mtim.tv_sec) * 1000000000 + st->st_mtim.tv_nsec;
        const auto it = kept.constFind(hostPath);
        if (it != kept.cend() && it->dev == st->st_dev && it->ino == st->st_ino && it->size == st->st_size &&
            it->mtimeNs == mtime) {
            header = it->name;
        } else {
            header = neModuleName(hostPath);
            if (kept.size() >= kMaxKeptNames) kept.clear();
            kept.insert(hostPath, {st->st_dev, st->st_ino, st->st_size, mtime, header});
        }
    }
    if (!header.isEmpty()) return header;
    const QString file = hostPath.section('/', -1);
    return AnsiUpper(file.section('.', 0, 0)).left(9);
}

uint32_t pathHash(const QString& path) {
    uint32_t h = 2166136261u;
    for (const char c : path.toUtf8()) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return h;
}

void takeSnapshot(Snapshot& s) {
    s.root = procRoot();
    std::vector<Module> modules;
    QHash<QString, int> usage;
    for (const QString& entry : processFolders(s.root)) {
        const std::optional<QSet<QString>> files = mappedFilesOf(s.root + '/' + entry);
        if (!files) continue;
        for (const QString& f : *files)
            ++usage[f];
    }
    for (auto it = usage.cbegin(); it != usage.cend(); ++it) {
        const QString dos = dosPathOf(it.key());
        // The list holds 255 characters per path; a cut path would name another file.
        if (dos.isEmpty() || dos.size() > 255) continue;
        Module m;
        struct stat st;
        const bool regular = ::stat(encodeHostPath(it.key()).constData(), &st) == 0 && S_ISREG(st.st_mode);
        m.name = moduleNameOf(it.key(), regular ? &st : nullptr);
        m.dosPath = dos;
        m.usage = std::min(it.value(), 0xFFFF);
        m.handle = pathHash(it.key());
        if (regular) m.file = FileId{st.st_dev, st.st_ino};
        modules.push_back(std::move(m));
    }
    std::sort(modules.begin(), modules.end(), [](const Module& a, const Module& b) {
        const int c = QString::compare(a.dosPath, b.dosPath, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.dosPath < b.dosPath;
    });
    // A handle follows its file from one snapshot to the next; the rare clash of two
    // hashes in one snapshot moves the later module on, and 0 is never handed out.
    QSet<HMODULE> used;
    for (Module& m : modules) {
        while (m.handle == 0 || used.contains(m.handle))
            ++m.handle;
        used.insert(m.handle);
    }
    s.modules = std::make_shared<const std::vector<Module>>(std::move(modules));
    s.valid = true;
    s.stale = false;
    s.age.start();
}

// The list the walk in progress began on; lookups may renew the snapshot meanwhile.
std::shared_ptr<const std::vector<Module>>& walkModules() {
    static std::shared_ptr<const std::vector<Module>> modules;
    return modules;
}

// The modules of the current snapshot, renewed first when it is old. The list itself is
// never changed once made, so the caller reads it without the lock.
std::shared_ptr<const std::vector<Module>> currentModules() {
    const std::lock_guard<std::recursive_mutex> lock(moduleMutex());
    Snapshot& s = snapshot();
    if (s.stale || s.age.elapsed() > 1000 || s.root != procRoot()) takeSnapshot(s);
    return s.modules;
}

void fill(MODULEENTRY* entry, const Module& m, uint32_t next) {
    entry->szModule = m.name;
    entry->hModule = m.handle;
    entry->wcUsage = uint16_t(m.usage);
    entry->szExePath = m.dosPath;
    entry->wNext = next;
}

} // namespace

void setProcRoot(const QString& root) {
    const std::lock_guard<std::recursive_mutex> lock(moduleMutex());
    procRootOverride() = root;
    invalidateModuleSnapshot();
}

bool ModuleFirst(MODULEENTRY* entry) {
    if (!entry) return false;
    const std::lock_guard<std::recursive_mutex> lock(moduleMutex());
    walkModules() = currentModules();
    if (walkModules()->empty()) return false;
    fill(entry, walkModules()->front(), 1);
    return true;
}

bool ModuleNext(MODULEENTRY* entry) {
    // A walk stays on the snapshot its first step took, however long it takes.
    std::shared_ptr<const std::vector<Module>> modules;
    {
        const std::lock_guard<std::recursive_mutex> lock(moduleMutex());
        modules = walkModules();
    }
    if (!entry || !modules || entry->wNext == 0 || entry->wNext >= modules->size()) return false;
    const uint32_t i = entry->wNext;
    fill(entry, (*modules)[i], i + 1);
    return true;
}

HMODULE GetModuleHandle(const QString& moduleName) {
    // "USER.EXE" and "C:\WINDOWS\SYSTEM\USER.EXE" name the module USER, as on Windows.
    const QString name = moduleName.section('\\', -1).section('.', 0, 0);
    if (name.isEmpty()) return 0;
    const std::shared_ptr<const std::vector<Module>> modules = currentModules();
    for (const Module& m : *modules) {
        if (QString::compare(m.name, name, Qt::CaseInsensitive) == 0) return m.handle;
    }
    return 0;
}

void prepareModuleSnapshot() {
    currentModules();
}

void invalidateModuleSnapshot() {
    const std::lock_guard<std::recursive_mutex> lock(moduleMutex());
    snapshot().stale = true;
}

int GetModuleUsage(HMODULE module) {
    if (module == 0) return 0;
    const std::shared_ptr<const std::vector<Module>> modules = currentModules();
    for (const Module& m : *modules)
        if (m.handle == module) return m.usage;
    return 0;
}

bool FreeLibrary(HMODULE) {
    return false;
}

namespace {

// The bytes of a command line worth reading: the words that name the program come first.
constexpr qsizetype kMaxCommandLine = 64 * 1024;
// Longer than any host path the kernel takes; such a word names no file.
constexpr qsizetype kMaxPathWord = 4096;

// The programs through which Wine runs a Windows program: the first is the process's
// executable, and the command line may still name them before the Windows program.
bool namesWineLoader(const QString& word) {
    static const QStringList loaders = {"wine", "wine64", "wine-preloader", "wine64-preloader"};
    const qsizetype cut = std::max(word.lastIndexOf(u'/'), word.lastIndexOf(u'\\'));
    return loaders.contains(word.mid(cut + 1));
}

// The real user of a process, from the first number of the "Uid:" line of its status.
std::optional<uid_t> realUserOf(const QString& pidDir) {
    std::optional<uid_t> uid;
    forEachLine(pidDir + QStringLiteral("/status"), 1024, [&](QByteArrayView line) {
        if (uid || !line.startsWith("Uid:")) return;
        const QByteArray fields = line.sliced(4).toByteArray().simplified();
        bool ok = false;
        const uint value = fields.left(fields.indexOf(' ')).toUInt(&ok);
        if (ok) uid = uid_t(value);
    });
    return uid;
}

// The environment of a process is read this far; a larger one that does not name the
// prefix before that point cannot be told.
constexpr qsizetype kMaxEnvironment = 256 * 1024;

// The prefix a Wine process runs in, as Wine itself chooses it: WINEPREFIX of its
// environment, else .wine in its home folder. nullopt when that cannot be read or names
// no absolute folder (Wine refuses a relative one).
std::optional<QString> winePrefixOf(const QString& pidDir) {
    const std::optional<QByteArray> environment =
        readPseudoFileHead(pidDir + QStringLiteral("/environ"), kMaxEnvironment);
    if (!environment) return std::nullopt;
    std::optional<QByteArray> prefix, home;
    for (const QByteArray& entry : environment->split('\0')) {
        // The first entry of a name is the one the process sees.
        if (!prefix && entry.startsWith("WINEPREFIX=")) prefix = entry.mid(11);
        if (!home && entry.startsWith("HOME=")) home = entry.mid(5);
    }
    if (!prefix && environment->size() >= kMaxEnvironment) return std::nullopt;
    QString folder;
    if (prefix && !prefix->isEmpty()) {
        folder = decodeHostPath(*prefix);
    } else {
        const QString homeFolder = home && !home->isEmpty() ? decodeHostPath(*home) : QDir::homePath();
        folder = homeFolder + QStringLiteral("/.wine");
    }
    if (!folder.startsWith(u'/')) return std::nullopt;
    return folder;
}

// The file the program word of a Wine process's command line names: a DOS path through
// the process's own prefix, never through the prefix Quillmar shows.
std::optional<FileId> wineProgramOf(const QString& pidDir) {
    const std::optional<QByteArray> commandLine =
        readPseudoFileHead(pidDir + QStringLiteral("/cmdline"), kMaxCommandLine);
    if (!commandLine) return std::nullopt;
    for (const QByteArray& bytes : commandLine->split('\0')) {
        if (bytes.isEmpty()) continue;
        if (bytes.size() > kMaxPathWord) return std::nullopt;
        const QString word = decodeHostPath(bytes);
        if (namesWineLoader(word)) continue;
        if (isDosPath(word)) {
            const std::optional<QString> prefix = winePrefixOf(pidDir);
            if (!prefix) return std::nullopt;
            struct stat st;
            bool found = false;
            if (!resolveHostPathInPrefix(*prefix, word, &st, &found) || !found || !S_ISREG(st.st_mode))
                return std::nullopt;
            return FileId{st.st_dev, st.st_ino};
        }
        if (word.startsWith(u'/')) return fileIdOf(word);
        const std::optional<QString> cwd = readHostLink(pidDir + QStringLiteral("/cwd"));
        if (!cwd || !cwd->startsWith(u'/')) return std::nullopt;
        return fileIdOf(*cwd + u'/' + QString(word).replace(u'\\', u'/'));
    }
    return std::nullopt;
}

} // namespace

std::vector<TASKENTRY> tasksRunning(const QString& hostPath, std::vector<TASKENTRY>* inOtherPrefixes) {
    std::vector<TASKENTRY> tasks;
    const std::optional<FileId> file = fileIdOf(hostPath);
    if (!file) return tasks;
    const QString root = procRoot();
    // Many processes map the same libraries: each path is looked at once.
    QHash<QString, bool> isTheFile;
    auto names = [&](const QString& path) {
        auto it = isTheFile.constFind(path);
        if (it == isTheFile.cend()) it = isTheFile.insert(path, fileIdOf(path) == file);
        return *it;
    };
    // Wine's own programs are shared by every prefix: a Wine process that maps one runs it
    // for the prefix Quillmar shows only when it runs in that prefix.
    const std::optional<FileId> prefixInUse = folderIdOf(prefixDirectory());
    for (const QString& entry : processFolders(root)) {
        const QString pidDir = root + u'/' + entry;
        if (realUserOf(pidDir) != ::getuid()) continue;
        // Its executable or a file it maps executable (Wine maps the programs it runs
        // from its own folder), or the Windows program a Wine process was started with.
        bool runs = fileIdOf(pidDir + QStringLiteral("/exe")) == file;
        bool elsewhere = false;
        if (!runs) {
            // Its maps are read only where they decide.
            auto maps = [&] {
                const std::optional<QSet<QString>> mapped = mappedFilesOf(pidDir);
                return mapped && std::any_of(mapped->cbegin(), mapped->cend(), names);
            };
            const std::optional<QString> exe = readHostLink(pidDir + QStringLiteral("/exe"));
            if (exe && namesWineLoader(*exe)) {
                runs = wineProgramOf(pidDir) == file;
                if (!runs && maps()) {
                    const std::optional<QString> prefix = winePrefixOf(pidDir);
                    runs = prefix && prefixInUse && folderIdOf(*prefix) == prefixInUse;
                    elsewhere = !runs;
                }
            } else {
                runs = maps();
            }
        }
        if (!runs && !elsewhere) continue;
        const qint64 pid = entry.toLongLong();
        const std::optional<ProcessStat> stat = readProcessStat(root, pid);
        if (!stat) continue;
        if (runs)
            tasks.push_back({pid, stat->startTime, stat->name});
        else if (inOtherPrefixes)
            inOtherPrefixes->push_back({pid, stat->startTime, stat->name});
    }
    if (inOtherPrefixes)
        std::sort(inOtherPrefixes->begin(), inOtherPrefixes->end(),
                  [](const TASKENTRY& a, const TASKENTRY& b) { return a.pid < b.pid; });
    std::sort(tasks.begin(), tasks.end(),
              [](const TASKENTRY& a, const TASKENTRY& b) { return a.pid < b.pid; });
    return tasks;
}

namespace {

std::optional<FileId> fileIdOfPath(const QString& path) {
    const std::optional<QString> host = hostPathOf(path);
    if (!host) return std::nullopt;
    return fileIdOf(*host);
}

} // namespace

HMODULE moduleHandleOfFile(const QString& path) {
    const std::optional<FileId> file = fileIdOfPath(path);
    if (!file) return 0;
    const std::shared_ptr<const std::vector<Module>> modules = currentModules();
    for (const Module& m : *modules)
        if (m.file == file) return m.handle;
    return 0;
}

int fileUsage(const QString& path) {
    if (const HMODULE handle = moduleHandleOfFile(path)) return GetModuleUsage(handle);
    const std::optional<QString> host = hostPathOf(path);
    return host ? int(tasksRunning(*host).size()) : 0;
}
