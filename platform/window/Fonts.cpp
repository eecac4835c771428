// Font resources on Qt's application fonts.
#include "platform/window/Fonts.h"

#include "inspect/FileKind.h"
#include "inspect/FontResource.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"

#include <QFontDatabase>

#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Added resources by their path, with Qt's id of the application font.
std::map<QString, int>& addedResources() {
    static std::map<QString, int> added;
    return added;
}

// The offset table of a TrueType font: version 1.0 or "true", at least one table.
bool looksLikeTrueType(const ByteReader& r) {
    const uint32_t version = r.u32be(0);
    return (version == 0x00010000u || version == 0x74727565u) && r.u16be(4) > 0 && r.size() >= 12;
}

} // namespace

bool CreateScalableFontResource(unsigned hidden, const QString& fontResourceFile, const QString& fontFile,
                                const QString& currentPath) {
    (void)hidden;
    (void)currentPath;
    QString faceName;
    {
        const ByteReader r = openFileReader(fontFile);
        if (!r.valid() || !looksLikeTrueType(r) || r.size() > fontFileLimit) return false;
        faceName = trueTypeName(fontFile, 1);
    }
    const std::optional<QString> host = hostPathOf(fontFile);
    if (!host) return false;
    const std::optional<QByteArray> bytes = fontResourceBytes(*host, faceName);
    const std::optional<QString> target = hostPathOf(fontResourceFile);
    if (!bytes || !target) return false;
    const QByteArray name = encodeHostPath(*target);
    // O_EXCL: a new file only, which also refuses a symbolic link planted in its place.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const int writeError = writeAllBytes(fd, *bytes);
    const bool written = ::close(fd) == 0 && writeError == 0;
    if (!written) ::unlink(name.constData());
    return written;
}

int AddFontResource(const QString& fontResourceFile) {
    if (addedResources().count(fontResourceFile)) return 0;
    const std::optional<FontResourceFields> fields = readFontResource(fontResourceFile);
    if (!fields || fields->trueTypePath.isEmpty()) return 0;
    const ByteReader r = openFileReader(fontFileInSystemDirectory(fields->trueTypePath));
    if (!r.valid() || r.size() > fontFileLimit || !looksLikeTrueType(r)) return 0;
    const QByteArray data = r.bytesAvailable(0, r.size());
    if (uint64_t(data.size()) != r.size()) return 0;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) return 0;
    const int families = int(QFontDatabase::applicationFontFamilies(id).size());
    if (families == 0) {
        QFontDatabase::removeApplicationFont(id);
        return 0;
    }
    addedResources()[fontResourceFile] = id;
    return families;
}

bool RemoveFontResource(const QString& fontResourceFile) {
    const auto it = addedResources().find(fontResourceFile);
    if (it == addedResources().end()) return false;
    const bool removed = QFontDatabase::removeApplicationFont(it->second);
    addedResources().erase(it);
    return removed;
}

QStringList installedFontFamilies() {
    // Qt lists a family that more than one foundry makes once per foundry, as
    // "Family [Foundry]": a font of a known family from another foundry is no new family.
    QStringList names;
    for (const QString& entry : QFontDatabase::families()) {
        QString name = entry;
        const qsizetype open = entry.lastIndexOf(QLatin1String(" ["));
        if (open > 0 && entry.endsWith(u']')) name = entry.left(open);
        if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
}

bool fontFamilyUsable(const QString& family) {
    return !family.isEmpty() && QFontDatabase::hasFamily(family);
}
