// Moving a listed file into the desktop's trash: the trash of the file's own file system
// (the home trash, or the one at the top of the file's mount), found and entered through
// descriptors, a .trashinfo made first and taken back when the rename fails.
#include "platform/DesktopTrash.h"

#include "platform/Descriptor.h"
#include "platform/HostFiles.h"
#include "platform/PseudoFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr char infoSuffix[] = ".trashinfo";

// The folder a descriptor stands for, as the kernel names it; empty when it cannot say.
QByteArray pathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, buf, PATH_MAX);
    if (n <= 0 || buf[0] != '/') return QByteArray();
    return QByteArray(buf, n);
}

bool onDevice(const QByteArray& path, dev_t device) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && st.st_dev == device;
}

// The top directory of the mount that holds folder (a real path, no links in it): the
// longest mount point of /proc/self/mountinfo that contains it and is on the file's
// device; without one, the last folder upwards that is still on that device.
QByteArray topDirectoryOf(const QByteArray& folder, dev_t device) {
    QByteArray best;
    constexpr qsizetype maxLine = 256 + 3 * 4 * 4096;
    forEachLine(QStringLiteral("/proc/self/mountinfo"), maxLine, [&](QByteArrayView line) {
        // id parent major:minor root mount-point ...
        qsizetype start = 0;
        for (int field = 0; field < 4; ++field) {
            start = line.indexOf(' ', start);
            if (start < 0) return;
            ++start;
        }
        const qsizetype end = line.indexOf(' ', start);
        if (end < 0) return;
        const QByteArray point = unescapeMountField(line.sliced(start, end - start));
        if (point.size() >= best.size() && hostPathWithin(point, folder)) best = point;
    });
    if (!best.isEmpty() && onDevice(best, device)) return best;
    QByteArray top = folder;
    while (top != "/") {
        const qsizetype slash = top.lastIndexOf('/');
        const QByteArray up = slash <= 0 ? QByteArray("/") : top.left(slash);
        if (!onDevice(up, device)) break;
        top = up;
    }
    return top;
}

// A folder below parent, made with mode 0700 when missing and opened without following
// a link. -1 with errno set.
int openOwnFolder(int parent, const char* name) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    return ::openat(parent, name, folderFlags | O_NOFOLLOW);
}

// A trash folder that holds files/ and info/, ready for the move.
struct OpenTrash {
    QByteArray directory;
    Descriptor files;
    Descriptor info;
    // The part of the file's real path that Path= leaves out: none for the home trash
    // (Path= is the whole real path), the top directory for the trash of a mount.
    QByteArray top;
};

bool ownedFolder(int fd, uid_t uid) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// files/ and info/ of a trash folder; false with the problem set in r.
bool openTrashParts(int trashFd, dev_t device, OpenTrash& trash, TrashMove& r) {
    trash.files.reset(openOwnFolder(trashFd, "files"));
    if (trash.files.get() >= 0) trash.info.reset(openOwnFolder(trashFd, "info"));
    if (trash.files.get() < 0 || trash.info.get() < 0) {
        r.error = errno;
        r.problem =
            (errno == ELOOP || errno == ENOTDIR) ? TrashProblem::UnsafeTrash : TrashProblem::CannotMakeTrash;
        return false;
    }
    struct stat st {};
    if (::fstat(trash.files.get(), &st) != 0 || st.st_dev != device) {
        r.error = EXDEV;
        r.problem = TrashProblem::OtherFileSystem;
        return false;
    }
    return true;
}

// Makes the folders of dataHome that are missing (mode 0700), as a first trash needs.
void makeDataHome(const QByteArray& dataHome) {
    struct stat st {};
    if (::stat(dataHome.constData(), &st) != 0) makeHostFolders(dataHome, 0700);
}

// The device of dataHome, or of its nearest folder upwards that exists.
bool deviceOfDataHome(const QByteArray& dataHome, dev_t& device) {
    QByteArray at = dataHome;
    for (;;) {
        struct stat st {};
        if (::stat(at.constData(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        if (at == "/" || at.isEmpty()) return false;
        const qsizetype slash = at.lastIndexOf('/');
        at = slash <= 0 ? QByteArray("/") : at.left(slash);
    }
}

bool openHomeTrash(const TrashPlaces& places, dev_t device, OpenTrash& trash, TrashMove& r) {
    trash.directory = places.dataHome + "/Trash";
    makeDataHome(places.dataHome);
    // The data folder is the user's own setting; its links are followed. Whatever lies
    // behind them must still be on the file's file system (checked on files/).
    Descriptor home(::open(places.dataHome.constData(), folderFlags));
    if (home.get() < 0) {
        r.error = errno;
        // The data folder itself is no folder; else a folder on the way is missing.
        struct stat st {};
        r.problem = ::stat(places.dataHome.constData(), &st) == 0 ? TrashProblem::UnsafeTrash
                                                                  : TrashProblem::CannotMakeTrash;
        return false;
    }
    if (::mkdirat(home.get(), "Trash", 0700) != 0 && errno != EEXIST) {
        r.error = errno;
        r.problem = TrashProblem::CannotMakeTrash;
        return false;
    }
    Descriptor folder(::openat(home.get(), "Trash", folderFlags));
    if (folder.get() < 0) {
        r.error = errno;
        r.problem = errno == ENOTDIR ? TrashProblem::UnsafeTrash : TrashProblem::CannotMakeTrash;
        return false;
    }
    return openTrashParts(folder.get(), device, trash, r);
}

// The trash at the top of the file's mount: $top/.Trash/$uid when $top/.Trash is a
// sticky folder (not a link) and that subfolder is ours, else $top/.Trash-$uid, which
// must be our own folder and no link.
bool openTopTrash(const QByteArray& top, const TrashPlaces& places, dev_t device, OpenTrash& trash,
                  TrashMove& r) {
    const QByteArray uid = QByteArray::number(qulonglong(places.uid));
    const QByteArray base = top == "/" ? QByteArray() : top;
    Descriptor topFd(::open(top.constData(), folderFlags));
    struct stat st {};
    if (topFd.get() < 0 || ::fstat(topFd.get(), &st) != 0) {
        r.error = errno;
        r.problem = TrashProblem::CannotMakeTrash;
        trash.directory = base + "/.Trash-" + uid;
        return false;
    }
    if (st.st_dev != device) {
        r.error = EXDEV;
        r.problem = TrashProblem::OtherFileSystem;
        return false;
    }
    struct stat shared {};
    if (::fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        Descriptor sharedFd(::openat(topFd.get(), ".Trash", folderFlags | O_NOFOLLOW));
        if (sharedFd.get() >= 0) {
            Descriptor own(openOwnFolder(sharedFd.get(), uid.constData()));
            if (own.get() >= 0 && ownedFolder(own.get(), places.uid)) {
                trash.directory = base + "/.Trash/" + uid;
                TrashMove tried;
                if (openTrashParts(own.get(), device, trash, tried)) return true;
            }
        }
        // A shared trash that cannot be used is passed over for the user's own one.
    }
    const QByteArray name = ".Trash-" + uid;
    trash.directory = base + '/' + name;
    if (::mkdirat(topFd.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
        r.error = errno;
        r.problem = TrashProblem::CannotMakeTrash;
        return false;
    }
    struct stat own {};
    if (::fstatat(topFd.get(), name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
        r.error = errno;
        r.problem = TrashProblem::CannotMakeTrash;
        return false;
    }
    if (!S_ISDIR(own.st_mode) || own.st_uid != places.uid) {
        r.error = EPERM;
        r.problem = TrashProblem::UnsafeTrash;
        return false;
    }
    Descriptor ownFd(::openat(topFd.get(), name.constData(), folderFlags | O_NOFOLLOW));
    if (ownFd.get() < 0 || !ownedFolder(ownFd.get(), places.uid)) {
        r.error = ownFd.get() < 0 ? errno : EPERM;
        r.problem = TrashProblem::UnsafeTrash;
        return false;
    }
    return openTrashParts(ownFd.get(), device, trash, r);
}

// Moves the entry without replacing one of the same name; where the file system has no
// such rename, a second link and the removal of the first do the same without a copy.
int moveWithoutReplacing(int fromFd, const char* from, int toFd, const char* to) {
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(fromFd, from, toFd, to, 0) != 0) return errno;
    if (::unlinkat(fromFd, from, 0) != 0) {
        const int error = errno;
        ::unlinkat(toFd, to, 0);
        return error;
    }
    return 0;
}

// Makes the .trashinfo and moves the entry (name in folderFd, found as now) into an
// open trash.
void moveInto(const OpenTrash& trash, int folderFd, const QByteArray& name, const QByteArray& realFolder,
              const FileIdentity& now, const TrashPlaces& places, TrashMove& r) {
    const QByteArray realPath = (realFolder == "/" ? QByteArray() : realFolder) + '/' + name;
    QByteArray recorded = realPath;
    if (!trash.top.isEmpty())
        recorded = trash.top == "/" ? realPath.mid(1) : realPath.mid(trash.top.size() + 1);
    const QDateTime when = places.deletionDate.isValid() ? places.deletionDate : QDateTime::currentDateTime();
    const QByteArray info = trashInfoText(trashInfoPathValue(recorded), when);

    // The name in the trash: the file's own, else "name.2", "name.3", ... as desktops
    // count; cut where the .trashinfo's name would grow past what a folder takes.
    constexpr qsizetype nameMax = NAME_MAX - qsizetype(sizeof infoSuffix - 1) - 8;
    const QByteArray base = name.size() > nameMax ? name.left(nameMax) : name;
    constexpr int triesAtMost = 10000;
    for (int n = 1; n <= triesAtMost; ++n) {
        const QByteArray candidate = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoName = candidate + infoSuffix;
        const int infoFd = ::openat(trash.info.get(), infoName.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (infoFd < 0) {
            if (errno == EEXIST) continue;
            r.error = errno;
            r.problem = TrashProblem::CannotMakeTrash;
            return;
        }
        const int writeError = writeAllBytes(infoFd, info);
        if (::close(infoFd) != 0 || writeError != 0) {
            ::unlinkat(trash.info.get(), infoName.constData(), 0);
            r.error = writeError != 0 ? writeError : EIO;
            r.problem = TrashProblem::CannotMakeTrash;
            return;
        }
        const int moved =
            moveWithoutReplacing(folderFd, name.constData(), trash.files.get(), candidate.constData());
        if (moved != 0) {
            ::unlinkat(trash.info.get(), infoName.constData(), 0);
            if (moved == EEXIST) continue;
            r.error = moved;
            if (moved == EXDEV) r.problem = TrashProblem::OtherFileSystem;
            return;
        }
        // Another file put in its place between the look and the move is put back, and
        // nothing counts as moved.
        struct stat there {};
        if (::fstatat(trash.files.get(), candidate.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            (uint64_t(there.st_dev) != now.device || uint64_t(there.st_ino) != now.inode)) {
            const int back =
                moveWithoutReplacing(trash.files.get(), candidate.constData(), folderFd, name.constData());
            if (back == 0) ::unlinkat(trash.info.get(), infoName.constData(), 0);
            r.outcome = TrashMove::Changed;
            r.found = FileIdentity::of(there);
            return;
        }
        r.outcome = TrashMove::Moved;
        r.trashedName = candidate;
        return;
    }
    r.error = EEXIST;
    r.problem = TrashProblem::CannotMakeTrash;
}

} // namespace

TrashPlaces TrashPlaces::ofThisUser() {
    TrashPlaces p;
    p.uid = ::getuid();
    // A relative XDG_DATA_HOME is not valid and is passed over.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        p.dataHome = QByteArray(xdg);
    } else {
        QByteArray home;
        if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = QByteArray(h);
        if (home.isEmpty())
            if (const passwd* pw = ::getpwuid(p.uid); pw && pw->pw_dir) home = QByteArray(pw->pw_dir);
        if (!home.isEmpty()) p.dataHome = home + "/.local/share";
    }
    while (p.dataHome.size() > 1 && p.dataHome.endsWith('/'))
        p.dataHome.chop(1);
    return p;
}

QByteArray trashInfoPathValue(const QByteArray& path) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                           u == '-' || u == '.' || u == '_' || u == '~' || u == '/';
        if (plain) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[u >> 4]);
            out.append(hex[u & 0xF]);
        }
    }
    return out;
}

QByteArray trashInfoText(const QByteArray& pathValue, const QDateTime& deletionDate) {
    return "[Trash Info]\nPath=" + pathValue +
           "\nDeletionDate=" + deletionDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

TrashMove moveEntryToTrashIfUnchanged(const QByteArray& hostBytes, const FileIdentity& expected,
                                      const TrashPlaces& places) {
    TrashMove r;
    const ListedEntry entry = findEntryIfUnchanged(hostBytes, expected);
    if (entry.outcome == ListedEntry::Failed) {
        r.error = entry.error;
        return r;
    }
    if (entry.outcome == ListedEntry::Changed) {
        r.outcome = TrashMove::Changed;
        r.found = entry.found;
        return r;
    }
    const Descriptor folder(entry.folder);
    const QByteArray& name = entry.name;
    const FileIdentity& now = entry.found;
    const dev_t device = dev_t(now.device);
    const QByteArray hostFolder = hostFolderOf(hostBytes);

    // The trash of the file's own file system: the home trash when it lies there, else
    // the one at the top of the file's mount. Path= names the folder as it really is.
    QByteArray realFolder = pathOfDescriptor(folder.get());
    if (realFolder.isEmpty()) realFolder = hostFolder;
    dev_t homeDevice = 0;
    if (!places.dataHome.isEmpty() && deviceOfDataHome(places.dataHome, homeDevice) && homeDevice == device) {
        OpenTrash home;
        const bool opened = openHomeTrash(places, device, home, r);
        r.trashDirectory = home.directory;
        if (!opened) return r;
        moveInto(home, folder.get(), name, realFolder, now, places, r);
        // The home's file system mounted a second time (a bind mount) takes no rename
        // from the home's mount; the trash at the top of the file's own mount does.
        if (r.outcome != TrashMove::Failed || r.error != EXDEV) return r;
        r = TrashMove();
    }
    OpenTrash trash;
    trash.top = topDirectoryOf(realFolder, device);
    const bool opened = openTopTrash(trash.top, places, device, trash, r);
    r.trashDirectory = trash.directory;
    if (!opened) return r;
    moveInto(trash, folder.get(), name, realFolder, now, places, r);
    return r;
}
