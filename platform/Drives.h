// The DOS namespace on Linux: a Wine-style prefix whose dosdevices/ folder maps drive
// letters to host folders, DOS paths resolved to host paths (exact name first, else
// case-insensitively, first in sorted order) and back, drive types and volume labels.
// Host names are bytes: every name read from the file system is decoded, and every path
// handed to it encoded, through platform/HostNames.h; the case-insensitive name table of
// a folder keeps each entry's own bytes, so a name that is no UTF-8 resolves to its file.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>
#include <vector>

// Prefix selection: --prefix (setPrefixOverride), QUILLMAR_PREFIX, WINEPREFIX, ~/.wine
// with a dosdevices/ folder, else $XDG_DATA_HOME/quillmar, created on first use with
// drive_c/WINDOWS/SYSTEM/, dosdevices/c: -> ../drive_c and dosdevices/z: -> /.
void setPrefixOverride(const QString& hostDir);
// The prefix folder in use (host path, no trailing "/"). Creates the own prefix when it
// is the one chosen and does not exist yet.
QString prefixDirectory();
// Forget the chosen prefix and cached drive mappings (tests, after changing the env).
void resetDriveState();
// Reads dosdevices/ again at the next look-up, so that a drive added or removed while the
// program runs is seen; the prefix and the name tables stay.
void rereadDriveTable();

// Test hooks: where mount information and block-device facts are read from.
void setMountInfoPath(const QString& path);   // default /proc/self/mountinfo
void setSysBlockRoot(const QString& path);    // default /sys/block
void setDiskByLabelRoot(const QString& path); // default /dev/disk/by-label

struct DriveMapping {
    QChar letter;   // upper case
    QString target; // host path the symlink points to (absolute, cleaned)
    bool present;   // the target exists
};
// Mapped drives in letter order.
std::vector<DriveMapping> driveMappings();
std::optional<DriveMapping> driveMapping(QChar letter);

// True for "X:" followed by nothing, "\" or more. "/" separates components as "\"
// does, and a drive-relative "C:NAME" is taken from the drive's root (there is no
// current folder per drive).
bool isDosPath(const QString& path);
// Resolves a DOS path to a host path. Existing components are matched exactly, then
// case-insensitively; components that do not exist are kept as written, so that a new
// file can be created. Host paths (starting with "/") are returned as they are.
// nullopt when the drive is not mapped or its medium is missing. "." is skipped and
// ".." goes up one component, never above the drive's root.
std::optional<QString> hostPathOf(const QString& path);
// hostPathOf and stat() (links followed) of the result in one go, so that the file
// services look a file up once: *found is false when nothing exists there, and *st is
// filled only when it is true.
std::optional<QString> resolveHostPath(const QString& path, struct stat* st, bool* found);
// resolveHostPath through the drives of the prefix at prefixDir (its dosdevices/ folder
// read anew) instead of the prefix in use: a Wine process names its files through the
// prefix it runs in.
std::optional<QString> resolveHostPathInPrefix(const QString& prefixDir, const QString& path, struct stat* st,
                                               bool* found);
// The DOS path of a host path, through the drive whose target contains it most deeply;
// empty when no drive contains it.
QString dosPathOf(const QString& hostPath);
// The DOS path with each existing component spelt as the host spells it ("C:\windows"
// for C:\WINDOWS in a Wine prefix); components that do not exist stay as written, "."
// and ".." are applied. Empty when the drive is not mapped or not ready.
QString dosPathSpeltAsOnDisk(const QString& path);

// Windows drive types.
enum : unsigned {
    DRIVE_UNKNOWN_TYPE = 0,
    DRIVE_NO_ROOT = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5
};
// drive: 0 for A:, 1 for B:, ... 0 for a letter with no mapping; 2 for a mapping whose
// target is missing (an unmounted medium).
unsigned GetDriveType(int drive);
// True when the drive is mapped but its target does not exist: every access to it is
// reported as "drive not ready".
bool driveNotReady(QChar letter);
// Text of .windows-label at the drive root, else the file-system label from
// /dev/disk/by-label, else empty.
QString volumeLabel(QChar letter);
