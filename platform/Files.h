// Files through DOS paths: attributes, pattern listings and temporary files.
#pragma once

#include "platform/ByteReader.h"
#include "platform/Descriptor.h"
#include "platform/HostFiles.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct stat;

enum : unsigned {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_SYSTEM = 0x04,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20
};
constexpr unsigned INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Read-only: the owner has no write permission. Hidden, system, archive: from the
// extended attribute user.DOSATTRIB ("0x22" as Samba and Wine write it) when present;
// otherwise a name starting with "." is hidden, a regular file is archive, none is system.
unsigned GetFileAttributes(const QString& path);
// Writes user.DOSATTRIB (skipped quietly where the file system has none) and the
// owner's write bit. False when the file is missing or its mode cannot be changed.
bool SetFileAttributes(const QString& path, unsigned attributes);

// The same for an entry a directory read found: st its fstat() (no link followed), fd a
// descriptor open on it or -1 (then the stored attributes are not read), name its bytes.
unsigned fileAttributesOfEntry(int fd, const struct stat& st, const QByteArray& name);

struct FileStat {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    uint64_t size = 0;
    int64_t modifiedSecs = 0; // seconds since the epoch, local wall clock applied by callers
};
// Follows symlinks; a dangling symlink does not exist. A path ending in "\" names a
// folder only ("C:\WIN.INI\" does not exist).
FileStat statPath(const QString& path);

// Opens a file (DOS or host path) for reading through the bounded reader. An empty
// reader when the entry is missing, is a dangling symlink, is no regular file (FIFOs,
// sockets and devices are never opened), or cannot be opened.
ByteReader openFileReader(const QString& path);
// The same for a host path that a directory read (readMatchingFiles) found as a regular
// file: the look at the entry before the open is left out, the descriptor is checked as
// always, and anything else than that regular file in its place goes the careful way of
// openFileReader. Shares openFileReader's reuse scope.
ByteReader openListedFileReader(const QString& hostPath);
// The same for a file whose host path's bytes the directory read gave (hostBytes; empty
// for an ASCII path, whose bytes are its text), so that of two names that decode to the
// same text each opens its own file: regular (the
// read found a regular file, no link) opens without following a link, and falls back to
// an open that follows one; the descriptor is checked as always. Within a reuse scope the
// reader is handed out again for hostPath.
ByteReader openListedFileReader(const QString& hostPath, const QByteArray& hostBytes, bool regular);
// The same, with the folder the directory read listed it in (folder, may be null) and the
// entry's name bytes: a regular file is opened through the folder's descriptor, so that
// its folder is not looked up again; anything else goes as above.
class OpenFolder;
ByteReader openListedFileReader(const QString& hostPath, const QByteArray& hostBytes, bool regular,
                                const OpenFolder* folder, const QByteArray& nameBytes);

// A folder kept open after its directory read, for opening its entries through it.
class OpenFolder {
  public:
    explicit OpenFolder(int fd) : fd_(fd) {}
    int fd() const { return fd_.get(); }

  private:
    Descriptor fd_;
};

// While a scope is alive, openFileReader hands out the file it opened last again when it
// is asked for the same path, instead of opening it anew. The listing wraps the work on
// one file in a scope, so that the probe, the kind detection and the version services
// share one open. Scopes do not nest; the file is closed when the scope ends.
// Within a scope: openFileReader hands out reader for path from now on (a file the
// caller opened itself, through its folder's descriptor). Outside a scope nothing happens.
void reuseOpenedFile(const QString& path, const ByteReader& reader);

class FileReuseScope {
  public:
    FileReuseScope();
    ~FileReuseScope();
    FileReuseScope(const FileReuseScope&) = delete;
    FileReuseScope& operator=(const FileReuseScope&) = delete;
};

// DOS wildcard match without regard to case: "*" any run, "?" one character, "*.*"
// every name (with or without a dot); as in DOS, "NAME.*" also matches NAME itself.
bool matchesDosPattern(const QString& name, const QString& pattern);
// Splits "*.EXE; *.DLL" at ";" and drops the blanks around each pattern.
QStringList splitPatterns(const QString& patterns);
// Names of the entries of a directory (DOS or host path) that match any of the patterns,
// unique and sorted by name without regard to case (equal ones by their exact bytes).
// Directories, links to directories and dangling links are left out; FIFOs, sockets
// and devices are listed (the opener refuses them without blocking).
// Names are decoded as every host name is (platform/HostNames.h): a name that is no
// UTF-8 is listed with its bytes read as code page 1252 and opens its file again.
QStringList listMatchingFiles(const QString& directory, const QString& patterns);
// The same, and whether the folder refused to be read (no read permission, an I/O
// error): then names holds what was read before the failure. A folder that does not
// exist is no failure here; it holds no names.
struct MatchingFiles {
    QStringList names;
    // Per name: the directory read itself said it is a regular file (not a link).
    std::vector<bool> regular;
    // Per name: its bytes as the directory gave them; empty for a name in ASCII, whose
    // bytes are its text.
    std::vector<QByteArray> bytes;
    // Per name: the entry's identity where the read looked at the entry (every name that
    // is not a regular file); for a regular file only the folder's part is set, the rest
    // comes with the open. folderDevice and folderInode are the folder's, for every name.
    std::vector<FileIdentity> identities;
    bool unreadable = false;
    // The folder as it was read, kept open (null when no descriptor could be had).
    std::shared_ptr<const OpenFolder> folder;
};
// pause, when set, is called every few hundred entries while the folder is read and
// its names sorted, so that a caller on the interface thread can let events through.
MatchingFiles readMatchingFiles(const QString& directory, const QString& patterns,
                                const std::function<void()>& pause = {});
// The read of readMatchingFiles for a caller that reads the folder itself (a walk):
// every entry of the folder goes to add as the read gives it (type its DT_ type, DT_DIR
// ones are left out), then sorted gives what readMatchingFiles gives, with the folder's
// device and inode in every identity.
class MatchingFilesReader {
  public:
    explicit MatchingFilesReader(const QString& patterns);
    bool wantsAny() const { return !wanted_.isEmpty(); }
    void add(int folderFd, const char* name, size_t length, unsigned char type);
    void setUnreadable() { out_.unreadable = true; }
    MatchingFiles sorted(uint64_t folderDevice, uint64_t folderInode,
                         const std::function<void()>& pause = {});

  private:
    QStringList wanted_;
    MatchingFiles out_;
};
// Names of the folders in a directory (DOS or host path), links to folders included,
// hidden ones too, sorted as listMatchingFiles sorts; names are decoded as host names
// are. nullopt when the directory does not exist or cannot be read and entered.
std::optional<QStringList> listSubdirectories(const QString& directory);

// Creates a new empty file in $TMPDIR (default /tmp), or in folder when one is given (a
// host path), named prefix + unique number + ".TMP" and returns its host path; empty on
// failure. unique != 0 names the file with that number and does not create it.
QString GetTempFileName(const QString& prefix, unsigned unique = 0, const QString& folder = QString());

// The run's own folder for temporary files: "quillmar-tmp-" and a random part, made in
// $TMPDIR (default /tmp) with mode 0700, so that no other user can read its files, guess
// their names or put anything in their place. Made at the first call, and again when it
// has gone or $TMPDIR names another folder. The run holds a lock on it while it lasts;
// when it is made, the folders of earlier runs whose lock nobody holds any more (a run
// that crashed) are removed with their files. At the end of the run the folder goes when
// it is empty. Empty when no folder can be made.
QString privateTemporaryFolder();
