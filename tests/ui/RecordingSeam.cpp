// The recording seam of the window tests.
#include "tests/ui/RecordingSeam.h"

#include "platform/HostNames.h"

// Once a seam like this is installed, a call is noted first and then answered from a queue, a
// preset switch or, where a "ForReal" flag allows, the real service. The old seam's address has to
// be read before setSeam replaces it, or the destructor would put this object back in place.
RecordingSeam::RecordingSeam() : previous(&seam()) {
    setSeam(this);
}

RecordingSeam::~RecordingSeam() {
    setSeam(previous);
}

// The answer switches such as startSucceeds and the map of termination answers stay as well, so a
// test can clear between two steps without setting them up again.
void RecordingSeam::clearRecords() {
    boxes.clear();
    beeps.clear();
    dialogs.clear();
    starts.clear();
    deletions.clear();
    trashedEntries.clear();
    terminations.clear();
    windowSwitches.clear();
    documents.clear();
    watchedFailures.clear();
}

int RecordingSeam::messageBox(QWidget* owner, const QString& text, unsigned type, const QString& title) {
    boxes.push_back({text, type, title, owner});
    // The hook runs before the queue is looked at, so it may still push the answer for this very
    // box.
    if (onMessageBox) onMessageBox(boxes.back());
    if (answers.empty()) return quietMessageBoxAnswer(type);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingSeam::messageBeep(unsigned type) {
    beeps.push_back(type);
}

// Save and open dialogs draw from the same queue in the order they are asked. An empty queue
// answers like a cancelled dialog.
QString RecordingSeam::nextFileName() {
    if (fileNames.empty()) return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString RecordingSeam::saveFileName(const FileDialogRequest& request) {
    dialogs.push_back({true, request});
    return nextFileName();
}

QString RecordingSeam::openFileName(const FileDialogRequest& request) {
    dialogs.push_back({false, request});
    return nextFileName();
}

bool RecordingSeam::startProcess(const QString& program, const QStringList& arguments) {
    starts.push_back({program, arguments, {}});
    return startSucceeds;
}

bool RecordingSeam::startTrackedProcess(const ProcessStart& start, qint64& pid) {
    // The pid is written on failure too, as 0, so the caller's old value does not survive.
    pid = startSucceeds ? startedPid : 0;
    starts.push_back({start.program, start.arguments, start.environment});
    return startSucceeds;
}

bool RecordingSeam::startWatchedProcess(const QString& program, const QStringList& arguments,
                                        std::function<void()> failed) {
    starts.push_back({program, arguments, {}});
    // A refused start keeps no callback, so the indexes can differ from those of starts: one
    // refused and one accepted start give two starts but one callback.
    if (startSucceeds) watchedFailures.push_back(std::move(failed));
    return startSucceeds;
}

bool RecordingSeam::showDocument(const QString& file, const QString& title) {
    documents.emplace_back(file, title);
    return documentShown;
}

bool RecordingSeam::switchToProcessWindow(qint64 pid) {
    windowSwitches.push_back(pid);
    return switchSucceeds;
}

int RecordingSeam::deleteFile(const QString& path) {
    deletions.push_back(path);
    // A queued answer wins over deleteForReal. The queue is shared with removeEntry and
    // moveEntryToTrash, so mixed calls use it up in call order.
    if (!deleteAnswers.empty()) {
        const int answer = deleteAnswers.front();
        deleteAnswers.pop_front();
        return answer;
    }
    return deleteForReal ? removeFileEntry(path) : 0;
}

EntryRemoval RecordingSeam::removeEntry(const QByteArray& hostBytes, const FileIdentity& expected) {
    deletions.push_back(decodeHostPath(hostBytes));
    removedEntries.push_back(hostBytes);
    if (!deleteAnswers.empty()) {
        EntryRemoval r;
        r.error = deleteAnswers.front();
        // A queued 0 becomes Removed, while a queued 13 becomes Failed with error 13.
        r.outcome = r.error == 0 ? EntryRemoval::Removed : EntryRemoval::Failed;
        deleteAnswers.pop_front();
        return r;
    }
    if (deleteForReal) return removeEntryIfUnchanged(hostBytes, expected);
    EntryRemoval r;
    r.outcome = EntryRemoval::Removed;
    return r;
}

TrashMove RecordingSeam::moveEntryToTrash(const QByteArray& hostBytes, const FileIdentity& expected) {
    // Moves to the trash are listed among the deletions too; trashedEntries tells them apart.
    deletions.push_back(decodeHostPath(hostBytes));
    trashedEntries.push_back(hostBytes);
    if (!deleteAnswers.empty()) {
        TrashMove r;
        r.error = deleteAnswers.front();
        r.outcome = r.error == 0 ? TrashMove::Moved : TrashMove::Failed;
        deleteAnswers.pop_front();
        return r;
    }
    if (deleteForReal) return moveEntryToTrashIfUnchanged(hostBytes, expected, trashPlaces);
    TrashMove r;
    r.outcome = TrashMove::Moved;
    return r;
}

ProcessEnd RecordingSeam::terminateProcess(qint64 pid, quint64 startTime) {
    terminations.push_back({pid, startTime});
    // The answer is looked up by pid alone and is not used up, so asking again gives the same one.
    // find leaves the map unchanged for an unknown pid.
    if (const auto answer = terminationAnswers.find(pid); answer != terminationAnswers.end())
        return answer->second;
    if (terminateForReal) return terminateTask(pid, startTime);
    return {ProcessEnd::Ended, 0};
}
