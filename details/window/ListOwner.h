// What the details window and the trash drags ask of the window whose list they came
// from: its window, the selected line, taking a line out, busy on and off, its title and
// its trash windows.
#pragma once

#include <QString>

class QWidget;
class TrashWindows;

class ListOwner {
  public:
    // The window itself: the transient parent of the windows it opens.
    virtual QWidget* listWindow() = 0;
    // The title the windows it opens name it by.
    virtual QString listTitle() const = 0;
    // The selected row of the list (-1 for none) and the line of a row.
    virtual int selectedRow() const = 0;
    virtual QString lineAt(int row) const = 0;
    // Takes line row out of the list when it still holds that line.
    virtual void removeCollectedLine(int row, const QString& line) = 0;
    // Busy: the window takes no input while a window it opened is in front of it; off
    // again, its list has the focus.
    virtual void setListBusy(bool busy) = 0;
    // The trash windows of the window: the trash box, the File-Trash window, the drags.
    virtual TrashWindows& trashWindows() = 0;

  protected:
    ~ListOwner() = default;
};
