// Finding the desktop's text editor through the freedesktop.org associations.
#include "platform/TextEditor.h"

#include "platform/ByteReader.h"
#include "platform/HostNames.h"
#include "platform/Programs.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <map>

namespace {

// Turns a file path into a command line that opens it in a text editor. Candidate desktop ids are
// gathered from the association lists in order of preference. Each id is then looked up as an
// entry whose Exec line is unescaped, split into words and given the file. The first candidate
// whose program can be found wins, and $VISUAL and a fixed list of editors are tried only after
// all of them fail. Nothing is started or kept here, so each call reads the files and the
// environment afresh.
constexpr uint64_t listFileBytes = 256 * 1024;
constexpr char textMime[] = "text/plain";

// The sections of a small key file: section -> key -> value (first value wins).
using KeyFile = std::map<QString, std::map<QString, QString>>;

// An unreadable file gives an empty map, which callers treat like a file with no entries. Text
// past listFileBytes is ignored. A section that appears twice is merged, and try_emplace keeps the
// earlier value of a repeated key.
KeyFile readKeyFile(const QString& hostPath) {
    KeyFile out;
    const ByteReader reader = ByteReader::openFile(hostPath);
    if (!reader.valid()) return out;
    const QString text = QString::fromUtf8(reader.bytesAvailable(0, std::min(reader.size(), listFileBytes)));
    QString section;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).toString();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without "=" as well as lines whose key would be empty.
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed().toString();
        out[section].try_emplace(key, line.mid(equals + 1).trimmed().toString());
    }
    return out;
}

// A missing section, a missing key and an empty value all come back as an empty string.
QString valueOf(const KeyFile& file, const QString& section, const QString& key) {
    const auto s = file.find(section);
    if (s == file.end()) return {};
    const auto k = s->second.find(key);
    return k == s->second.end() ? QString() : k->second;
}

// The value escapes of a desktop entry string: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps its backslash, so that \" reaches the quote handling of
        // desktopExecWords intact.
        default: out += u'\\'; out += next; break;
        }
    }
    return out;
}

QStringList desktopIdsFor(const QStringList& configDirs, const QStringList& dataDirs) {
    QStringList lists;
    // The variable may name several desktops, and the list file names are lower case:
    // "ubuntu:GNOME" looks for ubuntu-mimeapps.list, then gnome-mimeapps.list, in each folder.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
    auto addLists = [&](const QString& folder) {
        for (const QString& desktop : desktops)
            lists << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    };
    for (const QString& folder : configDirs)
        addLists(folder);
    for (const QString& folder : dataDirs)
        addLists(folder + QStringLiteral("/applications"));

    QStringList ids;
    // An id named again keeps its first, more preferred place.
    auto take = [&ids](const QString& value) {
        for (const QString& id : value.split(u';', Qt::SkipEmptyParts))
            if (!ids.contains(id.trimmed())) ids << id.trimmed();
    };
    // The section is the outer loop, so a default from the last list still outranks an added
    // association from the first.
    for (const char* section : {"Default Applications", "Added Associations"})
        for (const QString& list : lists)
            take(valueOf(readKeyFile(list), QString::fromLatin1(section), QString::fromLatin1(textMime)));
    for (const QString& folder : dataDirs)
        take(valueOf(readKeyFile(folder + QStringLiteral("/applications/mimeinfo.cache")),
                     QStringLiteral("MIME Cache"), QString::fromLatin1(textMime)));
    return ids;
}

// An absolute path must be an executable file and a bare name is searched on PATH. A relative path
// with a slash is refused, as it would depend on the current folder.
QString findProgram(const QString& word) {
    if (word.startsWith(u'/')) {
        const QFileInfo info(word);
        return info.isFile() && info.isExecutable() ? word : QString();
    }
    if (word.contains(u'/')) return {};
    return QStandardPaths::findExecutable(word);
}

std::optional<QStringList> commandOfEntry(const QString& id, const QStringList& dataDirs, const QString& file) {
    // A desktop id names applications/<id>, or a subfolder of it for each "-".
    if (id.isEmpty() || id.contains(u'/') || !id.endsWith(QLatin1String(".desktop"))) return std::nullopt;
    for (const QString& folder : dataDirs) {
        const QString path = folder + QStringLiteral("/applications/") + id;
        const KeyFile entry = readKeyFile(path);
        const QString group = QStringLiteral("Desktop Entry");
        // A missing or unreadable file has no such group either, so the search moves on to the
        // next data folder.
        if (entry.find(group) == entry.end()) continue;
        auto is = [&](const char* key) {
            return valueOf(entry, group, QString::fromLatin1(key)).compare(QLatin1String("true")) == 0;
        };
        // The first folder holding the entry decides. Returning here instead of continuing lets a
        // user's hidden copy mask the system's entry of the same id.
        if (is("Terminal") || is("Hidden")) return std::nullopt;
        const QString tryExec = unescapeValue(valueOf(entry, group, QStringLiteral("TryExec")));
        if (!tryExec.isEmpty() && findProgram(tryExec).isEmpty()) return std::nullopt;
        // Two layers of escaping are undone in this order: the key file's, then the quoting of
        // Exec. Inside quotes, four backslashes in the file become two after unescapeValue and one
        // in the finished word.
        QStringList words = desktopExecWords(unescapeValue(valueOf(entry, group, QStringLiteral("Exec"))), file);
        if (words.isEmpty()) return std::nullopt;
        const QString program = findProgram(words.first());
        if (program.isEmpty()) return std::nullopt;
        words.first() = program;
        return words;
    }
    return std::nullopt;
}

} // namespace

// Scans exec once, character by character. With /t/my notes.txt, the value gedit --name="a b" %U
// gives gedit, --name=a b and /t/my notes.txt. The path is appended to the current word and never
// scanned itself, so its spaces and percent signs stay as they are.
QStringList desktopExecWords(const QString& exec, const QString& hostFile) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    bool fileGiven = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Within quotes, blanks and "%" are ordinary characters, and a backslash takes the next
        // character literally.
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            // Set at the quote itself, so that "" still yields an empty argument.
            inWord = true;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else if (c == u'%' && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == u'%') {
                word += u'%';
            } else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
                // Only the first file code inserts the path; a later one that stands alone leaves
                // no word behind.
                if (!fileGiven) word += hostFile;
                fileGiven = true;
            }
            // Other field codes (%i, %c, %k and the deprecated ones) are dropped; a word
            // made of nothing else goes with them.
            inWord = inWord || !word.isEmpty();
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return {};
    if (inWord) words << word;
    if (words.isEmpty()) return {};
    // Checked after the empty test, so a value without a program never yields the file as the
    // program.
    if (!fileGiven) words << hostFile;
    return words;
}

std::optional<QStringList> textEditorCommand(const QString& hostFile) {
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // An id that cannot be used is passed over, and the next one is tried.
    for (const QString& id : desktopIdsFor(configDirs, dataDirs))
        if (auto command = commandOfEntry(id, dataDirs, hostFile)) return command;

    const QStringList visual = splitCommandLine(qEnvironmentVariable("VISUAL"));
    if (!visual.isEmpty()) {
        const QString found = findProgram(visual.first());
        // The arguments given in $VISUAL are kept and the file goes last. If its program is not
        // found, the search goes on to the fixed names.
        if (!found.isEmpty()) return QStringList{found} + visual.mid(1) + QStringList{hostFile};
    }
    for (const char* name :
         {"gnome-text-editor", "gedit", "mousepad", "kate", "xed", "pluma", "featherpad", "leafpad"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return QStringList{found, hostFile};
    }
    return std::nullopt;
}
