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

namespace {

// Keeps the files collected for deletion, words the messages about them and deletes them on
// request. A path is resolved to host bytes and an identity when it is collected; that identity
// then travels with the entry through TrashList to deleteCheckedFile, which hands it to the seam
// as the state the user agreed to. A mismatch leads to a question, an error to a DeletionFailure
// that failureReport turns into text. performTrashOption ties these together and decides which
// entries stay listed. Texts are picked on each call, so they follow the language of that moment.
const QString LF = QStringLiteral("\n");

} // namespace

namespace {

// The bytes of the host path a DOS or host path names; empty when its drive is not
// mapped or not ready.
QByteArray hostBytesOf(const QString& path) {
    const std::optional<QString> host = hostPathOf(path);
    // An unmapped drive and an empty host path both end as empty bytes. sameHostFile and
    // deleteCheckedFile test for that value, so it must stay distinct from a real path.
    if (!host || host->isEmpty()) return QByteArray();
    return encodeHostPath(absoluteHostPath(*host));
}

} // namespace

FileIdentity fileIdentityOf(const QString& path) {
    return hostFileIdentity(hostBytesOf(path));
}

// The path is resolved once and the identity read from those same bytes, so both fields describe
// one host path even if the drive mapping changes later.
CollectedFile collectedFileOf(const QString& path) {
    CollectedFile file;
    file.path = path;
    file.hostBytes = hostBytesOf(path);
    file.identity = hostFileIdentity(file.hostBytes);
    return file;
}

// Decides what counts as a duplicate in the list. The cheap comparison of bytes comes first; the
// identity is consulted only when the bytes differ.
bool sameHostFile(const CollectedFile& a, const CollectedFile& b) {
    // Without host bytes there is nothing on the host to compare, so two such entries match by DOS
    // path without regard to case. If only one side has bytes, they are different files.
    if (a.hostBytes.isEmpty() || b.hostBytes.isEmpty())
        return a.hostBytes.isEmpty() && b.hostBytes.isEmpty() &&
               QString::compare(a.path, b.path, Qt::CaseInsensitive) == 0;
    if (a.hostBytes == b.hostBytes) return true;
    // Both identities must exist, or the unset device and inode numbers of two missing files could
    // match. The name is compared too because hard links share device and inode: links named a.txt
    // and b.txt stay two entries.
    return a.identity.exists && b.identity.exists && a.identity.device == b.identity.device &&
           a.identity.inode == b.identity.inode && hostNameOf(a.hostBytes) == hostNameOf(b.hostBytes);
}

// Keeps the order of the entries, so position i here is the index that at and removeAt take.
QStringList TrashList::paths() const {
    QStringList out;
    for (const CollectedFile& f : entries_)
        out << f.path;
    return out;
}

int TrashList::find(const CollectedFile& file) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (sameHostFile(entries_[i], file)) return int(i);
    return -1;
}

// An entry already listed keeps the identity from its first collection, so a change to the file
// since then still leads to a question at deletion. The selection is left alone.
int TrashList::add(const CollectedFile& file) {
    const int found = find(file);
    if (found >= 0) return found;
    entries_.push_back(file);
    return count() - 1;
}

// The identity is read at this moment, so only changes made after this call can be noticed later.
int TrashList::add(const QString& path) {
    return add(collectedFileOf(path));
}

// An index out of range is ignored. The selection is an index, not a file, and is only pulled back
// when it falls off the end: with three entries and 2 selected, removing entry 2 leaves 1
// selected, and removing the sole entry leaves -1.
void TrashList::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    entries_.erase(entries_.begin() + index);
    if (selected_ >= count()) selected_ = count() - 1;
}

void TrashList::clear() {
    entries_.clear();
    selected_ = -1;
}

// An index outside the list clears the selection, so entries must be added before one of them can
// be selected.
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

// No default button is named, so OK is preselected: collecting only adds to the list, and the file
// itself is untouched until an option of the trash box deletes it.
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

// The third button of a Yes/No/Cancel box is Cancel, so a stray Enter neither deletes the files
// nor answers No.
BoxText endQuestion() {
    return {pick("Es befinden sich noch zum Löschen gesammelte Dateien in der Liste.",
                 "There are still some collected files in the list.") +
                LF + pick("Sollen diese jetzt gelöscht werden?", "Do you want them to be deleted now?"),
            MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, pick("Abfalleimer", "TrashBox")};
}

// The second button, Cancel, is the default because OK here agrees to the deletion itself. The
// path keeps its spelling, unlike in the collecting messages, which show it in upper case.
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

// Shows the path in its own case, since host names that differ only in case are different files.
// No is the default, and deleteCheckedFile keeps the file on that answer.
BoxText changedQuestion(const QString& path) {
    return {pick("Die Datei", "The file") + LF + LF + shownPath(path) + LF + LF +
                pick("ist nicht mehr dieselbe wie beim Vormerken zum Löschen (Größe, Zeit oder "
                     "Datei selbst haben sich geändert).",
                     "is no longer the one that was marked for deletion (its size, time or the file "
                     "itself changed).") +
                LF + pick("Soll sie trotzdem gelöscht werden?", "Do you want to delete it anyway?"),
            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, pick("Datei löschen", "Delete File")};
}

// Besides errors of the system it words the codes deleteCheckedFile sets itself: ENXIO for an
// entry without host bytes, and EIO when the seam reports a failure without a number.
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
        // The system's own text comes in the locale's encoding and language, not through pick; the
        // number is shown with it so that the error can be identified in either case.
        return pick("Systemfehler ", "System error ") + QString::number(error) + QStringLiteral(" (") +
               QString::fromLocal8Bit(std::strerror(error)) + u')';
    }
}

// The trash's problem takes precedence over the error number, which alone would be read as a
// statement about the file.
QString failureReason(const DeletionFailure& failure) {
    const QString trash = shownPath(decodeHostPath(failure.trashDirectory));
    switch (failure.problem) {
    case TrashProblem::UnsafeTrash:
        return pick("Der Papierkorb %1 wird nicht benutzt: Er ist ein Verweis, kein Ordner oder gehört "
                    "einem anderen Benutzer.",
                    "The trash %1 is not used: it is a link, not a folder, or belongs to another user.")
            .arg(trash);
    case TrashProblem::CannotMakeTrash:
        return pick("Der Papierkorb %1 lässt sich nicht anlegen oder öffnen: ",
                    "The trash %1 cannot be made or opened: ")
                   .arg(trash) +
               (failure.error == ENOENT || failure.error == ENOTDIR
                    ? pick("Ein Ordner auf dem Weg dorthin fehlt oder ist keiner.",
                           "A folder on the way there is missing or is no folder.")
                    : deletionReason(failure.error));
    case TrashProblem::OtherFileSystem:
        return pick("Kein Papierkorb auf dem Dateisystem der Datei nimmt sie auf; sie wird nicht auf ein "
                    "anderes Dateisystem kopiert.",
                    "No trash on the file's own file system takes it; it is not copied to another file "
                    "system.");
    // Falls through to the plain error text below, which also serves every failure of a direct
    // removal.
    case TrashProblem::None:
        break;
    }
    return deletionReason(failure.error);
}

BoxText failureReport(const std::vector<DeletionFailure>& failures, bool keptInTrash, DeleteTo to) {
    const bool one = failures.size() == 1;
    QString text = to == DeleteTo::DesktopTrash
                       ? (one ? pick("Diese Datei wurde nicht in den Papierkorb verschoben:",
                                     "This file was not moved to the trash:")
                              : pick("Diese Dateien wurden nicht in den Papierkorb verschoben:",
                                     "These files were not moved to the trash:"))
                   : one ? pick("Diese Datei wurde nicht gelöscht:", "This file was not deleted:")
                         : pick("Diese Dateien wurden nicht gelöscht:", "These files were not deleted:");
    // A box with hundreds of lines would not fit on any screen.
    constexpr size_t shownAtMost = 12;
    // With 15 failures the first 12 are named and the next line adds "... and 3 more."; with
    // exactly 12 that line is left out.
    for (size_t i = 0; i < failures.size() && i < shownAtMost; ++i)
        text += LF + LF + shownPath(failures[i].path) + LF + failureReason(failures[i]);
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

// For count 0 nothing is visible, nothing is preselected and OK is off. For 1, options 0 and 2
// show and 2 is preselected. For 2 or more all four show, 3 is preselected, and the count reads
// "[2]".
TrashBoxView trashBoxViewOnShow(int count) {
    TrashBoxView v;
    v.optionVisible[0] = v.optionVisible[2] = count > 0;
    v.optionVisible[1] = v.optionVisible[3] = count > 1;
    v.preselected = v.optionVisible[3] ? 3 : v.optionVisible[2] ? 2 : -1;
    v.okEnabled = count > 0;
    v.countText = countFieldText(count);
    return v;
}

QString deleteOptionToolTip(DeleteTo to) {
    if (to != DeleteTo::DesktopTrash) return QString();
    return pick("Die Dateien werden in den Papierkorb des Desktops verschoben und lassen sich dort "
                "wiederherstellen (DeleteTo=Trash in NORLIGHT.INI).",
                "The files are moved to the desktop's trash, from where they can be restored "
                "(DeleteTo=Trash in NORLIGHT.INI).");
}

QString deleteModeToolTip(DeleteTo to) {
    if (to != DeleteTo::DesktopTrash) return QString();
    return pick("Die Datei wird in den Papierkorb des Desktops verschoben und lässt sich dort "
                "wiederherstellen (DeleteTo=Trash in NORLIGHT.INI).",
                "The file is moved to the desktop's trash, from where it can be restored "
                "(DeleteTo=Trash in NORLIGHT.INI).");
}

// The braces fill DeletionFailure in the order of its fields, so a field added or moved there has
// to be matched here.
DeletionFailure failureOf(const QString& path, const DeleteResult& result) {
    return {path, result.error, result.problem, result.trashDirectory};
}

// Each round passes the expected identity to the seam, which removes the file, fails, or reports
// what it found instead. Only the last case asks the user and may go round again. Kept means the
// user or the limit on questions held the file back; it carries no error.
DeleteResult deleteCheckedFile(const CollectedFile& file,
                               const std::function<bool(const QString& path)>& confirmChanged, DeleteTo to) {
    // There is no path to give the seam. An error noted when the file was collected explains more
    // than the general ENXIO, so it goes first.
    if (file.hostBytes.isEmpty())
        return {DeleteOutcome::Failed, file.identity.error ? file.identity.error : ENXIO};
    // What the user agreed to delete: the file as listed, or what was there when the
    // question about a changed file was answered.
    FileIdentity expected = file.identity;
    // A file that keeps changing while the user answers is kept after a few rounds.
    constexpr int questionsAtMost = 3;
    // Rounds 0, 1 and 2 may ask. If the file has changed again after the third yes, the fourth
    // attempt finds asked equal to 3 and keeps it without a question.
    for (int asked = 0;; ++asked) {
        DeleteResult result;
        FileIdentity found;
        if (to == DeleteTo::DesktopTrash) {
            const TrashMove m = seam().moveEntryToTrash(file.hostBytes, expected);
            // Set before the outcome is looked at, so that a failure can name the trash that
            // refused the file.
            result.trashDirectory = m.trashDirectory;
            if (m.outcome == TrashMove::Moved) {
                result.outcome = DeleteOutcome::Deleted;
                return result;
            }
            if (m.outcome == TrashMove::Failed) {
                result.error = m.error ? m.error : EIO;
                result.problem = m.problem;
                return result;
            }
            found = m.found;
        } else {
            const EntryRemoval r = seam().removeEntry(file.hostBytes, expected);
            if (r.outcome == EntryRemoval::Removed) return {DeleteOutcome::Deleted, 0};
            if (r.outcome == EntryRemoval::Failed) return {DeleteOutcome::Failed, r.error ? r.error : EIO};
            found = r.found;
        }
        // A file that was missing when it was listed and is there now is another file too.
        if (asked >= questionsAtMost || !(confirmChanged && confirmChanged(file.path)))
            return {DeleteOutcome::Kept, 0};
        // The yes covers only the state found in this round. Passing it as the new expectation
        // makes the seam report any further change instead of deleting over it.
        expected = found;
    }
}

// Options 0 and 1 only take entries off the list and leave the files alone; 2 and 3 delete. A file
// kept by the user's answer stays listed but is not a failure, so it does not appear in the
// result.
std::vector<DeletionFailure>
performTrashOption(TrashList& list, int option,
                   const std::function<bool(const QString& path)>& confirmChanged, DeleteTo to) {
    std::vector<DeletionFailure> failures;
    if (list.isEmpty()) return failures;
    switch (option) {
    case 0:
        // With nothing selected the first entry is meant; the list is known not to be empty here.
        list.removeAt(list.selected() >= 0 ? list.selected() : 0);
        break;
    case 1:
        list.clear();
        break;
    case 2: {
        const int index = list.selected() >= 0 ? list.selected() : 0;
        const CollectedFile file = list.at(index);
        const DeleteResult r = deleteCheckedFile(file, confirmChanged, to);
        if (r.outcome == DeleteOutcome::Deleted) list.removeAt(index);
        if (r.outcome == DeleteOutcome::Failed) failures.push_back(failureOf(file.path, r));
        break;
    }
    case 3: {
        // The survivors are gathered in a second list, so indexes do not shift during the loop. If
        // A is deleted, B kept and C fails, the list ends as B, C and the failures hold C alone.
        // Survivors keep their collected identity, so a later run asks about a changed file again.
        TrashList kept;
        for (int i = 0; i < list.count(); ++i) {
            const CollectedFile& file = list.at(i);
            const DeleteResult r = deleteCheckedFile(file, confirmChanged, to);
            if (r.outcome == DeleteOutcome::Failed) failures.push_back(failureOf(file.path, r));
            if (r.outcome != DeleteOutcome::Deleted) kept.add(file);
        }
        list = kept;
        break;
    }
    default:
        break;
    }
    // The new list from option 3 arrives with no selection, so the first remaining entry is
    // selected. An emptied list stays at -1.
    if (list.selected() < 0 && !list.isEmpty()) list.setSelected(0);
    return failures;
}
