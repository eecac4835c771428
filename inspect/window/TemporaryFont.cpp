// Temporary font registration for the TrueType preview.
#include "inspect/window/TemporaryFont.h"

#include "common/Paths.h"
#include "inspect/FileKind.h"
#include "inspect/FontResource.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/Seam.h"
#include "platform/window/Fonts.h"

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

QString TemporaryFont::trueTypeFaceName(const QString& path) {
    // One registration at a time: an earlier one goes before its file name is reused.
    removeTemporaryFont();
    if (!fileExists(path)) return QString();
    const QStringList before = installedFontFamilies();

    // In the run's private folder, where no other user can read the file, foresee its
    // name or put anything in its place.
    const QString folder = privateTemporaryFolder();
    file_ = folder.isEmpty() ? QString() : GetTempFileName(QStringLiteral("TTF"), 0, folder).left(127);
    if (fileExists(file_)) deleteFileForced(file_);
    if (file_.isEmpty() || !CreateScalableFontResource(0, file_, path, QString())) {
        state_ = FontInstalled::Unusable;
        return QString();
    }
    AddFontResource(file_);

    const QString added = addedFamily(before, installedFontFamilies());
    if (!added.isEmpty()) {
        state_ = FontInstalled::RegisteredForPreview;
        active_ = true;
        return added;
    }
    // The face was there before (or Qt refused the font): no registration is kept.
    state_ = FontInstalled::AlreadyInstalled;
    const QString result = installedFaceName(path);
    if (fileExists(file_)) {
        active_ = true;
        removeTemporaryFont();
    }
    return result;
}

QString TemporaryFont::installedFaceName(const QString& path) {
    QString face = trueTypeName(path, 1);
    if (!fontFamilyUsable(face)) face = faceNameFromRegistry(trueTypeName(path, 4));
    if (!fontFamilyUsable(face)) {
        state_ = FontInstalled::Unusable;
        return QStringLiteral("Arial");
    }
    state_ = FontInstalled::AlreadyInstalled;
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

TemporaryFont::~TemporaryFont() {
    removeTemporaryFont();
}

void TemporaryFont::removeTemporaryFont() {
    if (!active_) return;
    // A resource file that went away meanwhile (a cleaned temporary folder) still has
    // its font registered with Qt: that registration goes too.
    RemoveFontResource(file_);
    if (fileExists(file_)) deleteFileForced(file_);
    active_ = false;
}
