// The list leaves the program: as a Windows text file, as clipboard text, in the desktop's
// text editor, and as the selected lines.
#include "listing/window/ListExport.h"

#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "listing/ExportText.h"
#include "listing/window/MainWindow.h"
#include "platform/Codepages.h"
#include "platform/Files.h"
#include "platform/Programs.h"
#include "platform/Seam.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>

namespace {

QString withDefaultExtension(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString namePart = path.mid(slash + 1);
    return namePart.contains('.') ? path : path + QStringLiteral(".TXT");
}

enum class WriteFailure { None, NoFolder, IsFolder, Refused, DiskFull, Incomplete };

// Written to a temporary file first and renamed over the old one, so that a full disk
// never leaves a half-written list in place of the old file. Where the folder itself
// cannot take the temporary file, the file is written in place.
WriteFailure writeBytes(const QString& path, const QByteArray& bytes) {
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) return WriteFailure::NoFolder;
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // Unbuffered, so that every short write is seen here: a buffered QSaveFile commits a
    // file cut at a file-size limit as if it were whole.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return WriteFailure::Refused;
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const bool full = file.error() == QFileDevice::ResourceError;
            file.cancelWriting();
            return full ? WriteFailure::DiskFull : WriteFailure::Incomplete;
        }
        written += n;
    }
    if (file.commit()) return WriteFailure::None;
    return file.error() == QFileDevice::ResourceError ? WriteFailure::DiskFull : WriteFailure::Incomplete;
}

void reportSaveFailure(QWidget* owner, const QString& path, WriteFailure failure) {
    QString reason;
    switch (failure) {
    case WriteFailure::NoFolder: {
        const QString folder = QFileInfo(path).absolutePath();
        reason = pick("Den Ordner '", "There is no folder '") + folder + pick("' gibt es nicht.", "'.");
        break;
    }
    case WriteFailure::IsFolder:
        reason = pick("Ein Ordner trägt diesen Namen.", "A folder has that name.");
        break;
    case WriteFailure::Refused:
        reason = userText(282);
        break;
    case WriteFailure::DiskFull:
        reason = pick("Der Datenträger ist voll.", "The disk is full.");
        break;
    case WriteFailure::Incomplete:
    case WriteFailure::None:
        reason = pick("Die Datei ließ sich nicht vollständig schreiben.",
                      "The file could not be written completely.");
        break;
    }
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(owner,
               pick("Die Liste kann nicht in der Datei '", "The list cannot be saved to the file '") + path +
                   pick("' gesichert werden.", "'.") + QStringLiteral("\n\n") + reason,
               MB_OK | MB_ICONEXCLAMATION, windowTitleText());
}

// The editor cannot be sent a paste keystroke on Linux, so it gets the text as a file of
// its own, with a name that no earlier paste has taken and a ".txt" that the editor
// takes for text.
QString writeEditorFile(const QString& text, EditorFiles& files) {
    // Empty when $TMPDIR names no folder; the file must not land in the root instead.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) return {};
    QTemporaryFile file(folder + QStringLiteral("/quillmar-list-XXXXXX.txt"));
    file.setAutoRemove(false);
    if (!file.open()) return {};
    const QByteArray bytes = text.toUtf8(); // the desktop's editor reads UTF-8
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return {};
    }
    files.add(file.fileName());
    return file.fileName();
}

void reportEditorFailure(QWidget* owner, const QString& reason) {
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(owner,
               pick("Die Liste steht in der Zwischenablage, aber ", "The list is on the clipboard, but ") +
                   reason,
               MB_OK | MB_ICONEXCLAMATION, windowTitleText());
}

void putOnClipboard(QWidget* owner, const QString& text, bool pasteIntoEditor, EditorFiles& files) {
    QGuiApplication::clipboard()->setText(text);
    if (!pasteIntoEditor) return;
    const QString path = writeEditorFile(text, files);
    if (path.isEmpty()) {
        const QString folder = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
        reportEditorFailure(owner, pick("die Datei für den Texteditor ließ sich im Ordner '",
                                        "the file for the text editor could not be written in the folder '") +
                                       folder + pick("' nicht schreiben.", "'."));
        return;
    }
    const QString argument = path.contains(' ') ? '"' + path + '"' : path;
    if (WinExec(QStringLiteral("Notepad ") + argument, SW_SHOWNORMAL) >= 32) return;
    files.remove(path);
    reportEditorFailure(
        owner, pick("es ließ sich kein Texteditor starten, der sie zeigt",
                    "no text editor could be started to show it") +
                   QStringLiteral(" (xdg-open, $VISUAL, gedit, mousepad, kate, xed, pluma, leafpad)."));
}

} // namespace

void saveListToFile(MainWindow* main) {
    if (!main) return;
    FileDialogRequest request;
    request.title = pick("Liste in Datei speichern", "Save List To File");
    request.filter = pick("Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*",
                          "Textfiles (*.TXT)|*.txt|All Files (*.*)|*.*");
    request.initialName = pick("LISTE.TXT", "LIST.TXT");
    request.confirmOverwrite = true;
    request.owner = main;
    const QString chosen = seam().saveFileName(request);
    if (chosen.isEmpty()) return;

    const QString path = withDefaultExtension(chosen);
    WriteFailure failure = WriteFailure::None;
    {
        const WaitPointer wait(true); // pending events run, as before writing the file
        unsigned remembered = INVALID_FILE_ATTRIBUTES;
        const FileStat before = statPath(path);
        if (before.exists && before.isDirectory) {
            failure = WriteFailure::IsFolder;
        } else {
            if (before.exists) {
                remembered = GetFileAttributes(path);
                if (remembered == 0) remembered = FILE_ATTRIBUTE_ARCHIVE;
                if (remembered != INVALID_FILE_ATTRIBUTES) SetFileAttributes(path, 0);
            }
            const QString text = saveFileText(windowTitleText(), QDateTime::currentDateTime(),
                                              main->locationLine(), main->list()->lines());
            failure = writeBytes(path, unicodeToAnsi(text));
            // Also after a failed write: a read-only file must not stay writable.
            if (remembered != INVALID_FILE_ATTRIBUTES) SetFileAttributes(path, remembered);
        }
    }
    // The message shows with the normal pointer.
    if (failure != WriteFailure::None) reportSaveFailure(main, path, failure);
}

void EditorFiles::remove(const QString& path) {
    QFile::remove(path);
    files_.removeAll(path);
}

void EditorFiles::removeAll() {
    for (const QString& path : std::as_const(files_))
        QFile::remove(path);
    files_.clear();
}

void copyListToClipboard(MainWindow* main, bool pasteIntoEditor) {
    if (!main) return;
    putOnClipboard(main, clipboardText(windowTitleText(), main->locationLine(), main->list()->lines()),
                   pasteIntoEditor, main->editorFiles());
}

void copySelectionToClipboard(MainWindow* main, bool pasteIntoEditor) {
    if (!main) return;
    TabListBox* list = main->list();
    if (list->count() < 2) return;
    QList<int> rows = list->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList selected;
    for (int row : rows)
        if (row > 0 && row < list->count()) selected << list->line(row);
    putOnClipboard(main, selectionText(main->currentHeaderLine(), selected), pasteIntoEditor,
                   main->editorFiles());
}
