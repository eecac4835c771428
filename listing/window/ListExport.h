// The list leaves the program: Save as, Copy to Clipboard, Paste to Notepad, the
// selection keys Ctrl+C / Ctrl+V.
#pragma once

#include <QStringList>

class MainWindow;

// The files that Paste to Notepad handed to the text editor; the main window keeps them
// and removes them when it ends.
class EditorFiles {
  public:
    EditorFiles() = default;
    EditorFiles(const EditorFiles&) = delete;
    EditorFiles& operator=(const EditorFiles&) = delete;
    ~EditorFiles() { removeAll(); }
    void add(const QString& path) { files_ << path; }
    // Removes one file and forgets it.
    void remove(const QString& path);
    void removeAll();

  private:
    QStringList files_;
};

void saveListToFile(MainWindow* main);
// The files handed to the editor go into main's editorFiles().
void copyListToClipboard(MainWindow* main, bool pasteIntoEditor);
void copySelectionToClipboard(MainWindow* main, bool pasteIntoEditor);
