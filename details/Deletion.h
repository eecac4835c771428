// The rules of the trash box without its windows: the list of collected files, what each
// message says, which options the box offers, and the deletion of one file through the
// platform seam with the checks that keep a changed or vanished file from being lost.
#pragma once

#include "common/Settings.h"
#include "platform/DesktopTrash.h"
#include "platform/HostFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// What a DOS or host path names now (FileIdentity, platform/HostFiles.h).
FileIdentity fileIdentityOf(const QString& path);

// A file collected for deletion: the DOS path the messages name, the host path as the
// directory read gave its bytes, and the identity it had when it was listed or found
// (when it was collected, for a path that came from elsewhere).
struct CollectedFile {
    QString path; // full DOS path, as collected
    QByteArray hostBytes;
    FileIdentity identity;
};
// The file a DOS or host path names now, for a path that no listing found.
CollectedFile collectedFileOf(const QString& path);
// Whether two collected entries are one host file: the same host path, or the same
// entry (device, inode and name) reached by another path. Two files whose names differ
// only in case are two files.
bool sameHostFile(const CollectedFile& a, const CollectedFile& b);

// The trash list: one entry per collected host file.
class TrashList {
  public:
    int count() const { return int(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    const CollectedFile& at(int index) const { return entries_[size_t(index)]; }
    QStringList paths() const;
    // Index of the entry of the same host file (sameHostFile); -1 when there is none.
    int find(const CollectedFile& file) const;
    // Appends the file unless it is listed; returns its index.
    int add(const CollectedFile& file);
    // The same for the file a path names now (collectedFileOf).
    int add(const QString& path);
    void removeAt(int index);
    void clear();
    // The selected entry (-1 for none); kept within the list as entries go.
    int selected() const { return selected_; }
    void setSelected(int index);

  private:
    std::vector<CollectedFile> entries_;
    int selected_ = -1;
};
// The one trash list of the program; it lives until the program ends.
TrashList& trashList();

// A message box: text, Windows type number and title, in the language of the moment.
struct BoxText {
    QString text;
    unsigned type = 0;
    QString title;
};
BoxText collectQuestion(const QString& path);     // M1
BoxText alreadyCollectedNote(const QString& path); // M2
BoxText endQuestion();                             // M3
BoxText deleteQuestion(const QString& path);      // M4
BoxText moduleLoadedWarning();                     // M5
// Asked before a file goes that is no longer what was collected or shown.
BoxText changedQuestion(const QString& path);
struct DeletionFailure {
    QString path;
    int error = 0;
    // When the desktop's trash could not take the file: why, and the trash meant.
    TrashProblem problem = TrashProblem::None;
    QByteArray trashDirectory{};
};
// Names every file that was kept and why; keptInTrash adds that they stay collected.
// With DesktopTrash the report says that the files were not moved to the trash.
BoxText failureReport(const std::vector<DeletionFailure>& failures, bool keptInTrash,
                      DeleteTo to = DeleteTo::Removal);
// Why a deletion failed, for an errno, in the user's language.
QString deletionReason(int error);
// Why a file was kept: the trash's problem when there is one, else deletionReason.
QString failureReason(const DeletionFailure& failure);
// The path as a message shows it: control characters of host names as "?".
QString shownPath(const QString& path);

// The trash box each time it is shown: options 0 and 2 with at least one entry, 1 and 3
// with more than one; option 3 preselected where it shows, else option 2.
struct TrashBoxView {
    std::array<bool, 4> optionVisible{};
    int preselected = -1;
    bool okEnabled = false;
    QString countText;
};
TrashBoxView trashBoxViewOnShow(int count);
// "[3]", empty for an empty list.
QString countFieldText(int count);

// The deletion of one collected file through the platform seam, by its folder's
// descriptor. When it is no longer what its identity says (device, inode, size or
// modification time changed, or another file stands in its place), confirmChanged is
// asked first; false keeps the file, true deletes what is there now (and asks again if
// that changes too). With DesktopTrash the file is moved into the desktop's trash
// instead (seam's moveEntryToTrash), with the same checks and questions; Deleted then
// means that the trash holds it.
enum class DeleteOutcome { Deleted, Kept, Failed };
struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::Failed;
    int error = 0; // with Failed
    TrashProblem problem = TrashProblem::None; // with Failed, when the trash refused it
    QByteArray trashDirectory{};               // the trash used or refused
};
DeleteResult deleteCheckedFile(const CollectedFile& file,
                               const std::function<bool(const QString& path)>& confirmChanged,
                               DeleteTo to = DeleteTo::Removal);
// What a report names of a failed deletion of the file of that path.
DeletionFailure failureOf(const QString& path, const DeleteResult& result);

// Options 0 to 3 of the trash box on the list; every entry that goes to the seam is
// checked as deleteCheckedFile checks it. Entries whose file was kept or could not be
// deleted stay listed; the failures are returned for the report.
std::vector<DeletionFailure>
performTrashOption(TrashList& list, int option,
                   const std::function<bool(const QString& path)>& confirmChanged,
                   DeleteTo to = DeleteTo::Removal);
// The tooltip of the trash box's delete options: with DesktopTrash, that the files go to
// the desktop's trash and can be restored from there; empty otherwise.
QString deleteOptionToolTip(DeleteTo to);
// The same for the delete mode of the details window, which deletes one file.
QString deleteModeToolTip(DeleteTo to);
