// A seam for window tests: records every message box, beep, file dialog, program start
// and task ending, and answers from queues the test fills (the quiet default when a
// queue is empty).
#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <vector>

class RecordingSeam : public Seam {
  public:
    struct Box {
        QString text;
        unsigned type = 0;
        QString title;
        QWidget* owner = nullptr; // the window the box was given (compared, never used)
    };
    struct Dialog {
        bool save = false; // save dialog, else open dialog
        FileDialogRequest request;
    };
    struct Start {
        QString program;
        QStringList arguments;
        QStringList environment; // the variables the start sets ("NAME=value")
    };

    // Installs itself as the seam; the destructor puts the previous one back.
    RecordingSeam();
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    std::vector<Box> boxes;
    std::vector<unsigned> beeps;
    std::vector<Dialog> dialogs;
    std::vector<Start> starts;

    std::deque<int> answers;       // message-box answers, taken from the front
    std::deque<QString> fileNames; // dialog answers (host paths; "" = cancelled)
    bool startSucceeds = true;     // what startProcess reports
    qint64 startedPid = 0;         // the process number startTrackedProcess tells
    // switchToProcessWindow: every process asked for, and the answer.
    std::vector<qint64> windowSwitches;
    bool switchSucceeds = true;
    // showDocument: every page asked for with its title, and the answer.
    std::vector<std::pair<QString, QString>> documents;
    bool documentShown = true;
    // startWatchedProcess records its start in `starts` and answers startSucceeds; the
    // failure callback of each start is kept here for the test to call.
    std::vector<std::function<void()>> watchedFailures;
    // deleteFile and removeEntry: every path asked for (removeEntry's host bytes
    // decoded); the answers come from the queue (0 = deleted, else an errno), and with
    // deleteForReal an empty queue deletes through the real service (removeEntry: with
    // its check of the identity), else it answers "deleted" and leaves the file alone.
    std::vector<QString> deletions;
    std::vector<QByteArray> removedEntries; // removeEntry's host bytes as asked
    // moveEntryToTrash: the host bytes asked for; answered like removeEntry (the queue,
    // else with deleteForReal the real move into the trash of trashPlaces, else "moved").
    std::vector<QByteArray> trashedEntries;
    TrashPlaces trashPlaces = TrashPlaces::ofThisUser();
    std::deque<int> deleteAnswers;
    bool deleteForReal = false;
    // Called for every message box before it is answered (e.g. to look at the windows).
    std::function<void(const Box&)> onMessageBox;

    struct Termination {
        qint64 pid = 0;
        quint64 startTime = 0;
    };
    std::vector<Termination> terminations;
    // The answer for a process number; any other is Ended, nothing being signalled,
    // unless terminateForReal hands the request to the real terminateTask.
    std::map<qint64, ProcessEnd> terminationAnswers;
    bool terminateForReal = false;

    // Forgets everything recorded (the queues stay).
    void clearRecords();

    int messageBox(QWidget* owner, const QString& text, unsigned type, const QString& title) override;
    void messageBeep(unsigned type) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString openFileName(const FileDialogRequest& request) override;
    bool startProcess(const QString& program, const QStringList& arguments) override;
    bool startTrackedProcess(const ProcessStart& start, qint64& pid) override;
    bool switchToProcessWindow(qint64 pid) override;
    bool showDocument(const QString& file, const QString& title) override;
    bool startWatchedProcess(const QString& program, const QStringList& arguments,
                             std::function<void()> failed) override;
    int deleteFile(const QString& path) override;
    EntryRemoval removeEntry(const QByteArray& hostBytes, const FileIdentity& expected) override;
    TrashMove moveEntryToTrash(const QByteArray& hostBytes, const FileIdentity& expected) override;
    ProcessEnd terminateProcess(qint64 pid, quint64 startTime) override;

  private:
    Seam* previous;
    QString nextFileName();
};
