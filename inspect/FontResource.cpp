// Writing and reading the font resource file, and the check of its links.
#include "inspect/FontResource.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "inspect/FileKind.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/ShownText.h"

namespace {

// The ANSI bytes of a text, or nullopt when code page 1252 lacks one of its characters
// or the text holds a NUL (which would end the field early).
std::optional<QByteArray> ansiField(const QString& text) {
    const QByteArray bytes = unicodeToAnsi(text);
    // The NUL test stands apart because a NUL would survive the round trip unchanged. A character
    // replaced on the way to ANSI comes back different and fails the comparison.
    if (bytes.contains('\0') || ansiToUnicode(bytes) != text) return std::nullopt;
    return bytes;
}

// The 255 bytes read for the path run from 1024 to 1278, past the start of the face name at 1270.
// The path's closing NUL, at 1269 at the latest in a file from fontResourceBytes, keeps the face
// name out of it.
QString fieldAt(const ByteReader& r, uint64_t offset) {
    return stripAtNul(ansiToUnicode(r.bytesAvailable(offset, fotFieldBytes)));
}

} // namespace

std::optional<QByteArray> fontResourceBytes(const QString& trueTypePath, const QString& faceName) {
    QString stored = trueTypePath;
    if (stored.startsWith('/')) {
        const QString dos = dosPathOf(stored);
        if (!dos.isEmpty()) stored = dos;
    }
    const std::optional<QByteArray> path = ansiField(stored);
    const std::optional<QByteArray> face = ansiField(faceName);
    // The limits count ANSI bytes, so they are tested after the conversion: 1270 - 1024 - 1 = 245
    // for the path leaves one byte for its NUL.
    if (!path || !face || path->isEmpty() || face->isEmpty() || path->size() > fotPathLimit ||
        face->size() > fotFaceLimit)
        return std::nullopt;
    QByteArray file(qsizetype(fotFileSize), '\0');
    // Replacing exactly as many bytes as are put in keeps the size at 1526 and the face name at
    // 1270. The closing NULs come from the zero fill.
    file.replace(qsizetype(fotTrueTypePathOffset), path->size(), *path);
    file.replace(qsizetype(fotFaceNameOffset), face->size(), *face);
    return file;
}

std::optional<FontResourceFields> readFontResource(const QString& fotPath) {
    const ByteReader r = openFileReader(fotPath);
    if (!r.valid()) return std::nullopt;
    return FontResourceFields{fieldAt(r, fotTrueTypePathOffset), fieldAt(r, fotFaceNameOffset)};
}

QString fotTargetPath(const QString& fotPath) {
    const std::optional<FontResourceFields> fields = readFontResource(fotPath);
    return fields ? fields->trueTypePath : QString();
}

QString fontFileInSystemDirectory(const QString& path) {
    if (path.mid(1, 1) == QLatin1String(":") || path.startsWith('/')) return path;
    // No separator is added here, so systemDirectory() has to end with one. An empty path gives
    // the directory itself.
    return systemDirectory() + path;
}

bool fontRegistered(const QString& face, const QString& captionPath) {
    QString value;
    const int n = GetProfileString(QStringLiteral("fonts"), face + QStringLiteral(" (TrueType)"), QString(),
                                   value, 255);
    value = fontFileInSystemDirectory(value.left(n));
    return fileExists(value) && AnsiUpper(value) == AnsiUpper(captionPath);
}

FontCheck checkFontResource(const QString& fotPath, const QString& description) {
    FontCheck check;
    check.trueTypePath = fontFileInSystemDirectory(fotTargetPath(fotPath));
    check.trueTypeExists = fileExists(check.trueTypePath);
    // The face name comes from the description, not from the file's own field, so it depends on
    // the prefix being eight characters long. A shorter description gives an empty face.
    const QString face = description.mid(8);
    check.registered = fontRegistered(face, fotPath);
    check.title = face + QStringLiteral(" (TrueType)");

    // The message shows the path without control characters, while check.trueTypePath keeps the
    // one that was tested.
    const QString ttf = withoutControls(check.trueTypePath);
    const QString exists =
        check.trueTypeExists ? pick("noch", "exists") : pick("nicht mehr", "does not exist anymore");
    const QString entry = check.registered ? QString() : pick("nicht ", "not ");
    if (germanLanguage())
        check.text = QStringLiteral("Die verknüpfte TTF-Datei '") + ttf + QStringLiteral("' existiert ") +
                     exists + QStringLiteral(".\n\nDie Verknüpfung ist ") + entry +
                     QStringLiteral("in der WIN.INI eingetragen.");
    else
        check.text = QStringLiteral("The associated TTF-file\n") + ttf + QStringLiteral("\n") + exists +
                     QStringLiteral(".\n\nThe associated entry was ") + entry +
                     QStringLiteral("found in the WIN.INI.");
    return check;
}
