// Temporary font registration for the TrueType preview.
#include "inspect/TemporaryFont.h"

#include "common/Paths.h"
#include "inspect/FileKind.h"
#include "inspect/FontResource.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/Profile.h"
#include "platform/Seam.h"

int fontInstalledState = 0;
bool temporaryFontActive = false;
QString temporaryFontFile;

namespace {

// The first family that the list after a registration holds and the list before did
// not: the face the registration added, "" when it added none. Families are told apart
// by their names, as the controls find them: in any letter case.
QString addedFamily(const QStringList& before, const QStringList& after) {
    for (const QString& family : after)
        if (!before.contains(family, Qt::CaseInsensitive)) return family;
    return QString();
}

} // namespace

void deleteFileForced(const QString& path) {
    SetFileAttributes(path, 0);
    seam().deleteFile(path);
}

QString trueTypeFaceName(const QString& path) {
    if (!fileExists(path)) return QString();
    const QStringList before = installedFontFamilies();

    // In the run's private folder, where no other user can read the file, foresee its
    // name or put anything in its place.
    const QString folder = privateTemporaryFolder();
    temporaryFontFile =
        folder.isEmpty() ? QString() : GetTempFileName(QStringLiteral("TTF"), 0, folder).left(127);
    if (fileExists(temporaryFontFile)) deleteFileForced(temporaryFontFile);
    if (temporaryFontFile.isEmpty() || !CreateScalableFontResource(0, temporaryFontFile, path, QString())) {
        fontInstalledState = 99;
        return QString();
    }
    AddFontResource(temporaryFontFile);

    const QString added = addedFamily(before, installedFontFamilies());
    if (!added.isEmpty()) {
        fontInstalledState = 0;
        temporaryFontActive = true;
        return added;
    }
    // The face was there before (or Qt refused the font): no registration is kept.
    fontInstalledState = -1;
    const QString result = installedFaceName(path);
    if (fileExists(temporaryFontFile)) {
        temporaryFontActive = true;
        removeTemporaryFont();
    }
    return result;
}

QString installedFaceName(const QString& path) {
    QString face = trueTypeName(path, 1);
    if (!fontFamilyUsable(face)) face = faceNameFromRegistry(trueTypeName(path, 4));
    if (!fontFamilyUsable(face)) {
        fontInstalledState = 99;
        return QStringLiteral("Arial");
    }
    fontInstalledState = -1;
    return face;
}

QString faceNameFromRegistry(const QString& fullName) {
    QString value;
    const int n = GetProfileString(QStringLiteral("fonts"), fullName + QStringLiteral(" (TrueType)"),
                                   QString(), value, 255);
    const QString file = fontFileInSystemDirectory(value.left(n));
    if (!fileExists(file)) return QString();
    const std::optional<FontResourceFields> fields = readFontResource(file);
    return fields ? fields->faceName : QString();
}

void removeTemporaryFont() {
    if (!temporaryFontActive) return;
    // A resource file that went away meanwhile (a cleaned temporary folder) still has
    // its font registered with Qt: that registration goes too.
    RemoveFontResource(temporaryFontFile);
    if (fileExists(temporaryFontFile)) deleteFileForced(temporaryFontFile);
    temporaryFontActive = false;
}
