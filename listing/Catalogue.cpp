// The catalogue of an archive: the walk, one listing per folder on the thread that read
// it, the folder's block made there too, and the blocks handed out in walk order.
#include "listing/Catalogue.h"

#include "common/JsonLines.h"
#include "inspect/ModuleOrigin.h"
#include "listing/ExportText.h"
#include "platform/Files.h"
#include "platform/FolderWalk.h"
#include "platform/HostNames.h"
#include "platform/ShownText.h"
#include "viewers/VersionInfoData.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

QJsonObject listedFileJson(const FileFacts& f) {
    // Name, module name, version and description are the list line's own texts, which
    // hold no control character already.
    QJsonObject o;
    o["number"] = f.number;
    o["marker"] = f.marker;
    o["sizeText"] = f.sizeText;
    o["name"] = f.name;
    o["version"] = f.version;
    o["moduleName"] = f.moduleName;
    o["description"] = f.description;
    o["path"] = withoutControls(f.path);
    hostPathJson(o, f.hostPath, f.hostFileBytes());
    o["kind"] = kindWord(f.kind);
    o["size"] = double(f.size);
    addOriginJson(o, f.origin, f.dllOverride);
    return o;
}

namespace {

QString sha256OfDescriptor(int fd) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr size_t chunk = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return QString();
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.get(), qsizetype(n)));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QString fileSha256At(int folderFd, const QByteArray& name, const FileIdentity& listed) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folderFd, name.constData(), flags | O_NOFOLLOW);
    bool throughLink = false;
    if (fd < 0 && errno == ELOOP) {
        fd = ::openat(folderFd, name.constData(), flags);
        throughLink = true;
    }
    if (fd < 0) return QString();
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (throughLink || !listed.exists || listed.isLink ||
                       (uint64_t(st.st_dev) == listed.device && uint64_t(st.st_ino) == listed.inode));
    const QString out = same ? sha256OfDescriptor(fd) : QString();
    ::close(fd);
    return out;
}

QString fileSha256(const FileFacts& f) {
    const QByteArray bytes = f.hostFileBytes();
    const int folder = ::open(hostFolderOf(bytes).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return QString();
    const QString out = fileSha256At(folder, hostNameOf(bytes), f.identity);
    ::close(folder);
    return out;
}

QString hashColumnTitle() {
    return QStringLiteral("\t|SHA-256|");
}

QString hashColumnCell(const QString& sha256) {
    return '\t' + (sha256.isEmpty() ? QStringLiteral("--") : sha256);
}

void addSha256Json(QJsonObject& object, const QString& sha256) {
    object.insert(QStringLiteral("sha256"), sha256.isEmpty() ? QJsonValue() : QJsonValue(sha256));
}

namespace {

// What the threads of one catalogue share; read only while the walk runs.
struct CatalogueRules {
    QString pattern;
    bool json = false, hash = false, german = false;
    QString headerLine; // the listing's header, with the hash column where asked
};

// One folder's read and listing, made on the thread that read the folder.
class CatalogueVisit : public FolderVisit {
  public:
    CatalogueVisit(const CatalogueRules& rules, const QByteArray& path, const QString& dos)
        : rules_(rules), reader_(rules.pattern), path_(path), dos_(dos) {}

    void entry(int folderFd, const char* name, size_t length, unsigned char type) override {
        reader_.add(folderFd, name, length, type);
    }

    void finish(int folderFd, const struct stat& folder) override {
        const MatchingFiles entries = reader_.sorted(uint64_t(folder.st_dev), uint64_t(folder.st_ino));
        if (entries.names.isEmpty()) return;
        ListingRequest rq;
        rq.directory = dos_;
        rq.pattern = rules_.pattern;
        rq.entries = &entries;
        rq.hostDirectory = path_;
        rq.german = rules_.german;
        // The walk's threads are the many; a large folder is probed on all cores too, so
        // that an archive of one huge folder is not listed on one thread.
        rq.threads = entries.names.size() >= 512 ? 0 : 1;
        rq.headerLine = rules_.headerLine;
        rq.exportText = false;
        ListingEngine engine;
        ListingResult r = engine.run(rq);
        files = uint64_t(r.facts.size());
        if (r.facts.empty()) return;
        QStringList hashes;
        if (rules_.hash)
            for (const FileFacts& f : r.facts)
                hashes << fileSha256At(folderFd, hostNameOf(f.hostFileBytes()), f.identity);
        if (rules_.json) {
            QString text;
            const QString folderText = decodeHostPath(path_);
            for (size_t i = 0; i < r.facts.size(); ++i) {
                const FileFacts& f = r.facts[i];
                QJsonObject o = listedFileJson(f);
                pathJson(o, QStringLiteral("folder"), folderText, path_);
                if (f.kind == QLatin1String("NE") || f.kind == QLatin1String("PE") ||
                    f.kind == QLatin1String("LE")) {
                    // The file the listing opened is read again for its version block.
                    const FileReuseScope reuse;
                    openListedFileReader(f.hostPath, f.hostBytes, true);
                    addVersionInfoJson(o, loadVersionView(f.hostPath));
                } else {
                    o.insert(QStringLiteral("versionInfo"), false);
                }
                if (rules_.hash) addSha256Json(o, hashes[qsizetype(i)]);
                text += jsonLine(o);
            }
            block = text.toUtf8();
            return;
        }
        if (rules_.hash)
            for (qsizetype i = 1; i < r.lines.size(); ++i)
                r.lines[i] += hashColumnCell(hashes[i - 1]);
        QString text = folderBlockText(r.locationLine, r.lines);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        block = text.toUtf8();
    }

    QByteArray block;
    uint64_t files = 0;

  private:
    const CatalogueRules& rules_;
    MatchingFilesReader reader_;
    QByteArray path_;
    QString dos_;
};

} // namespace

CatalogueOutcome runCatalogue(const CatalogueRequest& rq, const CatalogueCallbacks& cb) {
    CatalogueOutcome outcome;
    CatalogueRules rules;
    rules.pattern = rq.pattern;
    rules.json = rq.json;
    rules.hash = rq.hash;
    rules.german = rq.german;
    rules.headerLine = headerLine(rq.german);
    if (rq.hash && !rq.json) rules.headerLine += hashColumnTitle();
    std::atomic<bool> stop{false};
    FolderWalkOptions options;
    options.threads = rq.threads;
    options.examineRoot = true;
    // Folders whose blocks wait for their turn: enough to keep every thread busy, few
    // enough that an archive is never held in memory.
    options.readAheadCap = 512;
    options.strictReadAhead = true;
    options.makeVisit = [&rules](const QByteArray& path, const QString& dos) {
        return std::make_unique<CatalogueVisit>(rules, path, dos);
    };
    options.deliver = [&](const WalkedFolder& folder) {
        if (folder.error != 0 && cb.unreadable) cb.unreadable(decodeHostPath(folder.hostPath), folder.error);
        const auto* visit = static_cast<const CatalogueVisit*>(folder.visit);
        if (!visit || visit->files == 0) return;
        outcome.files += visit->files;
        if (cb.block && !cb.block(visit->block)) stop = true;
    };
    QString dos = rq.dosRoot;
    if (!dos.endsWith('\\')) dos += '\\';
    FolderWalk walk(std::move(options), stop);
    outcome.rootRead = walk.walkRoot(rq.hostRoot, dos);
    outcome.folders = walk.examined();
    outcome.stopped = walk.stopped();
    return outcome;
}
