// The seam through which the program shows message boxes, sounds beeps, asks for file
// names, starts other programs, deletes files and ends processes. The windows install the
// real one; tests install one that records what was asked and gives the answers they want.
#pragma once

#include "platform/DesktopTrash.h"
#include "platform/HostFiles.h"
#include "platform/Kernel.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Message box types: the sum of buttons, icon and default button, as on Windows.
enum : unsigned {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_ABORTRETRYIGNORE = 2,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
    MB_ICONSTOP = 16,
    MB_ICONQUESTION = 32,
    MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256,
    MB_DEFBUTTON3 = 512
};
// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// Show codes for started programs.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWMINNOACTIVE = 7,
    SW_RESTORE = 9
};

// A program start as the process gets it: the program, its arguments as a list (never
// joined into a line), and variables ("NAME=value") set in the environment it inherits.
struct ProcessStart {
    QString program;
    QStringList arguments;
    QStringList environment;
};

struct FileDialogRequest {
    QString title;
    QString filter;      // "Text (*.TXT)|*.txt|All (*.*)|*.*"
    QString initialName; // file name or path shown first
    QString initialDirectory;
    bool confirmOverwrite = true;
    // The window the dialog belongs to; without one, the window active at the moment.
    QWidget* owner = nullptr;
};

class Seam {
  public:
    virtual ~Seam() = default;
    // Returns IDOK, IDCANCEL, IDYES, IDNO, ... The box belongs to the window of owner;
    // without one, to the window active at the moment.
    virtual int messageBox(QWidget* owner, const QString& text, unsigned type, const QString& title) = 0;
    virtual void messageBeep(unsigned type) = 0;
    // Empty when the user cancels. The result is a host path.
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    // Starts a program from a prepared program and argument list; false when it could
    // not be started.
    virtual bool startProcess(const QString& program, const QStringList& arguments) = 0;
    // Starts like startProcess, with the start's environment added, and tells the started
    // process's number in pid (0 when the seam does not know it). A seam that does not say
    // otherwise starts through startProcess, and refuses a start that needs variables of
    // its own (a Windows program must not run in another prefix than Quillmar's).
    virtual bool startTrackedProcess(const ProcessStart& start, qint64& pid);
    // Brings the window of a process back to the front (SwitchToThisWindow): the
    // process's own top-level window or one of a process it started. False when the
    // desktop does not let a program do that or no such window is there. A seam that
    // does not say otherwise brings nothing back.
    virtual bool switchToProcessWindow(qint64 pid);
    // Shows an HTML page of the program (a host path) in a read-only window of its own,
    // for when no program of the desktop can show it; false when the page cannot be read.
    // One such window: a second call shows the new page in it and brings it to the front.
    // A seam that does not say otherwise shows nothing.
    virtual bool showDocument(const QString& file, const QString& title);
    // Starts like startProcess, and calls `failed` later on the windows' thread when the
    // program ends with an exit status other than 0 or by a signal (a program that keeps
    // running is left to run, also past this program's end). Its standard error goes
    // nowhere, since a failure is answered by `failed`. False when it cannot be started
    // (then `failed` is never called). A seam that does not say otherwise starts through
    // startProcess and never calls `failed`.
    virtual bool startWatchedProcess(const QString& program, const QStringList& arguments,
                                     std::function<void()> failed);
    // Deletes a file the program made itself (DOS or host path): a symbolic link itself,
    // never what it points to; folders are refused. 0 when the entry is gone, else the
    // errno that kept it. A seam that does not say otherwise deletes nothing.
    virtual int deleteFile(const QString& path);
    // Deletes a file the user chose: the entry of hostBytes (the folder's and the entry's
    // names as the directory read gave them) through its folder's descriptor, only while
    // it is still the file expected (removeEntryIfUnchanged). A seam that does not say
    // otherwise deletes nothing.
    virtual EntryRemoval removeEntry(const QByteArray& hostBytes, const FileIdentity& expected);
    // Moves a file the user chose into the desktop's trash with the same checks
    // (moveEntryToTrashIfUnchanged). A seam that does not say otherwise moves nothing.
    virtual TrashMove moveEntryToTrash(const QByteArray& hostBytes, const FileIdentity& expected);
    // Ends a task (terminateTask): SIGTERM to process pid if it is still the one that
    // started at startTime.
    virtual ProcessEnd terminateProcess(qint64 pid, quint64 startTime) = 0;
};

// The seam in use. Before the windows install theirs, a quiet one answers: message boxes
// return their default button, beeps are silent, dialogs cancel, nothing is started
// or ended.
Seam& seam();
// Installs a seam (not owned); nullptr puts the quiet one back.
void setSeam(Seam* replacement);

// What the real seams do for deleteFile: unlinks the entry and makes sure it is gone
// (ENXIO when the drive is not mapped or its medium is missing, EISDIR for a folder).
int removeFileEntry(const QString& path);

// The services under their Windows names; a box that belongs to a window names it.
int MessageBox(const QString& text, unsigned type, const QString& title);
int MessageBox(QWidget* owner, const QString& text, unsigned type, const QString& title);
void MessageBeep(unsigned type);

// The answer of a message box of that type when the user just presses Enter: its default
// button (the first unless MB_DEFBUTTON2 or MB_DEFBUTTON3 says otherwise).
int quietMessageBoxAnswer(unsigned type);
