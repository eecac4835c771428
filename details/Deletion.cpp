// The trash list, the texts of the trash box's messages, its option rules and the checked
// deletion of one file through the platform seam.
#include "details/Deletion.h"

#include "common/Language.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"
#include "platform/Seam.h"
#include "platform/ShownText.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString LF = QStringLiteral("\n");

} // namespace

bool FileIdentity::sameFileAs(const FileIdentity& other) const {
    return exists == other.exists && isLink == other.isLink && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs;
}

FileIdentity fileIdentityOf(const QString& path) {
    FileIdentity id;
    const std::optional<QString> host = hostPathOf(path);
    if (!host || host->isEmpty()) {
        id.error = ENXIO;
        return id;
    }
    struct stat st {};
    if (::lstat(encodeHostPath(*host).constData(), &st) != 0) {
        id.error = errno;
        return id;
    }
    id.exists = true;
    id.isLink = S_ISLNK(st.st_mode);
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    id.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return id;
}

QStringList TrashList::paths() const {
    QStringList out;
    for (const CollectedFile& f : entries_)
        out << f.path;
    return out;
}

int TrashList::find(const QString& path) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (QString::compare(entries_[i].path, path, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int TrashList::add(const QString& path) {
    const int found = find(path);
    if (found >= 0) return found;
    entries_.push_back({path, fileIdentityOf(path)});
    return count() - 1;
}

void TrashList::add(const CollectedFile& file) {
    if (find(file.path) < 0) entries_.push_back(file);
}

void TrashList::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    entries_.erase(entries_.begin() + index);
    if (selected_ >= count()) selected_ = count() - 1;
}

void TrashList::clear() {
    entries_.clear();
    selected_ = -1;
}

void TrashList::setSelected(int index) {
    selected_ = (index >= 0 && index < count()) ? index : -1;
}

TrashList& trashList() {
    static TrashList list;
    return list;
}

QString shownPath(const QString& path) {
    return withoutControls(path);
}

BoxText collectQuestion(const QString& path) {
    return {pick("Die Datei", "The file") + LF + LF + AnsiUpper(shownPath(path)) + LF + LF +
                pick("wird in den Mülleimer verschoben.", "will be moved to the trash bin."),
            MB_OKCANCEL | MB_ICONQUESTION, pick("Löschen", "Delete")};
}

BoxText alreadyCollectedNote(const QString& path) {
    return {AnsiUpper(shownPath(path)) + LF + LF +
                pick("war bereits zum Löschen vorgemerkt.", "has already been noticed to be deleted."),
            MB_OK | MB_ICONINFORMATION, pick("Datei löschen", "Delete File")};
}

BoxText endQuestion() {
    return {pick("Es befinden sich noch zum Löschen gesammelte Dateien in der Liste.",
                 "There are still some collected files in the list.") +
                LF + pick("Sollen diese jetzt gelöscht werden?", "Do you want them to be deleted now?"),
            MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, pick("Abfalleimer", "TrashBox")};
}

BoxText deleteQuestion(const QString& path) {
    return {u'\'' + shownPath(path) + u'\'', MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
            pick("Datei löschen", "Delete File")};
}

BoxText moduleLoadedWarning() {
    return {pick("Dieses Modul ist augenblicklich im Speicher!", "This module is in memory at the moment!") + LF +
                LF +
                pick("Sind Sie sicher, daß Sie die Datei löschen wollen?",
                     "Are you sure you want to delete the file?"),
            MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2, pick("A C H T U N G", "A T T E N T I O N")};
}

BoxText changedQuestion(const QString& path) {
    return {pick("Die Datei", "The file") + LF + LF + shownPath(path) + LF + LF +
                pick("ist nicht mehr dieselbe wie beim Vormerken zum Löschen (Größe, Zeit oder "
                     "Datei selbst haben sich geändert).",
                     "is no longer the one that was marked for deletion (its size, time or the file "
                     "itself changed).") +
                LF + pick("Soll sie trotzdem gelöscht werden?", "Do you want to delete it anyway?"),
            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, pick("Datei löschen", "Delete File")};
}

QString deletionReason(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return pick("Die Datei ist nicht mehr vorhanden.", "The file no longer exists.");
    case EACCES:
    case EPERM:
        return pick("Der Zugriff wurde verweigert (keine Berechtigung).", "Access was denied (no permission).");
    case EROFS:
        return pick("Der Datenträger ist schreibgeschützt.", "The medium is read-only.");
    case EBUSY:
    case ETXTBSY:
        return pick("Die Datei wird gerade benutzt.", "The file is in use.");
    case EISDIR:
        return pick("Das ist ein Verzeichnis, keine Datei.", "It is a folder, not a file.");
    case ENXIO:
        return pick("Das Laufwerk ist nicht bereit oder nicht zugeordnet.", "The drive is not ready or not mapped.");
    case EEXIST:
        return pick("Die Datei ist nach dem Löschen noch vorhanden.", "The file is still there after deleting it.");
    case EIO:
        return pick("Beim Zugriff auf den Datenträger trat ein Fehler auf.", "The medium reported an error.");
    default:
        return pick("Systemfehler ", "System error ") + QString::number(error) + QStringLiteral(" (") +
               QString::fromLocal8Bit(std::strerror(error)) + u')';
    }
}

BoxText failureReport(const std::vector<DeletionFailure>& failures, bool keptInTrash) {
    QString text = failures.size() == 1 ? pick("Diese Datei wurde nicht gelöscht:", "This file was not deleted:")
                                        : pick("Diese Dateien wurden nicht gelöscht:",
                                               "These files were not deleted:");
    // A box with hundreds of lines would not fit on any screen.
    constexpr size_t shownAtMost = 12;
    for (size_t i = 0; i < failures.size() && i < shownAtMost; ++i)
        text += LF + LF + shownPath(failures[i].path) + LF + deletionReason(failures[i].error);
    if (failures.size() > shownAtMost)
        text += LF + LF + pick("... und %1 weitere.", "... and %1 more.").arg(failures.size() - shownAtMost);
    if (keptInTrash)
        text += LF + LF +
                (failures.size() == 1
                     ? pick("Sie bleibt im Abfalleimer vorgemerkt.", "It stays marked in the trash box.")
                     : pick("Sie bleiben im Abfalleimer vorgemerkt.", "They stay marked in the trash box."));
    return {text, MB_OK | MB_ICONEXCLAMATION, pick("Datei löschen", "Delete File")};
}

QString countFieldText(int count) {
    return count > 0 ? QStringLiteral("[") + QString::number(count) + u']' : QString();
}

TrashBoxView trashBoxViewOnShow(int count) {
    TrashBoxView v;
    v.optionVisible[0] = v.optionVisible[2] = count > 0;
    v.optionVisible[1] = v.optionVisible[3] = count > 1;
    v.preselected = v.optionVisible[3] ? 3 : v.optionVisible[2] ? 2 : -1;
    v.okEnabled = count > 0;
    v.countText = countFieldText(count);
    return v;
}

DeleteResult deleteCheckedFile(const QString& path, const FileIdentity& expected,
                               const std::function<bool(const QString& path)>& confirmChanged) {
    const FileIdentity now = fileIdentityOf(path);
    if (!now.exists) return {DeleteOutcome::Failed, now.error ? now.error : ENOENT};
    // A file that was missing when it was collected and is there now is another file too.
    if (!now.sameFileAs(expected) && !(confirmChanged && confirmChanged(path)))
        return {DeleteOutcome::Kept, 0};
    const int error = seam().deleteFile(path);
    if (error != 0) return {DeleteOutcome::Failed, error};
    return {DeleteOutcome::Deleted, 0};
}

std::vector<DeletionFailure> performTrashOption(TrashList& list, int option,
                                                const std::function<bool(const QString& path)>& confirmChanged) {
    std::vector<DeletionFailure> failures;
    if (list.isEmpty()) return failures;
    switch (option) {
    case 0:
        list.removeAt(list.selected() >= 0 ? list.selected() : 0);
        break;
    case 1:
        list.clear();
        break;
    case 2: {
        const int index = list.selected() >= 0 ? list.selected() : 0;
        const CollectedFile file = list.at(index);
        const DeleteResult r = deleteCheckedFile(file.path, file.identity, confirmChanged);
        if (r.outcome == DeleteOutcome::Deleted) list.removeAt(index);
        if (r.outcome == DeleteOutcome::Failed) failures.push_back({file.path, r.error});
        break;
    }
    case 3: {
        TrashList kept;
        for (int i = 0; i < list.count(); ++i) {
            const CollectedFile& file = list.at(i);
            const DeleteResult r = deleteCheckedFile(file.path, file.identity, confirmChanged);
            if (r.outcome == DeleteOutcome::Failed) failures.push_back({file.path, r.error});
            if (r.outcome != DeleteOutcome::Deleted) kept.add(file);
        }
        list = kept;
        break;
    }
    default:
        break;
    }
    if (list.selected() < 0 && !list.isEmpty()) list.setSelected(0);
    return failures;
}
