// The text search tool window of the main window, and find-next over the main list.
#pragma once

class MainWindow;
class TabListBox;

void openSearchDialog(MainWindow* main);
void closeSearchDialog();
// Hide while the details window is open; show again when it closes.
void setSearchDialogHidden(bool hidden);
// Sets the dialog's captions in the language of the moment; the language switch calls it.
void applySearchDialogLanguage();
// Looks for searchText in the list's lines after the selection, wrapping once; the
// header line never matches. Shows the not-found message.
void findNext(TabListBox* list);
