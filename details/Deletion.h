// The rules of the trash box without its windows: the list of collected files, what each
// message says, which options the box offers, and the deletion of one file through the
// platform seam with the checks that keep a changed or vanished file from being lost.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// What a path named when it was looked at, the entry itself (a symbolic link is not
// followed), so that a file replaced or rewritten in the meantime is noticed.
struct FileIdentity {
    bool exists = false;
    int error = 0; // why it does not exist (an errno; ENXIO: drive not mapped or not ready)
    bool isLink = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0; // nanoseconds since the epoch
    bool sameFileAs(const FileIdentity& other) const;
};
FileIdentity fileIdentityOf(const QString& path);

struct CollectedFile {
    QString path; // full DOS path, as collected
    FileIdentity identity;
};

// The trash list: one entry per collected file, no two that differ only in case.
class TrashList {
  public:
    int count() const { return int(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    const CollectedFile& at(int index) const { return entries_[size_t(index)]; }
    QStringList paths() const;
    // Index of the entry equal to path without regard to case; -1 when there is none.
    int find(const QString& path) const;
    // Appends the path with its identity of now, unless it is listed; returns its index.
    int add(const QString& path);
    void add(const CollectedFile& file);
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
};
// Names every file that was kept and why; keptInTrash adds that they stay collected.
BoxText failureReport(const std::vector<DeletionFailure>& failures, bool keptInTrash);
// Why a deletion failed, for an errno, in the user's language.
QString deletionReason(int error);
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

// The deletion of one file. When it is no longer what expected says (device, inode, size
// or modification time changed), confirmChanged is asked first; false keeps the file.
enum class DeleteOutcome { Deleted, Kept, Failed };
struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::Failed;
    int error = 0; // with Failed
};
DeleteResult deleteCheckedFile(const QString& path, const FileIdentity& expected,
                               const std::function<bool(const QString& path)>& confirmChanged);

// Options 0 to 3 of the trash box on the list; every entry that goes to the seam is
// checked as deleteCheckedFile checks it. Entries whose file was kept or could not be
// deleted stay listed; the failures are returned for the report.
std::vector<DeletionFailure> performTrashOption(TrashList& list, int option,
                                                const std::function<bool(const QString& path)>& confirmChanged);
