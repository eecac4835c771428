// What the details window and the trash drags ask of the window whose list they came
// from: its window, the selected line, taking a line out, busy on and off, its title, its
// trash windows and what its viewers keep for the run.
#pragma once

#include <QString>

class QWidget;
class TrashWindows;
struct TrueTypeSamples;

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
    // What the viewers opened from its details windows keep from one to the next: the
    // text view's last search text and the TrueType viewer's sample texts.
    virtual QString& lastTextSearch() = 0;
    virtual TrueTypeSamples& trueTypeSamples() = 0;

  protected:
    ~ListOwner() = default;
};
