// The list leaves the program: Save as, Copy to Clipboard, Paste to Notepad, the
// selection keys Ctrl+C / Ctrl+V.
#pragma once

class MainWindow;

void saveListToFile(MainWindow* main);
void copyListToClipboard(MainWindow* main, bool pasteIntoEditor);
void copySelectionToClipboard(MainWindow* main, bool pasteIntoEditor);
// Removes the files that Paste to Notepad handed to the text editor during this run.
void removeEditorFiles();
