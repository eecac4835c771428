// Reads the DLL overrides out of a prefix's user.reg, line by line, in bounded pieces.
#include "platform/DllOverrides.h"

#include "platform/ByteReader.h"
#include "platform/Drives.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"

#include <sys/stat.h>

#include <mutex>

namespace {

// Turns the text of a prefix's registry file into a hash of case-folded module names and their
// override strings. Both entry points push pieces into a reader, which rebuilds physical lines,
// joins continued ones and parses each finished line; finish() must come last, because it flushes
// a last line without a newline and moves the result out. Lookups then try up to four spellings of
// a name. The table of the prefix in use is cached behind a mutex and shared with callers.
constexpr qsizetype kPiece = 64 * 1024;
constexpr uint64_t kReadLimit = 64ull * 1024 * 1024;
constexpr qsizetype kMaxLine = 64 * 1024;
constexpr QLatin1StringView kHeader("WINE REGISTRY Version ");
constexpr QLatin1StringView kOverridesKey("software\\wine\\dlloverrides");

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Decodes an escaped text starting at `at` up to the unescaped `end` character, which is
// not part of it; `at` is left after that character. False when the line ends first.
bool decodeEscaped(QByteArrayView line, qsizetype& at, char end, QString& out) {
    out.clear();
    // Raw bytes are decoded as whole runs, so a multi-byte UTF-8 sequence is never cut. Both `end`
    // and the backslash are ASCII and cannot occur inside one.
    qsizetype run = at; // start of the raw bytes not yet decoded
    auto flush = [&](qsizetype upTo) {
        if (upTo > run) out += QString::fromUtf8(line.sliced(run, upTo - run));
    };
    while (at < line.size()) {
        const char c = line[at];
        if (c == end) {
            flush(at);
            ++at;
            return true;
        }
        if (c != '\\') {
            ++at;
            continue;
        }
        flush(at);
        ++at;
        if (at >= line.size()) return false;
        const char e = line[at++];
        switch (e) {
        case 'n':
            out += QChar(u'\n');
            break;
        case 'r':
            out += QChar(u'\r');
            break;
        case 't':
            out += QChar(u'\t');
            break;
        case 'a':
            out += QChar(u'\a');
            break;
        case 'b':
            out += QChar(u'\b');
            break;
        case 'e':
            out += QChar(char16_t(0x1B));
            break;
        case 'f':
            out += QChar(u'\f');
            break;
        case 'v':
            out += QChar(u'\v');
            break;
        case 'x': {
            char16_t unit = 0;
            int digits = 0;
            while (digits < 4 && at < line.size() && isHexDigit(line[at])) {
                // Four digits at most keep the value within 16 bits: "\xe4" gives 14 * 16 + 4 =
                // 228. A surrogate pair comes from two escapes appended one after the other.
                unit = char16_t(unit * 16 + hexValue(line[at++]));
                ++digits;
            }
            // "\x" without a digit stands for the letter itself.
            out += digits > 0 ? QChar(unit) : QChar(u'x');
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                char16_t unit = char16_t(e - '0');
                // Stops after three digits: "\1234" gives (1 * 8 + 2) * 8 + 3 = 83, the letter S,
                // and the 4 stays ordinary text.
                for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7';
                     ++digits)
                    unit = char16_t(unit * 8 + (line[at++] - '0'));
                out += QChar(unit);
            } else {
                // "\\", "\"" and any other character stand for themselves; a byte of a
                // UTF-8 sequence after the backslash starts a new run.
                if (uchar(e) >= 0x80) {
                    run = at - 1;
                    // Continues the outer loop, skipping the `run = at` below, which would lose
                    // the byte just put back into the run.
                    continue;
                }
                out += QLatin1Char(e);
            }
        }
        run = at;
    }
    return false;
}

} // namespace

// Takes the file's bytes piece by piece and hands each whole line (continuations joined)
// to the parser; lines over the bound are dropped whole.
class UserRegReader {
  public:
    // Pieces may end anywhere, even inside an escape: a tail without a newline waits in pending_
    // for the next call.
    void feed(QByteArrayView bytes) {
        while (!bytes.isEmpty() && !full()) {
            const qsizetype newline = bytes.indexOf('\n');
            const QByteArrayView part = newline < 0 ? bytes : bytes.first(newline);
            if (!overlong_) {
                // Once a line is too long its remaining bytes are not stored, so memory stays
                // bounded however far away the next newline is.
                if (pending_.size() + part.size() > kMaxLine) {
                    overlong_ = true;
                    pending_.clear();
                } else {
                    pending_.append(part);
                }
            }
            if (newline < 0) return;
            endLine();
            bytes = bytes.sliced(newline + 1);
        }
    }
    DllOverrides finish() {
        // A file that ends right after a continuation backslash has an empty pending_ but a
        // gathered logical_, hence the test of continued_.
        if (!pending_.isEmpty() || overlong_ || continued_) endLine();
        return std::move(result_);
    }
    // True for either reason to stop: the table has reached its limit, or the first line was not
    // the header. The reading loops test it too, so the rest of the file is not read.
    bool full() const { return result_.entries_.size() >= DllOverrides::kMaxEntries || rejected_; }

  private:
    void endLine() {
        QByteArrayView line(pending_);
        // Goes before the backslash test, so that a continuation is also recognised in a file with
        // CR LF line ends.
        if (line.endsWith('\r')) line.chop(1);
        const bool wasContinued = continued_;
        continued_ = false;
        if (overlong_) {
            // The whole logical line goes, with what it had gathered.
            overlong_ = false;
            dropLogical_ = true;
        }
        if (wasContinued) {
            // A continuation line: its leading blanks are indentation.
            while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
                line = line.sliced(1);
        }
        if (line.endsWith('\\')) {
            continued_ = true;
            line.chop(1);
        }
        if (!dropLogical_) {
            // The joined line has the same bound as a physical one: two pieces of 40 KiB pass
            // singly but are dropped together. dropLogical_ then holds until the last
            // continuation, so that no remainder is parsed as a line of its own.
            if (logical_.size() + line.size() > kMaxLine)
                dropLogical_ = true;
            else
                logical_.append(line);
        }
        // `line` is a view into pending_, so this may only happen after the append.
        pending_.clear();
        if (continued_) return;
        if (!dropLogical_) takeLine(logical_);
        dropLogical_ = false;
        logical_.clear();
    }

    void takeLine(const QByteArray& line) {
        if (!headerSeen_) {
            headerSeen_ = true;
            // Only the start of the line is compared, so the version number does not matter. An
            // empty first line rejects the file as well.
            if (!line.startsWith(QByteArrayView(kHeader.data(), kHeader.size()))) rejected_ = true;
            return;
        }
        if (line.isEmpty()) return;
        if (line.front() == '[') {
            qsizetype at = 1;
            QString key;
            // Each section line sets this anew, so a subkey or a malformed header ends the
            // section. The doubled backslashes are decoded before the comparison, and the
            // timestamp after the bracket is ignored.
            inOverrides_ =
                decodeEscaped(line, at, ']', key) && key.compare(kOverridesKey, Qt::CaseInsensitive) == 0;
            return;
        }
        if (!inOverrides_ || line.front() != '"') return;
        qsizetype at = 1;
        QString name, value;
        if (!decodeEscaped(line, at, '"', name) || at >= line.size() || line[at] != '=') return;
        ++at;
        QByteArrayView rest = QByteArrayView(line).sliced(at);
        // An expandable string is a string too; dword:, hex: and the other types are not.
        if (rest.startsWith("str(2):")) {
            // `at` and `rest` move together: in "a"=str(2):"b" `at` goes from 4 to 11, the opening
            // quote of the value.
            at += 7;
            rest = rest.sliced(7);
        }
        if (!rest.startsWith('"')) return;
        ++at;
        if (!decodeEscaped(line, at, '"', value) || name.isEmpty()) return;
        // A name that occurs again, in whatever case, replaces the earlier value. An empty value
        // is kept as an entry.
        result_.entries_.insert(name.toCaseFolded(), value);
    }

    QByteArray pending_; // the physical line read so far
    QByteArray logical_; // the physical lines of a continued line, joined
    // overlong_ concerns the physical line being read; the other two span the lines of a continued
    // one.
    bool overlong_ = false, continued_ = false, dropLogical_ = false;
    bool headerSeen_ = false, rejected_ = false, inOverrides_ = false;
    DllOverrides result_;
};

// The name is compared whole: no folder is stripped from it here.
std::optional<QString> DllOverrides::overrideFor(QStringView fileName) const {
    if (entries_.isEmpty() || fileName.isEmpty()) return std::nullopt;
    const QString name = fileName.toString().toCaseFolded();
    QString names[2] = {name, QString()};
    // The size test keeps a bare ".dll" from yielding an empty second name.
    if (name.endsWith(QLatin1String(".dll")) && name.size() > 4) names[1] = name.chopped(4);
    // The star is the outer loop, so "comctl32" is preferred to "*comctl32.dll" when
    // "COMCTL32.DLL" is asked for.
    for (const QLatin1StringView star : {QLatin1StringView(""), QLatin1StringView("*")})
        for (const QString& n : names) {
            if (n.isEmpty()) continue;
            const auto found = entries_.constFind(star + n);
            if (found != entries_.constEnd()) return *found;
        }
    return std::nullopt;
}

DllOverrides parseDllOverrides(QByteArrayView text) {
    UserRegReader reader;
    for (qsizetype at = 0; at < text.size() && !reader.full(); at += kPiece)
        reader.feed(text.sliced(at, std::min(kPiece, text.size() - at)));
    return reader.finish();
}

DllOverrides readDllOverrides(const QString& hostPath) {
    const ByteReader file = ByteReader::openFile(hostPath);
    UserRegReader reader;
    const uint64_t size = std::min<uint64_t>(file.size(), kReadLimit);
    QByteArray piece;
    for (uint64_t at = 0; at < size && !reader.full(); at += uint64_t(kPiece)) {
        piece = file.bytesAvailable(at, std::min<uint64_t>(uint64_t(kPiece), size - at));
        // What was gathered before a failed read is still returned.
        if (piece.isEmpty()) break;
        reader.feed(piece);
    }
    return reader.finish();
}

std::shared_ptr<const DllOverrides> prefixDllOverrides() {
    static std::mutex mutex;
    static std::shared_ptr<const DllOverrides> cached;
    static QString cachedPath;
    static FileIdentity cachedIdentity;
    // prefixDirectory() takes and releases the drive lock before the mutex below is taken, so the
    // two are not nested here.
    const QString path = prefixDirectory() + QStringLiteral("/user.reg");
    struct stat st {};
    // Taken before the file is read: if it changes in between, the older identity is stored and
    // the next call reads again. A failed stat leaves zeros, so a missing file is cached as an
    // empty table until one appears.
    if (::stat(encodeHostPath(path).constData(), &st) != 0) st = {};
    const FileIdentity identity = FileIdentity::of(st);
    const std::lock_guard<std::mutex> lock(mutex);
    // The path is compared too, since missing files in two prefixes have the same zeroed identity.
    if (!cached || path != cachedPath || !identity.sameFileAs(cachedIdentity)) {
        // Read under the lock, so simultaneous first callers wait for one read. Callers holding
        // the previous table keep it alive through their own pointer. Anything but a regular file,
        // such as a pipe, is not opened.
        cached = std::make_shared<const DllOverrides>(
            st.st_ino != 0 && S_ISREG(st.st_mode) ? readDllOverrides(path) : DllOverrides());
        cachedPath = path;
        cachedIdentity = identity;
    }
    return cached;
}
