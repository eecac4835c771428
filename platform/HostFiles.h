// A file as a directory read found it: its host path as the bytes the folder gave, and
// its identity (device, inode, size, time) of that moment. Its deletion goes through the
// descriptor of its folder, opened without following a link below the drive's root, and
// removes the entry only while it is still the file that was found.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <sys/types.h>

struct stat;

// What an entry was when it was looked at: the entry itself (a symbolic link is not
// followed), so that a file replaced or rewritten in the meantime is noticed, and the
// folder that held it.
struct FileIdentity {
    bool exists = false;
    int error = 0; // why it does not exist (an errno; ENXIO: drive not mapped or not ready)
    bool isLink = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0; // nanoseconds since the epoch
    // The folder the entry was found in (0 and 0 when not known).
    uint64_t folderDevice = 0;
    uint64_t folderInode = 0;
    // The entry's own facts; the folder is not compared.
    bool sameFileAs(const FileIdentity& other) const;
    // The entry facts of an lstat() or of fstat() on a descriptor opened without
    // following a link.
    static FileIdentity of(const struct stat& st);
};

// Whether the host path (bytes, absolute) is the folder or lies below it.
bool hostPathWithin(const QByteArray& folder, const QByteArray& path);

// Writes all of bytes to fd, through short writes and interruptions: 0, or the errno of
// the write that failed (EIO for a write that took nothing).
int writeAllBytes(int fd, const QByteArray& bytes);

// Makes each folder of the host path (bytes) that is missing, from the top down, with
// mode: false at the first one that cannot be made (errno tells why).
bool makeHostFolders(const QByteArray& path, mode_t mode);

// The folder part of a host path in bytes (up to the last "/", "/" itself for a file in
// the root) and the name part (after it).
QByteArray hostFolderOf(const QByteArray& hostBytes);
QByteArray hostNameOf(const QByteArray& hostBytes);

// What the host path names now (lstat of the entry, stat of its folder).
FileIdentity hostFileIdentity(const QByteArray& hostBytes);

// The root of the drive whose folder holds the host path (the longest drive target that
// contains it); "/" when no drive does.
QByteArray driveRootOf(const QByteArray& hostBytes);

// Opens a folder (host bytes, absolute) as a descriptor for the *at() calls: the drive's
// root as the drive table names it (its own links followed, as for every path of the
// drive), then every component below it without following a symbolic link. When a link
// stands on that way, the folder is taken through the links only if it is the folder
// found before (folderDevice and folderInode, when known). -1 with errno set (ENXIO when
// the drive's root is not there, ENOENT for a folder that is not the one found).
int openFolderBelowDriveRoot(const QByteArray& folder, uint64_t folderDevice, uint64_t folderInode);

// An entry about to be acted on, looked at through its folder's descriptor: the folder
// opened below the drive's root, fstatat() of the entry (no link followed), a folder
// refused. With Found the entry still is the expected file and folder is the open
// descriptor of its folder, which the caller closes; with Changed found tells what is
// there now; with Failed error tells why. Only Found leaves a descriptor open.
struct ListedEntry {
    enum Outcome { Found, Changed, Failed };
    Outcome outcome = Failed;
    int error = 0; // with Failed
    int folder = -1;
    QByteArray name;    // the entry's name in its folder
    FileIdentity found; // with Found and Changed: the entry now, with its folder
};
ListedEntry findEntryIfUnchanged(const QByteArray& hostBytes, const FileIdentity& expected);

// The deletion of one entry through its folder's descriptor: removed only while
// fstatat() of the entry (no link followed) still gives the expected identity; a folder
// is refused. With Changed nothing was removed and found tells what is there now.
struct EntryRemoval {
    enum Outcome { Removed, Changed, Failed };
    Outcome outcome = Failed;
    int error = 0; // with Failed
    FileIdentity found;
};
EntryRemoval removeEntryIfUnchanged(const QByteArray& hostBytes, const FileIdentity& expected);
