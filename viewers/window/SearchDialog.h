// The text search tool window, and find-next over a list. The window searches whatever
// the window that opens it gives as its target: the main window's list, or a viewer's
// text; the target keeps the text searched for, so that find-next goes on with it.
#pragma once

#include <QString>

class QWidget;
class TabListBox;

class SearchTarget {
  public:
    virtual ~SearchTarget() = default;
    // The text the window offers when it opens: the one searched for last.
    virtual QString searchText() const = 0;
    // OK with a text that is not empty: keep it and look for it from the current place on.
    virtual void searchFor(const QString& text) = 0;
};

// Opens the window over owner for target, or brings it back. There is one at a time:
// opening it for another owner or target closes the one before. owner and target must
// outlive the window or close it (it closes with its owner).
void openSearchDialog(QWidget* owner, SearchTarget* target);
void closeSearchDialog();
// Open, also while hidden for the details window.
bool searchDialogIsOpen();
// Hide while the details window is open; show again when it closes.
void setSearchDialogHidden(bool hidden);
// Sets the dialog's captions in the language of the moment; the language switch calls it.
void applySearchDialogLanguage();
// Looks for text in the list's lines after the selection, wrapping once; the header
// line never matches. Shows the not-found message; returns whether a line was found.
bool findNext(TabListBox* list, const QString& text);
