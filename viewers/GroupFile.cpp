// Reads Program Manager group files and starts their items.
#include "viewers/GroupFile.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "inspect/FileKind.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Programs.h"
#include "platform/ShownText.h"

#include <QDir>

namespace {

// The header fields the viewer reads.
constexpr uint64_t pName = 22;    // offset of the group name
constexpr uint64_t cItems = 32;   // number of item slots
constexpr uint64_t rgiItems = 34; // the slots, one word each
// ITEMDATA: offsets of the item's strings.
constexpr uint64_t itemName = 18;
constexpr uint64_t itemCommand = 20;
constexpr uint64_t itemIconPath = 22;
constexpr uint64_t stringBytes = 255;

// The string whose offset word stands at pointer; empty when the word itself is not in
// the file.
QString stringAt(const ByteReader& file, uint64_t pointer) {
    uint16_t offset = 0;
    if (!file.readU16Le(pointer, offset)) return QString();
    return stripAtNul(ansiToUnicode(file.bytesAvailable(offset, stringBytes)));
}

GroupStartFailure failureFor(const QString& parameters, const QString& row) {
    if (!fileExists(parameters))
        return {QStringLiteral("'") + parameters + QStringLiteral("'\n\n") +
                    pick("konnte nicht gefunden werden.", "could not be found."),
                pick("Datei existiert nicht", "File Does Not Exist")};
    return {QStringLiteral("'") + row.trimmed() + QStringLiteral("'\n\n") +
                pick("konnte nicht ausgeführt werden.", "could not be executed."),
            pick("Gruppendaten fehlerhaft", "Group Data Corrupt")};
}

// A word that holds blanks is quoted, so that WinExec takes it as one word.
QString asWord(const QString& word) {
    return word.contains(u' ') && !word.contains(u'"') ? u'"' + word + u'"' : word;
}

QString associatedProgram(const QString& file) {
    QString exe;
    FindExecutable(file, QString(), exe);
    return stripAtNul(exe.left(128)).trimmed();
}

} // namespace

std::optional<GroupFile> readGroupFile(const ByteReader& file) {
    uint8_t signature[4];
    if (!file.read(0, signature, 4) || QByteArrayView(signature, 4) != QByteArrayView("PMCC"))
        return std::nullopt;
    GroupFile group;
    group.name = stringAt(file, pName);
    const uint16_t count = file.u16le(cItems);
    for (uint32_t slot = 0; slot < count; ++slot) {
        uint16_t item = 0;
        // A slot past the end of the file ends the list as an empty one does.
        if (!file.readU16Le(rgiItems + 2 * uint64_t(slot), item) || item == 0) break;
        GroupItem entry;
        entry.title = stringAt(file, uint64_t(item) + itemName);
        entry.commandLine = stringAt(file, uint64_t(item) + itemCommand);
        entry.iconPath = stringAt(file, uint64_t(item) + itemIconPath);
        // A command given without its folder takes the icon path's, which names the file.
        if (fileNamePart(entry.iconPath).toLower() == entry.commandLine.toLower())
            entry.commandLine = entry.iconPath;
        group.items.push_back(std::move(entry));
    }
    return group;
}

std::optional<GroupFile> readGroupFile(const QString& path) {
    std::optional<QString> host;
    if (path.startsWith(u'/'))
        host = QDir::cleanPath(path);
    else
        host = hostPathOf(path);
    if (!host) return std::nullopt;
    const ByteReader file = ByteReader::openFile(*host);
    if (!file.valid()) return std::nullopt;
    return readGroupFile(file);
}

QStringList groupRows(const GroupFile& group) {
    QStringList rows;
    rows.reserve(qsizetype(group.items.size()) * 2);
    for (const GroupItem& item : group.items) {
        rows << withoutControls(item.title);
        rows << QStringLiteral("   ") + withoutControls(item.commandLine.toLower());
    }
    return rows;
}

QString groupCaption(const GroupFile& group) {
    return withoutControls(group.name);
}

bool isGroupCommandRow(int index) {
    return index >= 0 && index % 2 == 1;
}

QString groupCountText(int items) {
    return QString::number(items) + pick(" Einträge in dieser Gruppe:", " Items in this group:");
}

GroupItemStart startGroupCommand(const QString& row) {
    const QString line = row.trimmed();
    QString program = line;
    QString parameters = line;
    if (const qsizetype blank = line.indexOf(u' '); blank >= 0) {
        program = line.left(blank);
        parameters = line.mid(blank).trimmed();
    }
    GroupItemStart outcome;
    const QString ending = program.right(4).toLower();
    if (ending == u".exe" || ending == u".pif") {
        outcome.result = WinExec(line, 1);
        if (outcome.result >= 32) return outcome;
        // The program found through the search path, as a command without its folder is.
        outcome.result = WinExec(fileNamePart(program) + u' ' + parameters, 1);
        if (outcome.result >= 32) return outcome;
        const QString exe = associatedProgram(parameters);
        outcome.result = exe.isEmpty() ? WinExec(parameters, 1) : WinExec(asWord(exe) + u' ' + parameters, 1);
    } else {
        // A document or another file: the program the desktop associates with it.
        parameters = line;
        const QString exe = associatedProgram(line);
        outcome.result =
            exe.isEmpty() ? WinExec(asWord(line), 1) : WinExec(asWord(exe) + u' ' + asWord(line), 1);
    }
    if (outcome.result < 32) outcome.failure = failureFor(parameters, row);
    return outcome;
}
