// Icon groups written out as .ico and .png files with a manifest, for the command line.
#include "details/IconsCommand.h"

#include "common/JsonLines.h"
#include "common/Language.h"
#include "common/SystemTexts.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/Icons.h"
#include "platform/IconWriter.h"
#include "platform/OutputFolder.h"
#include "platform/ShownText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cstring>
#include <set>

#include <sys/stat.h>

namespace {

// Caps on what one image and one .ico may hold, far above any real icon: a hostile file
// cannot make a run allocate without end.
constexpr uint64_t kMaxImageBytes = 8 * 1024 * 1024;
// Compared with the sum of the image data of one group, after each length has been cut to the
// entry's own; the .ico's headers are not counted.
constexpr uint64_t kMaxIcoBytes = 64 * 1024 * 1024;
constexpr qsizetype kMaxStemPart = 80;

// Maps each UTF-16 unit outside ASCII letters, digits, '.', '_' and '-' to '_', so "Ärger 1"
// becomes "_rger_1". Different texts can end up equal; takeStem keeps their files apart.
QString safePart(const QString& text) {
    QString out;
    for (const QChar c : text.left(kMaxStemPart)) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                          u == '.' || u == '_' || u == '-';
        out += keep ? c : QChar('_');
    }
    return out;
}

// For a folder the fields come from its listing. A single file given by the user has no listing,
// so hostBytes stays empty and regular is set from the earlier status test.
struct SourceFile {
    QString hostPath;
    QByteArray hostBytes; // the path's bytes; empty when they are its text
    bool regular = false; // the folder read found a regular file
    QString name;         // the name part, decoded
};

struct ImageFacts {
    IconDirEntry entry;
    // The length as written to the .ico, which can be shorter than the resource.
    uint64_t bytes = 0;
    bool png = false;
};

// What one group's manifest line is made of. exportFile fills it step by step, and warn already
// reads label and fromIco while the images are still being collected, so these are set first.
struct GroupRecord {
    QString label; // the group's name, or its id
    int index = 0; // counted from 1, as the details window counts
    bool named = false, fromIco = false;
    uint16_t id = 0;
    std::vector<ImageFacts> images;                   // those in the .ico
    // The entry counts from 0 within the group's directory, left-out entries included, so it is no
    // index into images.
    std::vector<std::pair<size_t, uint16_t>> missing; // group entry, RT_ICON id
    std::optional<size_t> shown;                      // into images
    QString ico, png;                                 // the written names, empty when none
};

class Export {
  public:
    Export(OutputFolder& folder, bool json) : folder_(folder), json_(json) {}

    // Names in the folder that stand for a file this run reads, so they are never written over.
    void reserve(const QString& name) { used_.insert(name.toLower()); }

    // One file's groups; false when a write failed (the message is in err).
    bool exportFile(const SourceFile& source, const ByteReader& file, bool alone);

    QString out, err;
    // Holds a record for each group that was finished. In text mode out differs from it: groups
    // without an .ico are listed here alone.
    QString manifest;
    // Counts files, not groups: an .ico and its .png make 2. The manifest is not counted, so 0
    // means that no icon was exported.
    int written = 0;
    // Counts files with at least one group, even when none of their images could be written.
    // iconsCommand uses it to tell whether a single file has already had its "holds no icons"
    // message.
    int filesWithIcons = 0;

  private:
    QString takeStem(const QString& stem);
    bool writeFile(const QString& name, const QByteArray& data, const SourceFile& source);
    void warn(const SourceFile& source, const GroupRecord& g, const QString& what);
    QString textLine(const SourceFile& source, const GroupRecord& g) const;
    QJsonObject jsonRecord(const SourceFile& source, const GroupRecord& g) const;

    // A reference, so the folder must be open before the first export and must outlive this
    // object.
    OutputFolder& folder_;
    bool json_;
    QSet<QString> used_; // lower case: a folder that ignores case must not merge two names
};

// Tries stem, then stem-2, stem-3 and so on, until both the .ico and the .png name are free, so
// that the two files of a group share one stem. With app.exe and app.dll each holding a group 1,
// the first gets app-1 and the second app-1-2.
QString Export::takeStem(const QString& stem) {
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? stem : stem + '-' + QString::number(n);
        bool free = true;
        for (const char* ext : {".ico", ".png"}) {
            const QString name = candidate + QLatin1String(ext);
            // A regular file already in the folder does not block a name, so a second run arrives
            // at the same names. A directory or another special entry under the name does.
            const OutputFolder::Entry e = folder_.entry(name.toUtf8());
            if (used_.contains(name.toLower()) || (e.exists && !e.regular)) free = false;
        }
        if (!free) continue;
        // Both names are taken before anything is written, and stay taken when the .png is not
        // made.
        used_.insert((candidate + ".ico").toLower());
        used_.insert((candidate + ".png").toLower());
        return candidate;
    }
}

// The folder returns 0 or a system error number. On an error the message goes to err and the false
// result makes exportFile stop at once.
bool Export::writeFile(const QString& name, const QByteArray& data, const SourceFile& source) {
    const int error = folder_.write(name.toUtf8(), data);
    if (error == 0) {
        ++written;
        return true;
    }
    err += QStringLiteral("quillmar: '") + name +
           pick("' kann nicht geschrieben werden (zu '", "' cannot be written (for '") +
           withoutControls(source.hostPath) + "'): " + systemErrorText(error) + "\n";
    return false;
}

void Export::warn(const SourceFile& source, const GroupRecord& g, const QString& what) {
    err += "quillmar: '" + withoutControls(source.hostPath) + pick("', Gruppe ", "', group ") +
           withoutControls(g.label) + ": " + what + "\n";
}

QString imageText(const ImageFacts& image) {
    const IconDirEntry& e = image.entry;
    // A width or height is stored in one byte, where 0 stands for 256: the bytes 0 and 0 with 32
    // bits give "256x256x32".
    return QString::number(e.bWidth != 0 ? e.bWidth : 256) + 'x' +
           QString::number(e.bHeight != 0 ? e.bHeight : 256) + 'x' + QString::number(e.wBitCount);
}

QString Export::textLine(const SourceFile& source, const GroupRecord& g) const {
    QStringList images, missing;
    for (const ImageFacts& image : g.images)
        images << imageText(image);
    for (const auto& [entry, id] : g.missing)
        missing << QString::number(g.fromIco ? uint32_t(entry + 1) : id);
    const QString none = QStringLiteral("-");
    // Seven columns, in the order of manifestHeader; change both together. Path and label lose
    // their control characters because a tab or line break in them would shift the columns. The
    // file names need no such step, since safePart has left no control characters in them.
    return withoutControls(source.hostPath) + '\t' + withoutControls(g.label) + '\t' +
           (g.ico.isEmpty() ? none : g.ico) + '\t' + (g.png.isEmpty() ? none : g.png) + '\t' +
           (images.isEmpty() ? none : images.join(' ')) + '\t' +
           (g.shown ? QString::number(*g.shown + 1) : none) + '\t' +
           (missing.isEmpty() ? none : missing.join(',')) + '\n';
}

// Fields without a value are written as null rather than dropped, so each record has the same
// top-level keys. Only iconId, inside images and missing, is left out for an .ico.
QJsonObject Export::jsonRecord(const SourceFile& source, const GroupRecord& g) const {
    QJsonObject o;
    o["file"] = withoutControls(source.hostPath);
    hostPathJson(o, source.hostPath, source.hostBytes);
    o["groupIndex"] = g.index;
    o["group"] = withoutControls(g.label);
    // The id is null for a named group and for an .ico, where it identifies nothing; groupName is
    // null unless the group is named.
    o["groupId"] = g.named || g.fromIco ? QJsonValue() : QJsonValue(g.id);
    o["groupName"] = g.named ? QJsonValue(withoutControls(g.label)) : QJsonValue();
    o["ico"] = g.ico.isEmpty() ? QJsonValue() : QJsonValue(g.ico);
    o["png"] = g.png.isEmpty() ? QJsonValue() : QJsonValue(g.png);
    QJsonArray images;
    for (const ImageFacts& image : g.images) {
        QJsonObject i;
        i["width"] = image.entry.bWidth != 0 ? image.entry.bWidth : 256;
        i["height"] = image.entry.bHeight != 0 ? image.entry.bHeight : 256;
        i["bitCount"] = image.entry.wBitCount;
        i["colorCount"] = image.entry.bColorCount;
        i["planes"] = image.entry.wPlanes;
        i["bytes"] = double(image.bytes);
        i["format"] = image.png ? QStringLiteral("png") : QStringLiteral("dib");
        if (!g.fromIco) i["iconId"] = image.entry.nID;
        images.append(i);
    }
    o["images"] = images;
    // Counts from 0 into the images array, whereas the text line adds 1: the second written image
    // is 1 here and 2 there.
    o["shownImage"] = g.shown ? QJsonValue(qint64(*g.shown)) : QJsonValue();
    QJsonArray missing;
    for (const auto& [entry, id] : g.missing) {
        QJsonObject m;
        m["entry"] = qint64(entry);
        if (!g.fromIco) m["iconId"] = id;
        missing.append(m);
    }
    o["missing"] = missing;
    return o;
}

bool isPngData(const QByteArray& data) {
    // Looks at the eight signature bytes alone. Data without them is reported as "dib" without a
    // further test.
    return data.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
}

// Writes the .ico and .png of each group and adds its record. Images that are missing, too large
// or unreadable only cause a warning, and the run goes on; a failed write ends it before the group
// gets a record.
bool Export::exportFile(const SourceFile& source, const ByteReader& file, bool alone) {
    const std::vector<IconGroupImages> groups = readIconGroups(file);
    if (groups.empty()) {
        // In a folder run, files without icons are the normal case and stay unmentioned.
        if (alone)
            err += QStringLiteral("quillmar: '") + withoutControls(source.hostPath) +
                   pick("' enthält keine Symbole\n", "' holds no icons\n");
        return true;
    }
    ++filesWithIcons;
    QString base = source.name;
    const qsizetype dot = base.lastIndexOf('.');
    // Cuts the last extension only, and not at a leading dot: "app.tar.exe" gives "app.tar", while
    // ".icons" stays whole.
    if (dot > 0) base.truncate(dot);
    if (base.isEmpty()) base = QStringLiteral("icon");
    for (size_t index = 0; index < groups.size(); ++index) {
        const IconGroupImages& group = groups[index];
        GroupRecord g;
        g.index = int(index) + 1;
        g.fromIco = group.dir && group.dir->fromIcoFile;
        g.named = !group.name.isEmpty();
        g.id = group.id;
        // The label also goes into the file name. An .ico has neither name nor id for its one
        // group, so app.ico gets the label "1" and the stem app-1.
        g.label = g.named ? group.name : g.fromIco ? QStringLiteral("1") : QString::number(group.id);

        std::vector<IcoImage> images;
        uint64_t total = 0;
        std::optional<size_t> chosen;
        if (group.dir) {
            // The image the details window shows: the same choice and the same decoding.
            chosen = chooseIconEntry(*group.dir);
            // The group's images run parallel to its directory entries, so the same index i serves
            // both; an empty reader marks an image that was not found.
            for (size_t i = 0; i < group.dir->idEntries.size(); ++i) {
                const IconDirEntry& e = group.dir->idEntries[i];
                const std::optional<ByteReader>& data = group.images[i];
                if (!data) {
                    g.missing.push_back({i, e.nID});
                    warn(source, g,
                         g.fromIco ? pick("das Bild ", "image ") + QString::number(i + 1) +
                                         pick(" liegt nicht in der Datei; die .ico-Datei lässt es aus",
                                              " is not in the file; the .ico leaves it out")
                                   : QStringLiteral("RT_ICON ") + QString::number(e.nID) +
                                         pick(" fehlt; die .ico-Datei lässt es aus",
                                              " is missing; the .ico leaves it out"));
                    continue;
                }
                // NE resources are padded to whole alignment units; the entry knows the
                // image's own length.
                uint64_t length = data->size();
                // An entry length of 0, or one beyond the data present, is ignored and the whole
                // resource is taken. With 752 bytes of data, an entry of 744 gives 744, an entry
                // of 900 gives 752.
                if (e.dwBytesInRes != 0 && e.dwBytesInRes < length) length = e.dwBytesInRes;
                // The first test bounds length before it is added, so the sum cannot overflow. An
                // image that does not fit is skipped without ending the loop, as a later, smaller
                // one may still fit.
                if (length > kMaxImageBytes || total + length > kMaxIcoBytes) {
                    g.missing.push_back({i, e.nID});
                    warn(source, g,
                         pick("das Bild ", "image ") + QString::number(i + 1) +
                             pick(" ist zu groß; die .ico-Datei lässt es aus",
                                  " is too large; the .ico leaves it out"));
                    continue;
                }
                IcoImage image{e, data->bytesAvailable(0, length)};
                total += length;
                // Must run before the push_back calls: the current size is the index this image is
                // about to get. If entry 1 was left out and entry 2 is chosen, shown becomes 1.
                if (chosen && *chosen == i) g.shown = images.size();
                g.images.push_back({e, uint64_t(image.data.size()), isPngData(image.data)});
                images.push_back(std::move(image));
            }
        }
        if (images.empty()) {
            warn(source, g,
                 group.dir ? pick("die Gruppe hat kein Bild; keine Dateien geschrieben",
                                  "the group has no image; no files written")
                           : pick("kein Symbolverzeichnis; keine Dateien geschrieben",
                                  "no icon directory; no files written"));
        } else {
            const QString stem = takeStem(iconFileStem(base, g.label));
            if (!writeFile(stem + ".ico", icoFileBytes(images), source)) return false;
            g.ico = stem + ".ico";
            std::optional<IconPicture> picture;
            // Decoded from the group's own entry and not from the images list, whose indexes shift
            // when entries are left out.
            if (chosen && group.images[*chosen]) picture = decodeIconImage(*group.images[*chosen]);
            const QByteArray png = picture ? pngFileBytes(*picture) : QByteArray();
            // Covers three cases in one: the chosen image is missing, it cannot be decoded, or the
            // encoder returned nothing. The .ico stays in the record, but shown is cleared so that
            // the record points to no image.
            if (png.isEmpty()) {
                g.shown.reset();
                warn(source, g,
                     pick("das Bild, das das Detailfenster zeigt, ist nicht lesbar; keine .png-Datei",
                          "the image the details window shows cannot be read; no .png written"));
            } else {
                if (!writeFile(stem + ".png", png, source)) return false;
                g.png = stem + ".png";
            }
        }

        // Reached also by groups without files, whose record then has empty names and lists what
        // was missing.
        if (json_) {
            const QString line = jsonLine(jsonRecord(source, g));
            out += line;
            manifest += line;
        } else {
            const QString line = textLine(source, g);
            if (!g.ico.isEmpty()) out += line;
            manifest += line;
        }
    }
    return true;
}

// For the text manifest only; JSON lines name their own fields.
QString manifestHeader() {
    return pick("Datei\tGruppe\tICO\tPNG\tBilder\tGezeigt\tFehlend\n",
                "File\tGroup\tICO\tPNG\tImages\tShown\tMissing\n");
}

// Device and inode together identify a folder, whatever path leads to it. known stays false when
// the folder cannot be examined, and it then counts as equal to none.
struct FolderId {
    bool known = false;
    uint64_t device = 0, inode = 0;
};

FolderId folderId(const QString& hostPath) {
    struct stat st {};
    if (::stat(encodeHostPath(hostPath).constData(), &st) != 0) return {};
    return {true, uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

} // namespace

QString iconFileStem(const QString& fileName, const QString& group) {
    // Each part is cut to 80 characters, so a stem has at most 161 before takeStem adds a number.
    // The '-' in the middle means it is never empty, which the access to its first character
    // relies on.
    QString stem = safePart(fileName) + '-' + safePart(group);
    // No hidden file, and none that a shell tool would take for an option.
    if (stem.startsWith('.') || stem.startsWith('-')) stem[0] = '_';
    return stem;
}

// Checks the source, lists its files, opens the output folder, exports file by file and writes the
// manifest last. The code is set in two places only: 1 when no file was written, 0 once the
// manifest is there. The other returns leave it at its initial value.
IconsCommandResult iconsCommand(const QString& source, const QString& outDir, bool json) {
    IconsCommandResult r;
    QString host = source;
    if (isDosPath(source)) {
        const std::optional<QString> mapped = hostPathOf(source);
        if (!mapped) {
            r.err = QStringLiteral("quillmar: '") + withoutControls(source) +
                    pick("' liegt auf keinem bereiten Laufwerk\n", "' is on no drive that is ready\n");
            return r;
        }
        host = *mapped;
    }
    // An absolute path has at least one '/', which the split into folder and name for a single
    // file depends on.
    host = absoluteHostPath(host);
    const FileStat st = statPath(host);
    if (!st.exists) {
        r.err = QStringLiteral("quillmar: '") + withoutControls(source) +
                pick("' existiert nicht\n", "' does not exist\n");
        return r;
    }
    if (!st.isDirectory && !st.isRegular) {
        r.err = QStringLiteral("quillmar: '") + withoutControls(source) +
                pick("' ist weder eine gewöhnliche Datei noch ein Verzeichnis\n",
                     "' is neither a regular file nor a directory\n");
        return r;
    }

    std::vector<SourceFile> files;
    QString sourceFolder;
    if (st.isDirectory) {
        sourceFolder = host;
        const MatchingFiles matching = readMatchingFiles(host, QStringLiteral("*"));
        if (matching.unreadable) {
            r.err = pick("quillmar: das Verzeichnis '", "quillmar: the directory '") +
                    withoutControls(source) + pick("' kann nicht gelesen werden\n", "' cannot be read\n");
            return r;
        }
        const HostFolder folder = HostFolder::ofPath(host);
        // names, bytes and regular describe the same file at the same index.
        for (qsizetype i = 0; i < matching.names.size(); ++i) {
            SourceFile f;
            f.name = matching.names[i];
            f.hostPath = folder.text + f.name;
            // Most paths are ASCII: their bytes are their text.
            f.hostBytes = folder.keptPathBytes(matching.bytes[size_t(i)], f.name);
            f.regular = matching.regular[size_t(i)];
            files.push_back(std::move(f));
        }
    } else {
        SourceFile f;
        f.hostPath = host;
        f.name = host.section('/', -1);
        f.regular = true;
        // Keeps the slash: "/data/app.exe" gives the folder "/data/" and the name "app.exe".
        sourceFolder = host.left(host.lastIndexOf('/') + 1);
        files.push_back(std::move(f));
    }

    const QString outHost = absoluteHostPath(outDir);
    OutputFolder folder;
    // Opened only after the source has been checked, so a mistyped source does not leave a new
    // output folder behind.
    if (!folder.open(outHost)) {
        r.err = pick("quillmar: der Ausgabeordner '", "quillmar: the output folder '") +
                withoutControls(outDir) +
                pick("' kann nicht angelegt oder geöffnet werden: ", "' cannot be made or opened: ") +
                systemErrorText(folder.error()) + "\n";
        return r;
    }

    Export exporter(folder, json);
    // Writing into the folder that is read: its files keep their names.
    const FolderId in = folderId(sourceFolder), outId = folderId(outHost);
    if (in.known && outId.known && in.device == outId.device && in.inode == outId.inode)
        for (const SourceFile& f : files)
            exporter.reserve(f.name);

    const bool alone = !st.isDirectory;
    for (const SourceFile& f : files) {
        FileReuseScope scope;
        const ByteReader file =
            alone ? openFileReader(f.hostPath) : openListedFileReader(f.hostPath, f.hostBytes, f.regular);
        // A single file that cannot be read ends the command with a message; in a folder it is
        // passed over and the others still get their turn.
        if (!file.valid()) {
            if (alone) {
                r.err = pick("quillmar: die Datei '", "quillmar: the file '") + withoutControls(source) +
                        pick("' kann nicht gelesen werden\n", "' cannot be read\n");
                return r;
            }
            continue;
        }
        // After a failed write the records and messages so far are handed back, but no manifest is
        // written.
        if (!exporter.exportFile(f, file, alone)) {
            r.out = exporter.out;
            r.err = exporter.err;
            return r;
        }
    }

    r.out = exporter.out;
    r.err = exporter.err;
    if (exporter.written == 0) {
        // A single file without any group already has its message from exportFile; a second one
        // would only repeat it.
        if (!alone || exporter.filesWithIcons > 0)
            r.err += pick("quillmar: keine Symbole gefunden in '", "quillmar: no icons found in '") +
                     withoutControls(source) + "'\n";
        r.code = 1;
        return r;
    }
    const QString manifestName = json ? QStringLiteral("manifest.json") : QStringLiteral("manifest.txt");
    // The JSON manifest is one record per line with no enclosing array. The header line goes into
    // the text manifest but not into the command's output.
    const QByteArray manifest = (json ? exporter.manifest : manifestHeader() + exporter.manifest).toUtf8();
    if (const int error = folder.write(manifestName.toUtf8(), manifest)) {
        r.err += QStringLiteral("quillmar: '") + manifestName +
                 pick("' kann nicht geschrieben werden: ", "' cannot be written: ") + systemErrorText(error) +
                 "\n";
        return r;
    }
    r.code = 0;
    return r;
}
