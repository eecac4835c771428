// One run of the listing: the sources, the probe and version of every file, the list
// lines, totals, widths, tab stops, summaries and the data-exchange text.
#include "listing/Listing.h"

#include "common/Language.h"
#include "common/NumberFormat.h"
#include "common/Paths.h"
#include "inspect/ExeProbe.h"
#include "inspect/FileKind.h"
#include "inspect/VersionText.h"
#include "listing/ExportText.h"
#include "listing/Orphans.h"
#include "platform/Codepages.h"
#include "platform/DllOverrides.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/Modules.h"
#include "platform/Regional.h"
#include "platform/ShownText.h"

#include <QSet>

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define QUILLMAR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLMAR_THREAD_SANITIZER 1
#endif
#endif
#ifndef QUILLMAR_THREAD_SANITIZER
#define QUILLMAR_THREAD_SANITIZER 0
#endif

namespace {

struct SourceEntry {
    // DOS path; empty for a folder's entry, whose path is the folder's and its name (made
    // by the thread that probes it, as is its host path).
    QString path;
    QString hostPath; // when already known
    // As the directory read gave them; empty where the host path is ASCII (its bytes are
    // its text).
    QByteArray hostBytes;
    FileIdentity identity;   // what the directory read saw of the entry (its folder at least)
    bool fromFolder = false; // found by the directory read (not a loaded module)
    QString shownName;       // the name as found; the line shows it in upper case
    uint16_t usage = 0;
    bool regular = false; // the directory read found a regular file at hostPath
};

// The folder of a directory listing: each entry's paths are these and its name.
struct FolderPaths {
    QString dos;  // with its trailing "\"
    QString host; // with its trailing "/"; empty when the folder has no host path
    // The folder as the directory read opened it: its regular files are opened through it.
    std::shared_ptr<const OpenFolder> open;
};

// What the probes found of one entry. Made on a worker thread: everything in it is read
// from the file, with the texts in the language the run began in, and the texts are the
// ones the line shows (upper case, control characters replaced).
struct Probed {
    bool listed = false; // false: gone, a directory, or no host path
    QString path;        // DOS path
    QString hostPath;
    QByteArray hostBytes;
    FileIdentity identity;
    uint64_t length = 0;
    QString marker, moduleName, description, kind, version, name, sizeText;
    ModuleOriginFacts origin;
    // A 16-bit module whose marker tells whether it is loaded: looked up by its module name
    // as read (lookupName) where the line is made, so that no worker waits for the list of
    // loaded modules.
    bool markerDue = false;
    QString lookupName;
    QString line;               // the list line, where nothing of it is left to the caller
    std::exception_ptr failure; // rethrown where the line is made, as a run of one thread would
};

// Room for one result per entry, each made only when it is stored. Made up front, tens of
// thousands of empty results cost the caller tens of milliseconds before its first line;
// room nobody has written to yet costs nothing until the workers fill it.
class ResultRoom {
  public:
    explicit ResultRoom(size_t count) : room_(std::allocator<Probed>().allocate(count)), count_(count) {}
    ~ResultRoom() { std::allocator<Probed>().deallocate(room_, count_); }
    ResultRoom(const ResultRoom&) = delete;
    ResultRoom& operator=(const ResultRoom&) = delete;

    void store(size_t i, Probed&& p) { std::construct_at(room_ + i, std::move(p)); }
    // The result stored at i, once; its room is empty again.
    Probed take(size_t i) {
        Probed p = std::move(room_[i]);
        std::destroy_at(room_ + i);
        return p;
    }
    // Ends a result that is stored but was never taken.
    void discard(size_t i) { std::destroy_at(room_ + i); }

  private:
    Probed* room_;
    size_t count_;
};

// How the lines of one run are made.
struct LineRules {
    bool german = false;
    bool graphicalSize = false;
    bool modulesMode = false; // the marker is the usage count, set by the caller
    FolderPaths folder;       // directory mode
};

QString lineOf(int number, const QString& marker, const QString& size, const QString& name,
               const QString& version, const QString& moduleName, const QString& description);

Probed probeEntry(const SourceEntry& src, size_t index, const LineRules& rules) {
    const bool german = rules.german;
    Probed p;
    p.path = src.path.isEmpty() ? rules.folder.dos + src.shownName : src.path;
    // An entry of the run's one folder has no paths of its own; one of several folders has.
    const bool ofTheFolder = src.fromFolder && src.hostPath.isEmpty();
    if (src.fromFolder)
        p.hostPath = ofTheFolder ? rules.folder.host + src.shownName : src.hostPath;
    else
        p.hostPath = src.hostPath.isEmpty() ? hostPathOf(p.path).value_or(QString()) : src.hostPath;
    if (p.hostPath.isEmpty()) return p;
    // The DOS path is resolved once; the probes read the file through its host path,
    // and the file opened here, by the bytes the directory gave, is the one they read
    // (the reuse scope of this thread).
    FileReuseScope reuse;
    const bool listed = src.fromFolder;
    p.hostBytes = listed || isAsciiText(p.hostPath) ? src.hostBytes : encodeHostPath(p.hostPath);
    const ByteReader file =
        listed ? openListedFileReader(p.hostPath, src.hostBytes, src.regular,
                                      ofTheFolder ? rules.folder.open.get() : nullptr,
                                      src.hostBytes.isEmpty() ? src.shownName.toLatin1()
                                                              : hostNameOf(src.hostBytes))
               : openFileReader(p.hostPath);
    auto bytes = [&p] { return keptBytesOr(p.hostBytes, p.hostPath); };
    if (file.valid()) {
        p.length = file.size();
        if (src.regular) {
            // Opened without following a link: the descriptor's facts are the entry's.
            const FileSource* f = file.file();
            p.identity = src.identity;
            p.identity.exists = true;
            p.identity.device = f->device();
            p.identity.inode = f->inode();
            p.identity.size = f->size();
            p.identity.modifiedNs = f->modifiedNs();
        }
    } else {
        // Gone, a directory, or a file that cannot be read (listed as of no known kind).
        struct stat st {};
        if (::stat(bytes().constData(), &st) != 0 || S_ISDIR(st.st_mode)) return p;
        p.length = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    }
    if (!p.identity.exists) p.identity = listed && !src.regular ? src.identity : hostFileIdentity(bytes());
    p.listed = true;
    ExeProbe probe = probeExecutableUnmarked(p.hostPath, german);
    p.kind = std::move(probe.kind);
    p.moduleName = std::move(probe.moduleName);
    p.description = std::move(probe.description);
    p.marker = std::move(probe.marker);
    p.origin = probe.origin;
    p.markerDue = !rules.modulesMode && p.kind == "NE" && p.marker.isEmpty();
    if (p.markerDue) p.lookupName = p.moduleName;
    p.version = (p.kind == "NE" || p.kind == "PE" || p.kind == "LE") ? fileVersionText(p.hostPath, german)
                                                                     : QStringLiteral("--");
    // The texts as the line shows them.
    p.sizeText = sizeText(p.length, rules.graphicalSize);
    p.name = withoutControls(AnsiUpper(src.shownName));
    p.moduleName = withoutControls(std::move(p.moduleName));
    p.version = textWithoutControls(std::move(p.version));
    p.description = textWithoutControls(std::move(p.description));
    // What is kept stays for as long as the list is shown: no string keeps the spare room
    // it grew while it was put together.
    p.description.squeeze();
    if (!p.markerDue && !rules.modulesMode)
        p.line = lineOf(int(index) + 1, p.marker, p.sizeText, p.name, p.version, p.moduleName, p.description);
    return p;
}

// Probes the entries of one run on worker threads, each taking the next entry not yet
// taken, while the calling thread takes the results in the order of the entries. The
// calling thread is one of the probing threads: it probes an entry that is due and that no
// worker has taken yet itself, and while a worker has it, the next ones no one has taken;
// so it has work from the start, while the workers are still being started (by the first
// of them, not by the caller), and sleeps only at the end. With
// one thread (or one entry) the calling thread probes each entry itself when it is due.
//
// The workers are started while the caller still reads the folder (start), and wait for
// the entries (begin); once their number is known, no more workers are started than the
// entries are worth.
class ProbePool {
  public:
    ProbePool() = default;
    ~ProbePool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        begun_.notify_all();
        if (starter_.joinable()) starter_.join();
        if (results_)
            for (size_t i = 0; i < sources_->size(); ++i)
                if (state_[i].load() == done) results_->discard(i);
    }
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;

    // Starts up to threads - 1 workers, which wait for begin; with lowerPriority they
    // probe at a lower priority than the caller's.
    void start(int threads, bool lowerPriority) {
        const int workers = threads - 1;
        if (workers < 1 || starter_.joinable()) return;
        lowerPriority_ = lowerPriority;
        if (lowerPriority_) {
            errno = 0;
            const int own = getpriority(PRIO_PROCESS, 0);
            if (errno != 0) lowerPriority_ = false;
            workerNice_ = std::min(19, own + 5);
        }
        const RegionalSettings regional = regionalSettings();
        try {
            starter_ = std::thread([this, regional, workers] {
                // Threads that cannot be had leave the work to the others and the caller.
                std::vector<std::thread> others;
                try {
                    others.reserve(size_t(workers - 1));
                    for (int i = 1; i < workers && !stop_ && i < wanted_.load(); ++i)
                        others.emplace_back([this, regional, i] {
                            if (waitForEntries(i)) work(regional);
                        });
                } catch (...) {
                }
                if (waitForEntries(0)) work(regional);
                for (std::thread& t : others)
                    t.join();
                ended_ = true;
            });
        } catch (...) {
            // No thread to be had: the caller probes every entry itself.
        }
    }

    // The entries to probe; sources stays alive and unchanged until the pool ends.
    void begin(const std::vector<SourceEntry>& sources, const LineRules& rules) {
        sources_ = &sources;
        rules_ = rules;
        // Room for every result, made where it is probed.
        results_.emplace(sources.size());
        state_ = std::make_unique<std::atomic<uint8_t>[]>(sources.size());
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // A worker probes a few dozen entries at the least: a thread costs about as
            // much to start as probing that many.
            wanted_ = int(std::min<size_t>(sources.size() / kEntriesPerWorker, size_t(INT_MAX)));
            begun = true;
        }
        begun_.notify_all();
    }

    // Lets the workers end while the caller takes its turns (pause): at a lower priority
    // they may wait a while for a processor to make their last steps on.
    void finish(const std::function<void()>& pause) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        begun_.notify_all();
        if (!pause || !starter_.joinable()) return;
        while (!ended_) {
            pause();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The result of entry i, once; entries are taken in order. While it waits for a
    // worker, the caller gets its turn (pause) between the entries it probes meanwhile
    // and every few milliseconds of sleep.
    Probed take(size_t i, const std::function<void()>& pause) {
        if (!starter_.joinable() || claim(i)) return probeEntry((*sources_)[i], i, rules_);
        // A worker has it: meanwhile the caller probes entries no one has taken yet, and
        // sleeps only when there are none left.
        while (state_[i].load() != done) {
            if (probeNext()) {
                if (pause) pause();
                continue;
            }
            // Only a caller that waits is woken: a worker that finds no one waiting for its
            // entry takes no lock.
            std::unique_lock<std::mutex> lock(mutex_);
            waitingFor_ = i;
            const bool ready = done_.wait_for(lock, std::chrono::milliseconds(pause ? 5 : 1000),
                                              [&] { return state_[i].load() == done; });
            waitingFor_ = noEntry;
            lock.unlock();
            if (!ready && pause) pause();
        }
        Probed p = results_->take(i);
        state_[i].store(taken);
        if (p.failure) std::rethrow_exception(p.failure);
        return p;
    }

  private:
    static constexpr uint8_t free = 0, claimed = 1, done = 2, taken = 3;
    static constexpr size_t kEntriesPerWorker = 24;

    // Worker `index` (0 for the first) waits for the entries; false when it is not needed.
    // A worker that is needed then takes a descriptor table of its own: the workers open
    // and close a file each all the time, and in one shared table they would wait for each
    // other's opens and closes. Every file a worker opens it also closes (the reuse scope
    // of its probe), and what it uses of the caller's descriptors (the folder read) was
    // open before begin, so it has them in its copy.
    bool waitForEntries(int index) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            begun_.wait(lock, [&] { return begun || stop_; });
            if (stop_ || index >= wanted_) return false;
        }
#if !QUILLMAR_THREAD_SANITIZER
        // (ThreadSanitizer takes a descriptor number for one file in the whole process, and
        // would take a worker's file for another's: under it the workers share the table.)
        ::unshare(CLONE_FILES); // on failure it shares the caller's, as any thread does
#endif
        return true;
    }

    bool claim(size_t i) {
        uint8_t expected = free;
        return state_[i].compare_exchange_strong(expected, claimed);
    }

    void work(const RegionalSettings& regional) {
        // The kind descriptions format numbers with the separators the run began with.
        const RegionalSettingsScope scope(regional);
        // A caller that lets events through keeps its thread ahead of the workers, so that
        // its window answers promptly while every core probes. The nice value is the
        // thread's own on Linux.
        if (lowerPriority_) setpriority(PRIO_PROCESS, 0, workerNice_);
        while (probeNext()) {
        }
    }

    // Probes the next entry that no one has taken; false when there is none left.
    bool probeNext() {
        const std::vector<SourceEntry>& sources = *sources_;
        size_t i = 0;
        do {
            i = next_.fetch_add(1);
            if (i >= sources.size() || stop_) return false;
        } while (!claim(i)); // the caller took it when it was due
        Probed p;
        try {
            p = probeEntry(sources[i], i, rules_);
        } catch (...) {
            p = Probed();
            p.failure = std::current_exception();
        }
        // The first 16-bit module of the run has the list of loaded modules read while
        // the other threads go on; the lines look their modules up in it.
        const bool readModules = p.markerDue && !modulesRead_.exchange(true);
        results_->store(i, std::move(p));
        state_[i].store(done);
        if (waitingFor_.load() == i) {
            // The caller may be between its look at the flag and its sleep: the lock
            // makes it either see the flag or be asleep when it is woken.
            { const std::lock_guard<std::mutex> lock(mutex_); }
            done_.notify_one();
        }
        if (readModules) prepareModuleSnapshot();
        return true;
    }

    // Set by begin, before the workers are let go.
    const std::vector<SourceEntry>* sources_ = nullptr;
    LineRules rules_;
    std::optional<ResultRoom> results_;
    std::unique_ptr<std::atomic<uint8_t>[]> state_; // free, claimed, done or taken, per entry
    static constexpr size_t noEntry = size_t(-1);
    std::atomic<size_t> waitingFor_{noEntry};
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> modulesRead_{false};
    std::atomic<bool> ended_{false}; // every worker is done
    // Workers wanted for the entries (the first counts); until begin, as many as start.
    std::atomic<int> wanted_{INT_MAX};
    bool begun = false; // under mutex_
    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable begun_;
    std::thread starter_; // the first worker; it starts the others and joins them
    bool lowerPriority_ = false;
    int workerNice_ = 0;
};

// Three threads for every four cores: the probing threads open, read and close files all
// the time, and the threads of one process share its descriptor table and memory map;
// beyond about that many they wait on each other longer than they gain.
int defaultProbeThreads() {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, cores - cores / 4);
}

QString sizeTotalText(uint64_t total) {
    return "  (" + formatGrouped(total, false) + " Bytes)";
}

// The entries of one folder that match the pattern (and, with `only`, whose host path
// bytes are among those; each is taken out as it is found, so that a folder named twice
// lists its files once), after those already in `sources`: read here, or taken from
// `entries` (a folder a walk has read already, with its host path's bytes in
// `hostDirectory`). With
// `single` (the run's one folder) the entries take their paths from it, made by the
// thread that probes them; else each entry has its own.
void addFolderSources(std::vector<SourceEntry>& sources, ListingResult& r, const QString& directory,
                      const QString& pattern, QSet<QByteArray>* only, const std::function<void()>& processEvents,
                      const MatchingFiles* entries, const QByteArray& hostDirectory, FolderPaths* single) {
    auto pump = [&] {
        if (processEvents) processEvents();
    };
    const QString dir = withTrailingBackslash(directory);
    std::optional<HostFolder> host;
    if (entries)
        host = HostFolder::ofBytes(hostDirectory);
    else if (const std::optional<QString> hostDir = hostPathOf(directory))
        host = HostFolder::ofPath(*hostDir);
    // A large folder takes a while to read: events go through during the read too.
    const MatchingFiles read = entries ? MatchingFiles() : readMatchingFiles(directory, pattern, processEvents);
    const MatchingFiles& matching = entries ? *entries : read;
    r.directoryUnreadable = r.directoryUnreadable || matching.unreadable;
    if (single) {
        single->dos = dir;
        single->host = host ? host->text : QString();
        single->open = matching.folder;
    }
    sources.reserve(sources.size() + size_t(only ? only->size() : matching.names.size()));
    for (qsizetype i = 0; i < matching.names.size(); ++i) {
        if (i % 256 == 255) pump();
        const QString& name = matching.names[i];
        SourceEntry e;
        if (!single) e.path = dir + name;
        if (host) {
            if (!single) e.hostPath = host->text + name;
            // Most paths are ASCII: their bytes are their text and are not kept twice.
            e.hostBytes = host->keptPathBytes(matching.bytes[size_t(i)], name);
            e.fromFolder = true;
            e.identity = matching.identities[size_t(i)];
            e.regular = matching.regular[size_t(i)];
        }
        if (only && (!host || !only->remove(keptBytesOr(e.hostBytes, e.hostPath)))) continue;
        e.shownName = name;
        sources.push_back(std::move(e));
    }
}

} // namespace

QByteArray FileFacts::hostFileBytes() const {
    return keptBytesOr(hostBytes, hostPath);
}

QString paddedNumber(int number) {
    const int digits = int(QString::number(number).size());
    return QString(std::max(0, 6 - 2 * digits), ' ') + QString::number(number);
}

QString headerLine() {
    return headerLine(germanLanguage());
}

QString noFileFoundMessage(const QString& pattern, bool german) {
    const QString upper = withoutControls(AnsiUpper(pattern));
    return german ? "Keine '" + upper + "'-Datei gefunden." : "No '" + upper + "'-file found.";
}

QString headerLine(bool german) {
    if (german)
        return QString::fromUtf8("\t\t|Dateigröße|\t|Dateiname|\t|Version|\t|Modulname|\t|Beschreibung|");
    return QStringLiteral("\t\t|File Size|\t|File Name|\t|Version|\t|Module Name|\t|Description|");
}

namespace {

QString lineOf(int number, const QString& marker, const QString& size, const QString& name,
               const QString& version, const QString& moduleName, const QString& description) {
    // Made in one piece of the exact length: the list keeps it for as long as it is shown.
    const QString numberText = paddedNumber(number);
    QString line;
    line.reserve(numberText.size() + marker.size() + size.size() + name.size() + version.size() +
                 moduleName.size() + description.size() + 6);
    line += numberText;
    for (const QString* part : {&marker, &size, &name, &version, &moduleName, &description}) {
        line += '\t';
        line += *part;
    }
    return line;
}

} // namespace

QString listLine(const FileFacts& f) {
    return lineOf(f.number, f.marker, f.sizeText, f.name, f.version, f.moduleName, f.description);
}

QString sizeText(uint64_t length, bool graphical) {
    if (!graphical) return formatGrouped(length, true);
    // The list's sizes are 32-bit; a longer (sparse) file gets the bar of the longest
    // such length rather than gigabytes of bars.
    const uint64_t barLength = std::min<uint64_t>(length, UINT32_MAX);
    // Round half to even, as the bar count of the list has always been rounded.
    const double bars = std::nearbyint(double(barLength) / 20000.0 + 1.0);
    return QString(qsizetype(bars), '|');
}

QString locationLineFor(const QString& directory, const QString& pattern) {
    return ' ' + withoutControls(AnsiUpper(withTrailingBackslash(directory)) + AnsiUpper(pattern));
}

QString ListingResult::summary() const {
    return germanLanguage() ? summaryGerman : summaryEnglish;
}

ListingResult ListingEngine::run(const ListingRequest& rq) {
    ListingResult r;
    r.modulesMode = rq.modulesMode;
    const RegionalSettingsScope regional; // one look at the separators for the whole run
    const bool german = rq.german ? *rq.german : germanLanguage();
    auto pump = [&] {
        if (rq.processEvents) rq.processEvents();
    };

    // The sources.
    std::vector<SourceEntry> sources;
    FolderPaths folder;
    // The workers start while the folder is read.
    std::optional<ProbePool> pool;
    pool.emplace();
    // Where the caller lets events through (the window), the workers probe at a lower
    // priority, so that the window's thread keeps its processor.
    pool->start(rq.threads > 0 ? rq.threads : defaultProbeThreads(), bool(rq.processEvents));
    if (rq.modulesMode) {
        r.locationLine.clear();
        MODULEENTRY me;
        for (bool ok = ModuleFirst(&me); ok; ok = ModuleNext(&me)) {
            if (me.hModule == 0) continue;
            const QString name = stripAtNul(me.szModule);
            if (name.size() > 8 || name.contains('.')) continue;
            SourceEntry e;
            e.path = stripAtNul(me.szExePath);
            e.shownName = e.path;
            e.usage = me.wcUsage;
            sources.push_back(std::move(e));
        }
    } else {
        r.locationLine =
            rq.filesMode ? orphansLocationLine(rq.directories) : locationLineFor(rq.directory, rq.pattern);
        const QStringList folders = rq.filesMode ? rq.directories : QStringList{rq.directory};
        QSet<QByteArray> files = rq.files;
        for (const QString& one : folders)
            addFolderSources(sources, r, one, rq.filesMode ? QStringLiteral("*.*") : rq.pattern,
                             rq.filesMode ? &files : nullptr, rq.processEvents, rq.filesMode ? nullptr : rq.entries,
                             rq.hostDirectory, rq.filesMode ? nullptr : &folder);
    }
    pump();

    r.widestSize = 840;
    r.widestName = 850;
    r.widestModuleName = 920;
    r.widestVersion = 680;
    r.widestDescription = descriptionWidth_;
    pump();

    const int count = int(sources.size());
    const QString upperPattern = withoutControls(AnsiUpper(rq.pattern));
    if (!rq.modulesMode && count == 0) {
        r.nothingFound = true;
        if (rq.filesMode && !r.directoryUnreadable) {
            r.notFoundMessage = noUnusedLibraryMessage(german);
        } else if (r.directoryUnreadable) {
            const QString dir =
                withoutControls(rq.filesMode ? rq.directories.join(QStringLiteral("; ")) : rq.directory);
            r.notFoundMessage = german ? "Das Verzeichnis '" + dir + "' kann nicht gelesen werden."
                                       : "The directory '" + dir + "' cannot be read.";
        } else {
            r.notFoundMessage = noFileFoundMessage(rq.pattern, german);
        }
        if (rq.exportText) r.exportText = exchangeText(rq.ddeLinked, r.locationLine, r.lines);
        return r;
    }

    QString firstGerman, firstEnglish;
    if (rq.filesMode) {
        firstGerman = QStringLiteral("unbenutzte Bibliothek");
        firstEnglish = QStringLiteral("unused librar");
    } else if (rq.modulesMode) {
        firstGerman = QStringLiteral("Geladene Module");
        firstEnglish = QStringLiteral("Loaded Modules");
    } else {
        firstGerman = '[' + upperPattern + "]-Datei";
        firstEnglish = '[' + upperPattern + "]-File";
    }
    const QString endingGerman = rq.modulesMode ? QString() : QStringLiteral("en");
    const QString endingEnglish = rq.modulesMode ? QString()
                                  : rq.filesMode ? QStringLiteral("ies")
                                                 : QStringLiteral("s");
    // "1 unused library", "2 unused libraries".
    const QString singularEnglish = rq.filesMode ? QStringLiteral("y") : QString();

    const bool progressShown = count > 1 && rq.showProgress;
    if (progressShown) rq.showProgress();

    r.lines.append(rq.headerLine.isEmpty() ? headerLine(german) : rq.headerLine);
    r.facts.reserve(size_t(count));
    auto widen = [&](int& widest, const QString& text) {
        if (!rq.measureTwips) return;
        const int w = rq.measureTwips(text);
        if (w > widest) widest = w;
    };

    // The prefix's DLL overrides, looked at once for the whole run.
    const std::shared_ptr<const DllOverrides> overrides = prefixDllOverrides();
    pool->begin(sources, LineRules{german, rq.graphicalSize, rq.modulesMode, folder});
    QSet<QString> shared;
    for (int i = 0; i < count; ++i) {
        const SourceEntry& src = sources[size_t(i)];
        Probed p = pool->take(size_t(i), rq.processEvents);
        if (!p.listed) {
            pump();
            continue;
        }
        FileFacts f;
        f.hostPath = std::move(p.hostPath);
        f.hostBytes = std::move(p.hostBytes);
        f.identity = p.identity;
        f.number = i + 1;
        f.path = std::move(p.path);
        f.marker = std::move(p.marker);
        f.moduleName = std::move(p.moduleName);
        f.description = std::move(p.description);
        f.kind = std::move(p.kind);
        f.version = std::move(p.version);
        f.name = std::move(p.name);
        f.size = p.length;
        f.sizeText = std::move(p.sizeText);
        f.origin = p.origin;
        f.dllOverride = libraryOverride(f.origin, fileNamePart(f.path), *overrides);
        r.totalBytes += f.size;
        if (rq.modulesMode)
            f.marker = ("00" + QString::number(src.usage)).right(3);
        else if (p.markerDue)
            f.marker = loadedMarker(p.lookupName);
        widen(r.widestSize, f.sizeText);
        widen(r.widestName, f.name);
        widen(r.widestModuleName, f.moduleName);
        widen(r.widestVersion, f.version);
        widen(r.widestDescription, f.description);
        // Markers, kinds and versions repeat from file to file: the lines share one copy.
        for (QString* repeated : {&f.marker, &f.kind, &f.version}) {
            const auto known = shared.constFind(*repeated);
            if (known != shared.constEnd())
                *repeated = *known;
            else
                shared.insert(*repeated);
        }
        r.lines.append(p.line.isEmpty() ? listLine(f) : std::move(p.line));
        r.facts.push_back(std::move(f));
        if (progressShown && rq.progress) {
            const QString text = QString::number(r.lines.size() - 1) + ' ' +
                                 (german ? firstGerman + endingGerman : firstEnglish + endingEnglish);
            rq.progress(i, count, text);
        }
    }

    // The entries and the pool's results go before the run returns, a piece at a time.
    pool->finish(rq.processEvents);
    pool.reset();
    releaseInPieces(sources, rq.processEvents);
    // Tab stops in dialog units and the horizontal extent in pixels.
    if (rq.measureTwips) {
        const double w = std::max(1, rq.measureTwips(QStringLiteral("a")));
        auto columns = [&](int widest) { return 4 * int(std::floor(widest / w + 1)); };
        auto& t = r.tabStops;
        t[0] = 18;
        t[1] = rq.modulesMode ? 26 : 33;
        t[2] = t[1] + columns(r.widestSize);
        t[3] = t[2] + columns(r.widestName);
        t[4] = t[3] + columns(r.widestVersion);
        t[5] = t[4] + columns(r.widestModuleName);
        const double tpp = rq.twipsPerPixel > 0 ? rq.twipsPerPixel : 15.0;
        r.horizontalExtent = int(std::floor((std::floor(t[5] / 4.0) + 1) * w / tpp)) +
                             int(std::floor(r.widestDescription / tpp));
    }
    descriptionWidth_ = r.widestDescription;

    const int entries = r.entryCount();
    const bool plural = r.lines.size() > 2;
    r.summaryGerman = QString::number(entries) + ' ' + firstGerman + (plural ? endingGerman : QString()) +
                      sizeTotalText(r.totalBytes);
    r.summaryEnglish = QString::number(entries) + ' ' + firstEnglish +
                       (plural ? endingEnglish : singularEnglish) + sizeTotalText(r.totalBytes);
    pump();
    if (progressShown && rq.closeProgress) rq.closeProgress();

    if (rq.exportText) r.exportText = exchangeText(rq.ddeLinked, r.locationLine, r.lines);
    return r;
}
