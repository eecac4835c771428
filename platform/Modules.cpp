// The loaded-module list, taken from the executable mappings of the processes under a
// /proc-like folder and kept as a short-lived snapshot in a stable order.
#include "platform/Modules.h"

#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"
#include "platform/Kernel.h"
#include "platform/PseudoFiles.h"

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

struct Module {
    QString name;
    QString dosPath;
    HMODULE handle = 0;
    int usage = 0;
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

QString moduleNameOf(const QString& hostPath) {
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
        m.name = moduleNameOf(it.key());
        m.dosPath = dos;
        m.usage = std::min(it.value(), 0xFFFF);
        m.handle = pathHash(it.key());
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

// The file the program word of a Wine process's command line names.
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
            struct stat st;
            bool found = false;
            if (!resolveHostPath(word, &st, &found) || !found || !S_ISREG(st.st_mode)) return std::nullopt;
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

std::vector<TASKENTRY> tasksRunning(const QString& hostPath) {
    std::vector<TASKENTRY> tasks;
    const std::optional<FileId> file = fileIdOf(hostPath);
    if (!file) return tasks;
    const QString root = procRoot();
    for (const QString& entry : processFolders(root)) {
        const QString pidDir = root + u'/' + entry;
        bool runs = fileIdOf(pidDir + QStringLiteral("/exe")) == file;
        if (!runs) {
            const std::optional<QString> exe = readHostLink(pidDir + QStringLiteral("/exe"));
            runs = exe && namesWineLoader(*exe) && wineProgramOf(pidDir) == file;
        }
        if (!runs || realUserOf(pidDir) != ::getuid()) continue;
        const qint64 pid = entry.toLongLong();
        const std::optional<ProcessStat> stat = readProcessStat(root, pid);
        if (!stat) continue;
        tasks.push_back({pid, stat->startTime, stat->name});
    }
    std::sort(tasks.begin(), tasks.end(),
              [](const TASKENTRY& a, const TASKENTRY& b) { return a.pid < b.pid; });
    return tasks;
}
