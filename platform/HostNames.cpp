// Host file names between bytes and texts: UTF-8 where the bytes are UTF-8, code page
// 1252 byte for byte elsewhere, and back through what exists on disk.
#include "platform/HostNames.h"

#include "platform/Codepages.h"

#include <QDir>
#include <QSet>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Decodes strictly: QString::fromUtf8 would drop a leading byte-order mark, which is
// part of the name here.
QString utf8Text(const char* bytes, qsizetype n) {
    // Relies on isValidUtf8 having accepted the bytes: the continuation bytes are read without a
    // check of range or form.
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const uint8_t b = uint8_t(bytes[i]);
        char32_t c = b;
        int extra = 0;
        if (b >= 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            extra = 1;
        }
        // Each continuation byte adds six bits. For C3 9C the lead leaves 3, and (3 << 6) | 0x1C
        // gives 0xDC, "Ü".
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (uint8_t(bytes[i + k]) & 0x3F);
        i += 1 + extra;
        // QString holds UTF-16, so U+1F600 goes in as the pair D83D DE00.
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

// The components of the command-line words whose bytes were no UTF-8, as decoded.
QSet<QString>& byteNames() {
    // One set for the whole process, without a lock: it has to be filled before other threads
    // start to encode names.
    static QSet<QString> names;
    return names;
}

bool entryExists(const QByteArray& path) {
    struct stat st {};
    // lstat, so that a link whose target is gone still counts as an entry with that name.
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

bool isValidUtf8(const char* bytes, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0, least = 0;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return false; // a continuation byte, an overlong lead or beyond U+10FFFF
        }
        // A sequence cut off by the end of the name is refused before its missing bytes are read.
        if (extra > n - i - 1) return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t t = uint8_t(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // The lead byte alone does not settle it: E0 80 80 has the right shape but decodes to 0,
        // below the 0x800 that three bytes must reach, and F4 90 80 80 lies beyond U+10FFFF.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += 1 + extra;
    }
    return true;
}

QString decodeHostName(const char* bytes, qsizetype n) {
    if (!bytes || n <= 0) return QString();
    // The order matters: ASCII is also valid UTF-8, and the code page reading is the last resort
    // because it would accept UTF-8 bytes too and show "Ü" as two characters.
    if (isAsciiText(QByteArrayView(bytes, n))) return QString::fromLatin1(bytes, n);
    if (isValidUtf8(bytes, n)) return utf8Text(bytes, n);
    return ansiToUnicode(bytes, n);
}

QString decodeHostName(const QByteArray& bytes) {
    return decodeHostName(bytes.constData(), bytes.size());
}

QString decodeHostPath(const QByteArray& bytes) {
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    if (isAsciiText(QByteArrayView(p, n))) return QString::fromLatin1(p, n);
    QString out;
    out.reserve(n);
    qsizetype start = 0;
    // Cutting at the "/" byte is sound in UTF-8, where it never occurs inside a longer sequence.
    // Decoding each component alone keeps one old name from changing how its neighbours are read.
    // Empty components add nothing, so doubled and trailing slashes survive.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && p[end] != '/')
            ++end;
        out += decodeHostName(p + start, end - start);
        if (end < n) out += QLatin1Char('/');
        start = end + 1;
    }
    return out;
}

QByteArray encodeHostNameIn(const QByteArray& directoryBytes, QStringView name) {
    if (isAsciiText(name)) return name.toLatin1();
    const QByteArray utf8 = name.toUtf8();
    // Only a text that code page 1252 holds whole can have been decoded from its bytes.
    const QByteArray ansi = unicodeToAnsi(name.toString());
    // The round trip filters out texts with characters the code page lacks; those can only be
    // UTF-8. "Ü" passes, with C3 9C and DC as its two candidates.
    if (ansi == utf8 || ansiToUnicode(ansi) != name) return utf8;
    const QByteArray prefix = directoryBytes.isEmpty()
                                  ? QByteArray()
                                  : (directoryBytes.endsWith('/') ? directoryBytes : directoryBytes + '/');
    // Both spellings are probed on disk, UTF-8 first, so the answer for one text can change as
    // entries come and go. An empty prefix probes in the current folder.
    if (entryExists(prefix + utf8)) return utf8;
    if (entryExists(prefix + ansi)) return ansi;
    // A new entry: the bytes the user gave for it, else UTF-8.
    return byteNames().contains(name.toString()) ? ansi : utf8;
}

QByteArray joinHostBytes(const QByteArray& folderBytes, const QByteArray& name) {
    return folderBytes.endsWith('/') ? folderBytes + name : folderBytes + '/' + name;
}

namespace {

// An overload beside the one in HostFiles.h: this one keeps the whole path as the folder and only
// adds the slash where it is missing.
HostFolder hostFolderOf(const QString& text, QByteArray bytes) {
    HostFolder f;
    f.text = text.endsWith('/') ? text : text + '/';
    if (!bytes.endsWith('/')) bytes += '/';
    f.ascii = isAsciiText(QByteArrayView(bytes));
    f.bytes = std::move(bytes);
    return f;
}

} // namespace

HostFolder HostFolder::ofPath(const QString& hostPath) {
    // May look at the disk for a name that is not ASCII, through encodeHostPath.
    return hostFolderOf(hostPath, encodeHostPath(hostPath));
}

HostFolder HostFolder::ofBytes(const QByteArray& hostBytes) {
    // The given bytes are kept as they are, not encoded again from the text, so a folder whose two
    // spellings both exist stays the one that was read.
    return hostFolderOf(decodeHostPath(hostBytes), hostBytes);
}

QString decodeHostArgument(const QByteArray& bytes) {
    // For the bytes "out/" and FF, "out" is valid and skipped, while FF is noted as "ÿ". When
    // encodeHostNameIn later finds neither spelling on disk, that note makes it choose FF. The
    // note is by name alone, whatever folder the name is used in.
    for (const QByteArray& part : bytes.split('/'))
        if (!part.isEmpty() && !isValidUtf8(part.constData(), part.size()))
            byteNames().insert(decodeHostName(part));
    return decodeHostPath(bytes);
}

QStringList givenByteNames() {
    return QStringList(byteNames().cbegin(), byteNames().cend());
}

void noteGivenByteNames(const QStringList& names) {
    // Adds to the names already noted; a repeated one is kept once.
    for (const QString& n : names)
        byteNames().insert(n);
}

QByteArray encodeHostPath(const QString& path) {
    if (isAsciiText(path)) return path.toLatin1();
    QByteArray out;
    out.reserve(path.size() * 2);
    qsizetype start = 0;
    const qsizetype n = path.size();
    while (start <= n) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0) end = n;
        // What is encoded so far serves as the folder for the next component, so each probe
        // happens in the real parent. This is why the path has to be built from left to right.
        if (end > start) out += encodeHostNameIn(out, QStringView(path).mid(start, end - start));
        if (end < n) out += '/';
        start = end + 1;
    }
    return out;
}

QString currentHostDirectory() {
    // With a null buffer getcwd allocates one of the right size, which has to go back through
    // free.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? decodeHostPath(QByteArray(cwd.get())) : QString();
}

QString absoluteHostPath(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = path.startsWith(QLatin1Char('/')) ? path : currentHostDirectory() + QLatin1Char('/') + path;
    p = QDir::cleanPath(p);
    // The size check keeps "/" itself whole.
    if (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

QString canonicalHostPath(const QString& path) {
    if (path.isEmpty()) return QString();
    // realpath allocates its result as well, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(encodeHostPath(path).constData(), nullptr),
                                                     &std::free);
    return real ? decodeHostPath(QByteArray(real.get())) : QString();
}

std::optional<QString> readHostLink(const QString& path) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(encodeHostPath(path).constData(), buf, sizeof buf);
    // readlink cuts a long target short without an error, so a full buffer is taken as a failure.
    // It also writes no final zero, which is why the length is passed on below.
    if (n < 0 || size_t(n) >= sizeof buf) return std::nullopt;
    return decodeHostPath(QByteArray(buf, qsizetype(n)));
}
