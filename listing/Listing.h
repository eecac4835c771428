// The listing engine: one run turns a directory and pattern, or the loaded modules, into
// the header line and one tab-separated line per file, with totals, widest widths, tab
// stops, summary texts in both languages, the location line and the export text.
// It draws nothing: the caller passes a width measure, a progress sink and an event pump.
#pragma once

#include "inspect/ModuleOrigin.h"
#include "platform/HostFiles.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct MatchingFiles;

struct FileFacts {
    int number = 0;
    QString marker;   // "×", "o", two blanks, or the usage count as three digits
    QString sizeText; // "000,000,000" picture or a bar of "|"
    QString name;     // upper case (AnsiUpper): file name, or the module's full path
    QString version;
    QString moduleName;
    QString description;
    // Used while the line is built, not shown.
    QString path; // DOS path
    QString hostPath;
    // The host path as the directory read gave its bytes (folder bytes, "/", the entry's
    // own name bytes): two names that decode to one text are two files. Left empty where
    // they are the host path's own ASCII text, as for most files; hostFileBytes() gives
    // them either way.
    QByteArray hostBytes;
    QByteArray hostFileBytes() const;
    // The entry as it was when it was listed; a deletion checks it against this.
    FileIdentity identity;
    QString kind; // ExeKind
    uint64_t size = 0;
    // Wine's mark and the library flag (none for a file without a DOS header), and a
    // library's DLL override in the prefix's user.reg, read once per run.
    ModuleOriginFacts origin;
    std::optional<QString> dllOverride;
};

// The list line of one file: number (padded), marker, size, name, version, module name,
// description, joined by tabs.
QString listLine(const FileFacts& facts);
// Tab, tab, then the five column titles in the language of the moment, or in German or
// English.
QString headerLine();
QString headerLine(bool german);
// What a directory listing that found no file says: "No '*.DLL'-file found." with the
// pattern in upper case, control characters replaced.
QString noFileFoundMessage(const QString& pattern, bool german);
// 6 - 2 * digits blanks (never fewer than none) before the number.
QString paddedNumber(int number);
// File length as "000,000,000", or bars when graphical: round(length / 20000 + 1),
// halves to even; lengths beyond 32 bits give the bar of the largest 32-bit length.
QString sizeText(uint64_t length, bool graphical);
// Blank, the directory with a trailing "\" in upper case, the pattern in upper case
// (AnsiUpper: one character at a time), control characters shown as "?".
QString locationLineFor(const QString& directory, const QString& pattern);

struct ListingRequest {
    bool modulesMode = false;
    QString directory; // DOS path (directory mode)
    // A set of files instead of one directory and pattern: the folders (DOS paths) are
    // read one after another, and of their files those whose host path bytes (as
    // FileFacts::hostFileBytes gives them) are in `files` are listed, each line as the
    // directory mode makes it. The location line is orphansLocationLine's, the summary
    // counts unused libraries.
    bool filesMode = false;
    QStringList directories;
    QSet<QByteArray> files;
    QString pattern = QStringLiteral("*.dll");
    bool graphicalSize = false;
    QString headerLine;     // the shared header text; headerLine() when empty
    bool ddeLinked = false; // a data-exchange client is linked
    // Width of a text in the list font, in twips. Empty: widths are not measured and
    // tab stops and extent stay 0.
    std::function<int(const QString&)> measureTwips;
    double twipsPerPixel = 15.0;
    // Progress: shown when the source has more than one entry; then called after every
    // line with the entry index, the entry count and the progress text; closed at the end.
    std::function<void()> showProgress;
    std::function<void(int index, int count, const QString& text)> progress;
    std::function<void()> closeProgress;
    // Lets the caller process pending events at the points the run allows: every few
    // hundred entries while a folder is read and its entries prepared, while the calling
    // thread waits for a probing thread, and while the run frees its own pieces at the end
    // (the caller decides by the time since its last turn whether events go through). A
    // caller that gives it keeps its thread ahead of the probing threads: they run at a
    // lower priority.
    std::function<void()> processEvents;
    // Threads that probe the files (header, version, kind), the calling one among them;
    // 0: three for every four cores. The lines, their order and every text are the same
    // for any number.
    int threads = 0;
    // The folder's entries as the caller read them (MatchingFilesReader, sorted), listed
    // instead of a read of the directory; hostDirectory then holds the folder's host path
    // as bytes.
    const MatchingFiles* entries = nullptr;
    QByteArray hostDirectory;
    // The language of the texts; unset: the language of the moment. A run on another
    // thread than the interface's sets it.
    std::optional<bool> german;
    bool exportText = true; // false: no data-exchange text (its words are the interface's)
};

struct ListingResult {
    bool modulesMode = false;
    QStringList lines;            // header first; empty when nothing was found
    std::vector<FileFacts> facts; // one per line after the header
    QString locationLine;
    QString summaryGerman, summaryEnglish;
    uint64_t totalBytes = 0; // 64-bit, so that files of 4 GiB and more count
    int widestSize = 0, widestName = 0, widestModuleName = 0, widestVersion = 0, widestDescription = 0;
    std::array<int, 6> tabStops{}; // dialog units
    int horizontalExtent = 0;      // pixels
    bool nothingFound = false;     // directory mode without a matching file
    // The directory (or its rest) could not be read: no read permission, an I/O error.
    // With no file listed, notFoundMessage says so instead of "nothing found".
    bool directoryUnreadable = false;
    QString notFoundMessage; // in the language of the moment
    QString exportText;      // the data-exchange text
    int entryCount() const { return lines.isEmpty() ? 0 : int(lines.size()) - 1; }
    QString summary() const; // of the language of the moment
};

// Empties a long list from its end, a piece at a time, calling pump (when given) between
// the pieces: tens of thousands of texts freed at once hold the caller up for tens of
// milliseconds. A list that shares its elements with another copy is only let go of.
template <class List> void releaseInPieces(List& list, const std::function<void()>& pump) {
    if constexpr (requires { list.isDetached(); }) {
        if (!list.isDetached()) {
            list = List();
            return;
        }
    }
    constexpr size_t piece = 1024;
    size_t dropped = 0;
    while (!list.empty()) {
        list.pop_back();
        if (pump && ++dropped % piece == 0) pump();
    }
    list = List();
}

class ListingEngine {
  public:
    ListingResult run(const ListingRequest& request);
    // The description width carries over from run to run (0 at start-up).
    int descriptionWidth() const { return descriptionWidth_; }

  private:
    int descriptionWidth_ = 0;
};
