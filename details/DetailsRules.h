// The rules of the details window without the window: the value fields the main window
// fills in, which buttons show for a file, the kind tests that read the file, and the
// composed texts. Standard library and QtCore only, so that tests call them directly.
#pragma once

#include "listing/Listing.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The five value fields, as the window shows them and reads them back.
struct DetailsFields {
    QString module;      // module name and load marker, or a placeholder
    QString version;     // version text, its placeholder, or "--"
    QString description; // without the version-resource suffix
    QString dateTime;    // short date ", " long time, regional
    QString size;        // "###,###,###" + " Bytes"
};

// What the main window hands over for one line of its list: the caption path, the value
// fields and, in delete mode, the notice. The path is the listing's DOS path of the file,
// never the shown name, whose control characters are shown as "?".
struct DetailsRequest {
    QString path;
    // The file as the listing found it, for the delete mode.
    QByteArray hostBytes;
    FileIdentity identity;
    DetailsFields fields;
    bool deleteMode = false;
    // A 32-bit program or library that a process has loaded. Its module field keeps the
    // "<?>" of a module whose name its header does not tell, but on Linux such files are
    // what runs under Wine: Unload is offered and Run is not, as for a loaded module.
    bool loadedByProcess = false;
    // Wine's mark and the library flag as the listing found them, and a library's DLL
    // override in the prefix as it is when the window opens (the description's tooltip).
    ModuleOriginFacts origin;
    std::optional<QString> dllOverride;
};

// The fields for one line of the list. modulesMode: the list shows the loaded modules
// (every module there is loaded). modified and size come from the file as it is now.
DetailsFields detailsFieldsFor(const FileFacts& facts, bool modulesMode, const QDateTime& modified,
                               uint64_t size);
// The whole hand-over; nullopt when the file no longer exists (the caller lists anew).
// loadedByProcess is asked of the platform (fileUsage) for a 32-bit file: module name
// "<?>" and a description that starts with "<32".
std::optional<DetailsRequest> detailsRequestFor(const FileFacts& facts, bool modulesMode, bool deleteMode);

// "...wird jetzt gelöscht." / "...will be deleted now."
QString deleteModeNotice();
// "Weitere Verzeichnisse mit der Datei" / "Further directories holding the file", a blank,
// the file-name part of the path and ":".
QString copiesHeadingText(const QString& path);

// The leading number of a text as the old BASIC Val reads it ("3.10.0.0" is 3.1, "--" 0).
double leadingNumber(const QString& text);
// Whether the version field names a version: its number is greater than 0, or it is a
// dotted version of digits (a file of version 0.0.0.1 has a version resource too).
bool hasVersion(const QString& versionField);

// Shown for a module marked as loaded: hidden when the version field is exactly "--" or
// the module field holds "<n", "<K" or "<?"; always shown for a file loadedByProcess.
bool unloadButtonShown(const DetailsFields& fields, bool loadedByProcess = false);

// The kind tests. Each is false at once for a file with a version, and false for a file
// that cannot be opened or is too short to hold what it tests.
bool isWaveFile(const DetailsFields& fields, unsigned waveDevices);
bool isBitmapFile(const QString& path, const DetailsFields& fields);
bool isPlaceableMetafile(const QString& path, const DetailsFields& fields);
// No byte 0 among the first min(length, 10,240) bytes.
bool isTextFile(const QString& path, const DetailsFields& fields);

// Which of the window's command buttons show in normal mode.
struct DetailsButtons {
    bool version = false;
    bool unload = false;
    bool group = false;
    bool play = false, stop = false;
    bool bitmap = false;
    bool metafile = false;
    bool trueType = false;
    bool fontCheck = false;
    bool html = false;
    bool text = false;
    bool run = false, settings = false;
};
// The run rule: nothing for a loaded 16-bit program or a file loadedByProcess; otherwise
// "exe" shows Run, "scr" Run and Settings (by the path's last three characters, without
// regard to case).
void applyRunRule(const QString& path, const DetailsFields& fields, DetailsButtons& buttons,
                  bool loadedByProcess = false);
// Every rule in the window's order: version, unload, group, play and stop, bitmap,
// metafile, TrueType, font check, HTML, text, then the run rule. The extension tests take
// the path's last four characters without regard to case, since host names keep their
// own case.
DetailsButtons detailsButtons(const QString& path, const DetailsFields& fields, unsigned waveDevices,
                              bool loadedByProcess = false);
