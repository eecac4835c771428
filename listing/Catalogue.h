// The catalogue of an archive: every folder below a directory listed as the listing lists
// one, read by the parallel folder walk and probed on its threads, handed out folder by
// folder in the walk's order as text blocks or JSON Lines.
#pragma once

#include "listing/Listing.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// One listed file as --list's JSON line gives it.
QJsonObject listedFileJson(const FileFacts& facts);

// The SHA-256 of a file, lowercase hex, read through the folder's descriptor in bounded
// pieces: the entry name (bytes) opened without following a link where it is a regular
// file, and only while it is still the file listed (device and inode, when known); a link
// to a file is read through the link. Empty when it cannot be read.
QString fileSha256At(int folderFd, const QByteArray& name, const FileIdentity& listed);
// The same for a listed file by its host path's bytes (its folder opened first).
QString fileSha256(const FileFacts& facts);

// The SHA-256 column of --hash: its title, appended to the header line, and a file's
// cell, appended to its line ("--" where the file could not be read).
QString hashColumnTitle();
QString hashColumnCell(const QString& sha256);
// A file's SHA-256 in its JSON line: "sha256", null where the file could not be read.
void addSha256Json(QJsonObject& object, const QString& sha256);

struct CatalogueRequest {
    QString hostRoot; // the folder to walk, a host path
    QString dosRoot;  // its DOS path
    QString pattern = QStringLiteral("*.dll");
    bool json = false;
    bool hash = false; // each file's SHA-256 too
    bool german = false;
    int threads = 0; // threads that read and probe, the calling one among them; 0: the machine's
};

struct CatalogueCallbacks {
    // Each folder with a matching file, in walk order: its block as UTF-8 (text: the
    // location line, an empty line and the lines, LF line ends; JSON: one line per file).
    // False stops the walk (the output cannot be written).
    std::function<bool(const QByteArray&)> block;
    // Each folder that could not be opened or read to its end, in walk order.
    std::function<void(const QString& hostPath, int error)> unreadable;
};

struct CatalogueOutcome {
    bool rootRead = false; // the root could be opened and read
    bool stopped = false;
    uint64_t folders = 0; // folders examined
    uint64_t files = 0;   // files listed
};

// Walks and lists, on the calling thread and the walk's pool; the callbacks run on the
// calling thread. The blocks are the same, byte for byte, for any number of threads.
CatalogueOutcome runCatalogue(const CatalogueRequest& request, const CatalogueCallbacks& callbacks);
