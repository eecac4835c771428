// INI files read and written with the Windows profile rules; a write touches only its
// own line and replaces the file atomically, and parsed files are kept while unchanged.
#include "platform/Profile.h"

#include "platform/ByteReader.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Kernel.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kMaxProfileSize = 64ull * 1024 * 1024;
constexpr size_t kMaxCachedFiles = 8;

struct Line {
    qsizetype start = 0; // first byte of the line
    qsizetype end = 0;   // one past its last byte, line end not included (nor a CR before LF)
    qsizetype next = 0;  // start of the following line
    bool isSection = false;
    bool isKey = false;
    QString name;                           // section or key name, trimmed
    qsizetype valueStart = 0, valueEnd = 0; // trimmed value bytes of a key line
};

struct Parsed {
    QByteArray bytes;
    std::vector<Line> lines;
    QByteArray lineEnd; // what new lines end with
};

struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileKey&) const = default;
};

struct CacheEntry {
    FileKey key;
    int64_t readNs = 0; // wall clock when the bytes were read
    std::shared_ptr<const Parsed> parsed;
    uint64_t lastUse = 0;
};

std::mutex cacheMutex;
std::map<QString, CacheEntry> cache;
uint64_t useClock = 0;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void trim(const QByteArray& b, qsizetype& from, qsizetype& to) {
    while (from < to && isBlank(b[from]))
        ++from;
    while (to > from && isBlank(b[to - 1]))
        --to;
}

std::shared_ptr<Parsed> parse(QByteArray bytes) {
    auto p = std::make_shared<Parsed>();
    p->bytes = std::move(bytes);
    const QByteArray& b = p->bytes;
    const qsizetype n = b.size();

    // The first line end decides the style of the lines a write adds.
    const qsizetype firstLf = b.indexOf('\n');
    p->lineEnd =
        (firstLf > 0 && b[firstLf - 1] == '\r') || firstLf < 0 ? QByteArray("\r\n") : QByteArray("\n");

    qsizetype pos = 0;
    while (pos < n) {
        Line line;
        line.start = pos;
        qsizetype lf = b.indexOf('\n', pos);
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
        if (from < to && b[from] == '[') {
            const qsizetype close = b.indexOf(']', from + 1);
            if (close >= 0 && close < to) {
                qsizetype nf = from + 1, nt = close;
                trim(b, nf, nt);
                line.isSection = true;
                line.name = ansiToUnicode(b.constData() + nf, nt - nf);
            }
        } else if (from < to && b[from] != ';') {
            const qsizetype eq = b.indexOf('=', from);
            if (eq >= 0 && eq < to) {
                qsizetype kf = from, kt = eq;
                trim(b, kf, kt);
                qsizetype vf = eq + 1, vt = to;
                trim(b, vf, vt);
                line.isKey = true;
                line.name = ansiToUnicode(b.constData() + kf, kt - kf);
                line.valueStart = vf;
                line.valueEnd = vt;
            }
        }
        p->lines.push_back(std::move(line));
        pos = p->lines.back().next;
    }
    return p;
}

bool statKey(const QString& hostPath, FileKey& key, struct stat& st) {
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0) return false;
    key.dev = st.st_dev;
    key.ino = st.st_ino;
    key.size = st.st_size;
    key.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

// File times come from a coarse clock; a change this close to a read may not show.
constexpr int64_t kRacyNs = 1000000000;

int64_t nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

enum class Load { Ok, Missing, Unreadable };

// The parsed file, from the cache when size, times and inode are as they were.
Load load(const QString& hostPath, std::shared_ptr<const Parsed>& out) {
    FileKey key;
    struct stat st {};
    if (!statKey(hostPath, key, st))
        return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Unreadable;
    if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) > kMaxProfileSize) return Load::Unreadable;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache.find(hostPath);
        // A file changed within the same clock tick as our read may keep size and
        // times; only an entry read well after the file's last change is trusted.
        if (it != cache.end() && it->second.key == key && key.mtimeNs < it->second.readNs - kRacyNs &&
            key.ctimeNs < it->second.readNs - kRacyNs) {
            it->second.lastUse = ++useClock;
            out = it->second.parsed;
            return Load::Ok;
        }
    }
    const int64_t readNs = nowNs();
    ByteReader reader = ByteReader::openFile(hostPath);
    if (!reader.valid() || reader.size() > kMaxProfileSize) return Load::Unreadable;
    QByteArray bytes = reader.bytesAvailable(0, reader.size());
    if (uint64_t(bytes.size()) != reader.size()) return Load::Unreadable;
    std::shared_ptr<const Parsed> parsed = parse(std::move(bytes));
    {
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

void forget(const QString& hostPath) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.erase(hostPath);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first section line with that name, or -1.
qsizetype findSection(const Parsed& p, const QString& section) {
    for (size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].isSection && sameName(p.lines[i].name, section)) return qsizetype(i);
    return -1;
}

// Index of the first key line with that name inside the section starting at line s.
qsizetype findKey(const Parsed& p, qsizetype s, const QString& key) {
    for (size_t i = size_t(s) + 1; i < p.lines.size() && !p.lines[i].isSection; ++i)
        if (p.lines[i].isKey && sameName(p.lines[i].name, key)) return qsizetype(i);
    return -1;
}

QString cleanName(const QString& name) {
    QString s = name;
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Writes bytes to a new file beside the target and renames it over the target, so a
// reader sees either the old file or the new one, and a failure leaves the old one.
bool replaceFile(const QString& target, const QByteArray& bytes) {
    const QFileInfo info(target);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.fileName());
    struct stat old {};
    const bool hadOld = ::stat(QFile::encodeName(target).constData(), &old) == 0;

    static std::atomic<unsigned> counter{0};
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dir + "/." + base + ".tmp" + QByteArray::number(qint64(::getpid())) + "-" +
              QByteArray::number(counter.fetch_add(1));
        // 0666 lets the umask decide for a new file, as for any file the user creates.
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = true;
    if (hadOld) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (ok && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; an ordinary user's file keeps its group
            // where the user belongs to it, and that is all that can be kept.
        }
    }
    ok = ok && writeAll(fd, bytes.constData(), size_t(bytes.size()));
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(tmp.constData());
        return false;
    }
    // The rename itself lasts only once the folder is on disk.
    int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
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
                                                      const QString& file) {
    std::vector<std::optional<QString>> values(size_t(keys.size()));
    const QString host = profileHostPath(file);
    if (host.isEmpty()) return values;
    std::shared_ptr<const Parsed> p;
    if (load(host, p) != Load::Ok) return values;
    // No name asks for nothing: a "[]" or "=x" line in the file is not found by it.
    const QString sectionName = cleanName(section);
    const qsizetype s = sectionName.isEmpty() ? -1 : findSection(*p, sectionName);
    if (s < 0) return values;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString keyName = cleanName(keys[i]);
        const qsizetype k = keyName.isEmpty() ? -1 : findKey(*p, s, keyName);
        if (k < 0) continue;
        const Line& line = p->lines[size_t(k)];
        values[size_t(i)] =
            ansiToUnicode(p->bytes.constData() + line.valueStart, line.valueEnd - line.valueStart);
    }
    return values;
}

std::optional<QString> readProfileValue(const QString& section, const QString& key, const QString& file) {
    return readProfileValues(section, QStringList{key}, file).front();
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                            QString& out, int size, const QString& file) {
    if (size <= 0) {
        out.clear();
        return 0;
    }
    const std::optional<QString> value = readProfileValue(section, key, file);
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

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file) {
    const QString sectionName = cleanName(section);
    const QString keyName = cleanName(key);
    if (sectionName.isEmpty() || keyName.isEmpty() || hasLineBreak(sectionName) || hasLineBreak(keyName) ||
        hasLineBreak(value) || sectionName.contains(u']') || keyName.contains(u'=') ||
        keyName.startsWith(u';') || keyName.startsWith(u'['))
        return false;
    QString host = profileHostPath(file);
    if (host.isEmpty()) return false;
    // Write through a symlink to the file it names, not over the link.
    const QFileInfo info(host);
    if (info.isSymLink() && info.exists()) host = info.canonicalFilePath();

    std::shared_ptr<const Parsed> p;
    const Load state = load(host, p);
    if (state == Load::Unreadable) return false; // never replace a file that could not be read whole
    if (state == Load::Missing) p = parse(QByteArray());

    // Written as given (" 2.31" keeps its blank in the file); reads trim it.
    const QByteArray v = unicodeToAnsi(value);
    const QByteArray& b = p->bytes;
    const QByteArray& eol = p->lineEnd;
    QByteArray result;

    const qsizetype s = findSection(*p, sectionName);
    if (s >= 0) {
        const qsizetype k = findKey(*p, s, keyName);
        if (k >= 0) {
            const Line& line = p->lines[size_t(k)];
            const qsizetype eq = b.indexOf('=', line.start);
            if (b.mid(eq + 1, line.end - eq - 1) == v)
                return true; // already there; leave the file and its time alone
            // Only the value changes: the key's own spelling and indentation stay.
            result = b.left(eq + 1) + v + b.mid(line.end);
        } else {
            // After the section's last line that holds anything, so blank lines that
            // part it from the next section stay where they are.
            size_t last = size_t(s);
            for (size_t i = size_t(s) + 1; i < p->lines.size() && !p->lines[i].isSection; ++i) {
                qsizetype f = p->lines[i].start, t = p->lines[i].end;
                trim(b, f, t);
                if (f < t) last = i;
            }
            const Line& after = p->lines[last];
            const QByteArray added = unicodeToAnsi(keyName) + "=" + v + eol;
            // The file ends without a line end, or with a lone CR: the last line gets
            // a whole one before the new key.
            if (after.next == b.size() && !b.endsWith('\n'))
                result = b.left(after.end) + eol + added;
            else
                result = b.left(after.next) + added + b.mid(after.next);
        }
    } else {
        result = b;
        if (result.endsWith('\r')) result.chop(1); // a lone CR becomes a whole line end
        if (!result.isEmpty() && !result.endsWith('\n')) result += eol;
        result += "[" + unicodeToAnsi(sectionName) + "]" + eol + unicodeToAnsi(keyName) + "=" + v + eol;
    }
    forget(host);
    const bool ok = replaceFile(host, result);
    forget(host);
    return ok;
}

void clearProfileCache() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.clear();
}
