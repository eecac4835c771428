// The trash box: files are collected here from the main list and the copies list, by a
// button or by dragging a row onto the floating File-Trash window, and deleted from here
// after a confirmation; also the direct deletion of the details window's delete mode and
// the question about collected files when the program ends.
#pragma once

#include "details/Deletion.h"

#include <QPoint>
#include <QString>

#include <functional>

class QDialog;
class QDrag;
class QWidget;
class FileTrashWindow;
class QAbstractItemView;

// Drags that the File-Trash window takes carry the file's full DOS path as UTF-8 text
// under this type, from whichever list they start.
inline constexpr char trashPathMimeType[] = "application/x-quillmar-path";

// The trash windows of one main window: the trash box, the floating File-Trash window
// and the drag in progress. The collected files themselves are the program's one trash
// list (trashList()).
class TrashWindows {
  public:
    TrashWindows();
    ~TrashWindows();
    TrashWindows(const TrashWindows&) = delete;
    TrashWindows& operator=(const TrashWindows&) = delete;

    // Asks M1 and puts the file into the trash list (M2 when it is listed already). True
    // when the row the file came from is to leave its list (also after M2); false when the
    // user cancelled. The file keeps the identity it had when it was listed or found. The
    // questions belong to parent's window.
    bool collectForDeletion(const CollectedFile& file, QWidget* parent);
    // The same for a path that no listing found (a drop from elsewhere): the file it names now.
    bool collectForDeletion(const QString& path, QWidget* parent);
    // Shows the trash box modally over parent's window; its entries stay when it is closed.
    void showTrashBox(QWidget* parent);
    // The floating File-Trash window of that owner, made on first use (hidden) and placed
    // beside the window beside (the owner when nullptr); it goes with its owner.
    // closeFileTrashWindow hides it.
    FileTrashWindow* fileTrashWindow(QWidget* owner, QWidget* beside = nullptr);
    void closeFileTrashWindow();
    // The delete mode's OK: M4, M5 when the module is loaded, the deletion of the file as
    // it was listed (the changed-file question when it is another now), a report that
    // names the file and the reason when it stays. True when the file is gone.
    bool deleteShownFile(const CollectedFile& file, bool moduleLoaded, QWidget* parent);
    // The same for the file a path names now.
    bool deleteShownFile(const QString& path, bool moduleLoaded, QWidget* parent);
    // The end of the program with files in the trash list: M3. Yes deletes them all, No
    // drops them, Cancel keeps the program running and shows the trash box. False cancels
    // the end.
    bool askAboutCollectedFiles(QWidget* parent);

    // The captions of the trash box and the File-Trash window in the language of the moment.
    void applyLanguage();

    // Drags one row of a list to the trash: shows the File-Trash window of owner (placed
    // beside the window beside) and runs the drag with the file's DOS path. When the trash
    // takes the row, the file is collected as the row found it and removeRow runs (after
    // the collection, which asks its questions once the drop is over).
    void startTrashDrag(QWidget* source, QWidget* owner, const CollectedFile& file,
                        std::function<void()> removeRow, QWidget* beside = nullptr);
    // Makes the rows of a list draggable to the trash (the copies list): a left press on a
    // row after the first (the header row) arms the drag, a move by movedFarForTrashDrag
    // starts it with fileOfRow(row) (nothing when its path is empty), and a row the trash
    // took is removed by removeRow(row); a drop on the list itself is refused. The helper
    // lives with list; the File-Trash window of owner is placed beside the window beside.
    void makeTrashDragSource(QAbstractItemView* list, QWidget* owner,
                             std::function<CollectedFile(int row)> fileOfRow,
                             std::function<void(int row)> removeRow, QWidget* beside = nullptr);
    // Called by the File-Trash window for a drop it took: the collection runs once the
    // drop is over.
    void trashDropped(const QString& path, FileTrashWindow* window);

    // Tests: runs the drag instead of QDrag::exec (the offscreen platform has no drags).
    void setTrashDragRunner(std::function<void(QDrag*)> runner);
    // The trash box window while it exists (tests).
    QDialog* trashBoxWindow() const;

  private:
    struct Private;
    Private* d;
};

// The arming rule of trash drags: the pointer moved, with the left button held, more than
// 300 twips across or 200 twips up or down from where it was pressed.
bool movedFarForTrashDrag(const QPoint& pressed, const QPoint& now);
// The picture of the can that drags show, as the main window holds it.
class QPixmap;
QPixmap trashDragPicture();
