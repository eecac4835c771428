// The desktop's trash as the freedesktop.org trash layout has it: a file goes into the
// trash of its own file system by one rename from its folder's descriptor, after a
// .trashinfo that tells the desktop where it came from and when, so that the desktop's
// trash can put it back. Nothing is ever copied: a file the trash cannot take stays.
#pragma once

#include "platform/HostFiles.h"

#include <QByteArray>
#include <QDateTime>

#include <sys/types.h>

// Where this user's trashes lie and what their .trashinfo files record.
struct TrashPlaces {
    // $XDG_DATA_HOME, else $HOME/.local/share (absolute, host bytes); the home trash is
    // its Trash/ folder.
    QByteArray dataHome;
    // Names $topdir/.Trash/$uid and $topdir/.Trash-$uid, and must own them.
    uid_t uid = 0;
    // DeletionDate of the .trashinfo (local time); invalid: the moment of the move.
    QDateTime deletionDate;
    static TrashPlaces ofThisUser();
};

// The Path= value of a .trashinfo: the path's bytes, percent-encoded except for letters,
// digits, "-", ".", "_", "~" and "/".
QByteArray trashInfoPathValue(const QByteArray& path);
// The whole .trashinfo of a file: "[Trash Info]", Path= with the value given and
// DeletionDate=YYYY-MM-DDThh:mm:ss, each line ending in "\n".
QByteArray trashInfoText(const QByteArray& pathValue, const QDateTime& deletionDate);

// Why the trash could not take a file beyond the errno of the step that failed.
enum class TrashProblem {
    None,            // the errno tells (the file is gone, its folder may not be written, ...)
    UnsafeTrash,     // the trash folder is a link, no folder, or another user's
    CannotMakeTrash, // the trash folder cannot be made or opened (errno tells why)
    OtherFileSystem, // no trash on the file's own file system takes it (EXDEV)
};

// The move of one entry into the trash, with the same checks as its deletion
// (removeEntryIfUnchanged): the folder opened from the drive's root without following a
// link, the entry compared with the identity expected, folders refused. With Changed
// nothing was moved and found tells what is there now.
struct TrashMove {
    enum Outcome { Moved, Changed, Failed };
    Outcome outcome = Failed;
    int error = 0; // with Failed
    TrashProblem problem = TrashProblem::None;
    FileIdentity found;
    // The trash used or refused (host bytes): it holds files/ and info/.
    QByteArray trashDirectory;
    // With Moved: the entry's name in files/; info/ holds it with ".trashinfo" added.
    QByteArray trashedName;
};
TrashMove moveEntryToTrashIfUnchanged(const QByteArray& hostBytes, const FileIdentity& expected,
                                      const TrashPlaces& places = TrashPlaces::ofThisUser());
