// The list leaves the program: as a Windows text file, as clipboard text, in the desktop's
// text editor, and as the selected lines.
#include "listing/ListExport.h"

#include "common/Language.h"
#include "common/TabListBox.h"
#include "common/WindowServices.h"
#include "listing/ExportText.h"
#include "listing/MainWindow.h"
#include "platform/Codepages.h"
#include "platform/Files.h"
#include "platform/Programs.h"
#include "platform/Seam.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>

namespace {

QString withDefaultExtension(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString namePart = path.mid(slash + 1);
    return namePart.contains('.') ? path : path + QStringLiteral(".TXT");
}

// Written to a temporary file first and renamed over the old one, so that a full disk
// never leaves a half-written list in place of the old file. Where the folder itself
// cannot take the temporary file, the file is written in place.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The editor cannot be sent a paste keystroke on Linux, so it gets the text as a file:
// a new temporary file, renamed to end in ".txt" so that the editor treats it as text.
QString writeEditorFile(const QString& text) {
    const QString temp = GetTempFileName(QStringLiteral("QLM"));
    if (temp.isEmpty()) return {};
    QString target = temp;
    if (temp.endsWith(QStringLiteral(".TMP"), Qt::CaseInsensitive)) {
        const QString renamed = temp.left(temp.size() - 4) + QStringLiteral(".txt");
        // QFile::rename never replaces an existing file, so another file of that name
        // is left alone and the text goes into the temporary name instead.
        if (QFile::rename(temp, renamed)) target = renamed;
    }
    QFile file(target);
    const QByteArray bytes = text.toUtf8(); // the desktop's editor reads UTF-8
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        file.close();
        QFile::remove(target);
        return {};
    }
    return target;
}

void putOnClipboard(const QString& text, bool pasteIntoEditor) {
    QGuiApplication::clipboard()->setText(text);
    if (!pasteIntoEditor) return;
    const QString path = writeEditorFile(text);
    if (path.isEmpty()) return;
    const QString argument = path.contains(' ') ? '"' + path + '"' : path;
    WinExec(QStringLiteral("Notepad ") + argument, SW_SHOWNORMAL);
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
    const QString chosen = seam().saveFileName(request);
    if (chosen.isEmpty()) return;

    const WaitPointer wait(true); // pending events run, as before writing the file
    const QString path = withDefaultExtension(chosen);

    unsigned remembered = INVALID_FILE_ATTRIBUTES;
    const FileStat before = statPath(path);
    if (before.exists) {
        if (before.isDirectory) return;
        remembered = GetFileAttributes(path);
        if (remembered == 0) remembered = FILE_ATTRIBUTE_ARCHIVE;
        if (remembered != INVALID_FILE_ATTRIBUTES) SetFileAttributes(path, 0);
    }

    const QString text = saveFileText(windowTitleText(), QDateTime::currentDateTime(), main->locationLine(),
                                      main->list()->lines());
    writeBytes(path, unicodeToAnsi(text));

    // Also after a failed write: a read-only file must not stay writable.
    if (remembered != INVALID_FILE_ATTRIBUTES) SetFileAttributes(path, remembered);
}

void copyListToClipboard(MainWindow* main, bool pasteIntoEditor) {
    if (!main) return;
    putOnClipboard(clipboardText(windowTitleText(), main->locationLine(), main->list()->lines()),
                   pasteIntoEditor);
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
    putOnClipboard(selectionText(main->currentHeaderLine(), selected), pasteIntoEditor);
}
