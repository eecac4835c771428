// The search for other copies of a file: the drive choice, the walk over the chosen drives,
// the rows of the copies list and the Copy List report (engine, QtCore only), and the
// runner that walks on one worker thread for the details window.
#pragma once

#include "inspect/ModuleOrigin.h"
#include "platform/HostFiles.h"
#include "platform/Regional.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// One entry of the drive choice. code 0: the single drive whose root is the first three
// characters of text ("C:\"); 1 all drives, 2 net drives, 3 local drives, 4 removable
// drives, 5 hard drives.
struct DriveChoiceEntry {
    QString text;
    int code = 0;
};

// The drive choice's entries: "X:\+" for each drive from the first mapped letter up to
// the next letter with no drive (letters before the first drive are no gap), then the five group entries in
// the language given. The last entry (the hard drives) is the one selected at first. The prefix's drive table
// is read anew for it.
std::vector<DriveChoiceEntry> driveChoiceEntries(bool german);

// "[" + the drive's volume label + "]" for a root such as "C:\"; "[]" when the drive has
// no label or cannot be read. A label in the 8.3 form the directory service gives
// ("LABEL678.901") is shown without the dot after its eighth character.
QString volumeLabelText(const QString& driveRoot);

// "r" read-only, "h" hidden, "s" system, "a" archive, in this order, for the file at a DOS
// or host path; empty when none is set or the file is missing.
QString attributeLetters(const QString& path);
// The same letters for attribute bits (GetFileAttributes); empty for
// INVALID_FILE_ATTRIBUTES.
QString attributeLettersFor(unsigned attributes);

// The copies list's header row, columns separated by tabs.
QString copiesHeaderRow(bool german);
// The single row of a search that found nothing.
QString noFileFoundRow(bool german);
// The Copy List text: the title line naming the file, an empty line, then every row (the
// header row included) followed by CR LF.
QString copyListReport(const QString& fileName, const QStringList& rows, bool german);

// One copy found. directory: the DOS directory in lower case with "\"; hostPath: the
// copy's host path; size "###,###,###"; dateTime: short date, two blanks, long time (the
// regional pictures of the thread's RegionalSettingsScope, else of the moment); version:
// fileVersionText of the copy in the search's language.
struct CopyRow {
    QString directory;
    QString hostPath;
    // The copy's host path as the directory read gave its bytes, and its identity when it
    // was found; a deletion checks the file against it.
    QByteArray hostBytes;
    FileIdentity identity;
    QString attributes, size, dateTime, version;
    // Wine's mark and the library flag of the copy, read with its version.
    ModuleOriginFacts origin;
    uint64_t sizeBytes = 0; // the size and the modification time that size and dateTime show
    QDateTime modified;
    QString text() const; // the tab-separated list row
};
Q_DECLARE_METATYPE(CopyRow)

struct CopiesCallbacks {
    std::function<void(const QString&)> volume;              // volumeLabelText of each drive searched
    std::function<void(const QString&, uint64_t)> directory; // each directory examined, and the count so far
    std::function<void(const CopyRow&)> copy;                // each copy, in walk order
};

struct CopiesOutcome {
    bool stopped = false; // the stop came before the walk ended
    uint64_t searched = 0; // directories examined (the roots are not)
    // The drive number (0 for A:) of the first drive of the entry whose medium is missing,
    // else -1. Such a drive is skipped without a word, as the search never reports one;
    // the value is for callers that log.
    int driveNotReady = -1;
};
Q_DECLARE_METATYPE(CopiesOutcome)

// One search, on the calling thread: the roots of the entry in drive order; each root's
// subdirectories at every depth (never the root itself) are examined for a file named
// fileName, matched without regard to case, hidden and system files included; only a
// regular file is a copy (a link, pipe, socket or device of that name is not, and is not
// opened). Each folder below the root is opened through its parent's descriptor without
// following a link: symlinked directories, /proc, /sys, /dev and /run are never entered,
// each directory is walked once (by device and inode), and unreadable directories and
// missing media are skipped. Stops
// soon after *stop becomes true: stop is looked at before each directory and every few
// hundred entries of a long one. threads: how many threads read folders (the calling
// thread among them; 0: as many as the machine makes worth it). The callbacks run on the
// calling thread, and what they are given, in which order, is the same for any number.
CopiesOutcome searchCopies(const QString& fileName, const DriveChoiceEntry& entry, bool german,
                           const CopiesCallbacks& cb, const std::atomic<bool>& stop, int threads = 0);

// The window's runner: the walk on one worker thread, its results as queued signals
// received on the thread the runner lives in. The regional values are read on that thread
// at start and handed to the worker (platform/ThreadRules.h). directoryEntered comes at
// most every few dozen milliseconds (and once for the last directory), so that a fast walk
// does not flood the interface.
class CopiesSearchRunner : public QObject {
    Q_OBJECT
  public:
    explicit CopiesSearchRunner(QObject* parent = nullptr);
    ~CopiesSearchRunner() override; // stops and joins a running walk

    // Ignored while a search runs.
    void start(const QString& fileName, const DriveChoiceEntry& entry, bool german);
    void requestStop(); // takes effect within 100 ms
    // True from start until finished has been delivered.
    bool isRunning() const;
    // Blocks until the worker has ended, then delivers what it left queued (finished
    // included), so that tests and a closing window see every signal.
    void wait();

  Q_SIGNALS:
    void volumeChanged(const QString& text);
    void directoryEntered(const QString& directory, quint64 searched);
    void copyFound(const CopyRow& row);
    void finished(const CopiesOutcome& outcome);

  private:
    void deliverFinished(const CopiesOutcome& outcome);

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    bool running_ = false;
};
