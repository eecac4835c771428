// Reads Program Manager group files and starts their items.
#include "viewers/GroupFile.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "inspect/FileKind.h"
#include "inspect/GroupHeader.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Programs.h"
#include "platform/ShownText.h"

#include <QDir>

namespace {

// The item slots after the header, one word each.
constexpr uint64_t rgiItems = kGroupHeaderSize;
// ITEMDATA: offsets of the item's strings.
constexpr uint64_t itemName = 18;
constexpr uint64_t itemCommand = 20;
constexpr uint64_t itemIconPath = 22;
constexpr uint64_t stringBytes = 255;

// The string at offset, up to its byte 0 or its 255 bytes.
QString stringAtOffset(const ByteReader& file, uint16_t offset) {
    return stripAtNul(ansiToUnicode(file.bytesAvailable(offset, stringBytes)));
}

// The string whose offset word stands at pointer; empty when the word itself is not in
// the file.
QString stringAt(const ByteReader& file, uint64_t pointer) {
    uint16_t offset = 0;
    if (!file.readU16Le(pointer, offset)) return QString();
    return stringAtOffset(file, offset);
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

GroupStartFailure refusalFor(const QString& program) {
    return {QStringLiteral("'") + program + QStringLiteral("'\n\n") +
                pick("kann nicht gestartet werden: es ist weder ein Windows-Programm noch ein Dokument.",
                     "cannot be started: it is neither a Windows program nor a document."),
            pick("Start nicht möglich", "Cannot Be Started")};
}

// Where the first word of a command line ends, by the quoting rules of splitCommandLine.
qsizetype endOfFirstWord(const QString& line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if ((line[i] == u' ' || line[i] == u'\t') && !quoted)
            return i;
    }
    return line.size();
}

// Runs of blanks (and of other white space) as one blank.
QString blanksAsOne(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!blank) shown += u' ';
            blank = true;
        } else {
            shown += c;
            blank = false;
        }
    }
    return shown;
}

// The starts of one item: the last result, and the program last refused as no Windows
// program.
struct ItemStarts {
    unsigned result = 0;
    QString refused;

    bool tryStart(const QString& program, const QStringList& arguments) {
        result = startFileProgram(program, arguments);
        if (result == notWindowsProgram) refused = program;
        return result >= 32;
    }
};

} // namespace

std::optional<GroupFile> readGroupFile(const ByteReader& file) {
    // A header cut short reads its missing fields as 0; a name whose offset word is not in
    // the file is empty.
    const ZeroFilled headerBytes(file, 0, kGroupHeaderSize);
    const std::optional<GroupHeader> header = readGroupHeader(headerBytes.reader());
    if (!header) return std::nullopt;
    GroupFile group;
    if (file.contains(kGroupHeaderPNameOffset, 2)) group.name = stringAtOffset(file, header->pName);
    const uint16_t count = header->cItems;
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
        // Nothing of the command hides behind a run of blanks.
        rows << QStringLiteral("   ") + blanksAsOne(withoutControls(item.commandLine.toLower()));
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
    // The row is split once; its words stay a list up to the process. parameters is the
    // text after the program word, as a file name of its own.
    const QString line = row.trimmed();
    const QStringList words = splitCommandLine(line);
    const QString program = words.isEmpty() ? QString() : words.first();
    const QStringList arguments = words.mid(1);
    QString parameters = line.mid(endOfFirstWord(line)).trimmed();
    if (parameters.isEmpty()) parameters = line;

    // What names its program (the parameters or the whole line as one file) opens with
    // no other arguments; else its own words are the command.
    ItemStarts starts;
    auto startNamed = [&starts](const QString& file, const QStringList& words) {
        if (fileExists(file)) return starts.tryStart(file, {});
        return !words.isEmpty() && starts.tryStart(words.first(), words.mid(1));
    };

    GroupItemStart outcome;
    const QString ending = program.right(4).toLower();
    if (ending == u".exe" || ending == u".pif") {
        // As written, then by its file name in the Windows and system directories (a
        // command without its folder), then the program its parameters name.
        if (!starts.tryStart(program, arguments) && !starts.tryStart(fileNamePart(program), arguments))
            startNamed(parameters, arguments);
    } else {
        // A document or another file.
        parameters = line;
        startNamed(line, words);
    }
    outcome.result = starts.result;
    if (outcome.result >= 32) return outcome;
    // A program of the host that was refused on the way is the reason, also when a later
    // fallback found nothing.
    if (!starts.refused.isEmpty()) {
        outcome.result = notWindowsProgram;
        outcome.failure = refusalFor(starts.refused);
    } else {
        outcome.failure = failureFor(parameters, row);
    }
    return outcome;
}
