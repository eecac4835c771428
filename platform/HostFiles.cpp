// Listed files by their bytes and identity, and their deletion through the folder's
// descriptor.
#include "platform/HostFiles.h"

#include "platform/Descriptor.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_PATH gives a descriptor that only marks a place for the *at() calls and fstat(), so a folder
// the user may pass through but not list still opens. O_DIRECTORY makes the open fail on anything
// that is no folder.
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

} // namespace

// error is left out as well as the folder, so a file still matches after its folder was reached
// another way. A rewrite that keeps the inode shows through size or modifiedNs.
bool FileIdentity::sameFileAs(const FileIdentity& other) const {
    return exists == other.exists && isLink == other.isLink && device == other.device &&
           inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
}

// Leaves folderDevice and folderInode at 0, since a stat of the entry does not tell its folder;
// callers that need them fill them in afterwards.
FileIdentity FileIdentity::of(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.isLink = S_ISLNK(st.st_mode);
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    // The seconds are widened before the multiplication so that it runs in 64 bits: 2 s and 5 ns
    // give 2000000005.
    id.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return id;
}

int writeAllBytes(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    // Empty bytes skip the loop and give 0 without a write.
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing sets no errno and would keep this loop turning for ever, so
        // it ends as an error.
        if (n == 0) return EIO;
        at += n;
        left -= n;
    }
    return 0;
}

bool makeHostFolders(const QByteArray& path, mode_t mode) {
    // The search starts at 1 to pass over the leading "/": "/a/b" makes "/a", then "/a/b" on the
    // round where no slash is left.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        // EEXIST is the usual answer for the upper folders, and also covers another process making
        // the same one in between.
        if (::mkdir(part.constData(), mode) != 0 && errno != EEXIST) return false;
        if (slash < 0) return true;
    }
}

bool hostPathWithin(const QByteArray& folder, const QByteArray& path) {
    if (folder == "/") return path.startsWith('/');
    // The "/" after the prefix is what keeps "/home/ab" out of "/home/a". The folder must come
    // without a trailing slash, and at() stays in range because a longer path has already been
    // told from an equal one.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// Without any slash the result is empty, not ".", so a bare name has no known folder.
QByteArray hostFolderOf(const QByteArray& hostBytes) {
    const qsizetype slash = hostBytes.lastIndexOf('/');
    if (slash < 0) return QByteArray();
    return slash == 0 ? QByteArray("/") : hostBytes.left(slash);
}

QByteArray hostNameOf(const QByteArray& hostBytes) {
    return hostBytes.mid(hostBytes.lastIndexOf('/') + 1);
}

FileIdentity hostFileIdentity(const QByteArray& hostBytes) {
    FileIdentity id;
    struct stat st {};
    if (hostBytes.isEmpty()) {
        id.error = ENXIO;
        return id;
    }
    if (::lstat(hostBytes.constData(), &st) != 0) {
        id.error = errno;
        return id;
    }
    id = FileIdentity::of(st);
    struct stat folder {};
    // stat, unlike the lstat above, follows links: the folder is identified as the one really
    // reached, which openFolderBelowDriveRoot later compares with. If it fails, both numbers stay
    // 0 and the entry's own facts still count.
    if (::stat(hostFolderOf(hostBytes).constData(), &folder) == 0) {
        id.folderDevice = uint64_t(folder.st_dev);
        id.folderInode = uint64_t(folder.st_ino);
    }
    return id;
}

QByteArray driveRootOf(const QByteArray& hostBytes) {
    QByteArray best;
    for (const DriveMapping& m : driveMappings()) {
        const QByteArray target = encodeHostPath(m.target);
        if (target.isEmpty() || !hostPathWithin(target, hostBytes)) continue;
        // Drives may nest: with targets "/" and "/mnt/cd", the path "/mnt/cd/x" belongs to the
        // second, the longer one.
        if (target.size() > best.size()) best = target;
    }
    return best.isEmpty() ? QByteArray("/") : best;
}

int openFolderBelowDriveRoot(const QByteArray& folder, uint64_t folderDevice, uint64_t folderInode) {
    if (!folder.startsWith('/')) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray root = driveRootOf(folder);
    // The drive's own root is reached as the drive table reaches it, links and all.
    Descriptor fd(::open(root.constData(), folderFlags));
    if (fd.get() < 0) {
        errno = ENXIO;
        return -1;
    }
    bool throughLink = false;
    // For the drive's root itself nothing is left, the loop has no component to open and the
    // root's descriptor is returned.
    const QByteArray rest = root == "/" ? folder.mid(1) : folder.mid(root.size() + 1);
    for (const QByteArray& part : rest.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        // A ".." could climb back out of the drive's root, so it is refused, not resolved.
        if (part == "..") {
            errno = ENOENT;
            return -1;
        }
        const int next = ::openat(fd.get(), part.constData(), folderFlags | O_NOFOLLOW);
        if (next < 0) {
            // A link opened with these flags may fail with either error, and a plain file in the
            // way gives ENOTDIR too. The file is sorted out below, where opening the whole path
            // fails again.
            if (errno == ELOOP || errno == ENOTDIR) {
                throughLink = true;
                break;
            }
            return -1;
        }
        // Each step replaces the parent's descriptor, so every component is looked up in the
        // folder actually opened before it, even if a path above is renamed meanwhile.
        fd.reset(next);
    }
    if (!throughLink) return fd.release();
    // A link on the way (a folder a Wine prefix links to the home folder): the folder
    // reached through it counts only when it is the very folder found before; another
    // one put there since is not the folder the user saw.
    if (folderDevice == 0 && folderInode == 0) {
        errno = ENOENT;
        return -1;
    }
    fd.reset(::open(folder.constData(), folderFlags));
    struct stat st {};
    // The identity is read from the open descriptor, not from the path, so what is compared is
    // what gets returned.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || uint64_t(st.st_dev) != folderDevice ||
        uint64_t(st.st_ino) != folderInode) {
        errno = ENOENT;
        return -1;
    }
    return fd.release();
}

ListedEntry findEntryIfUnchanged(const QByteArray& hostBytes, const FileIdentity& expected) {
    ListedEntry r;
    r.name = hostNameOf(hostBytes);
    if (r.name.isEmpty() || r.name == "." || r.name == "..") {
        r.error = r.name.isEmpty() ? ENOENT : EISDIR;
        return r;
    }
    // An expected identity without folder numbers still works here, as long as no link stands on
    // the way.
    Descriptor folder(
        openFolderBelowDriveRoot(hostFolderOf(hostBytes), expected.folderDevice, expected.folderInode));
    if (folder.get() < 0) {
        r.error = errno;
        return r;
    }
    struct stat st {};
    if (::fstatat(folder.get(), r.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        r.error = errno;
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.error = EISDIR;
        return r;
    }
    FileIdentity now = FileIdentity::of(st);
    struct stat folderSt {};
    if (::fstat(folder.get(), &folderSt) == 0) {
        now.folderDevice = uint64_t(folderSt.st_dev);
        now.folderInode = uint64_t(folderSt.st_ino);
    }
    r.found = now;
    if (!now.sameFileAs(expected)) {
        r.outcome = ListedEntry::Changed;
        return r;
    }
    r.outcome = ListedEntry::Found;
    // Ownership passes to the caller only at this point; the earlier returns leave r.folder at -1.
    r.folder = folder.release();
    return r;
}

EntryRemoval removeEntryIfUnchanged(const QByteArray& hostBytes, const FileIdentity& expected) {
    EntryRemoval r;
    const ListedEntry entry = findEntryIfUnchanged(hostBytes, expected);
    if (entry.outcome == ListedEntry::Failed) {
        r.error = entry.error;
        return r;
    }
    if (entry.outcome == ListedEntry::Changed) {
        r.outcome = EntryRemoval::Changed;
        r.found = entry.found;
        return r;
    }
    // Takes over the descriptor that Found left open, so it is closed on each return below.
    const Descriptor folder(entry.folder);
    const QByteArray& name = entry.name;
    const FileIdentity& now = entry.found;
    struct stat st {};
    // unlinkat never follows a link: a listed link goes and its target stays.
    if (::unlinkat(folder.get(), name.constData(), 0) != 0) {
        r.error = errno;
        return r;
    }
    // Only what is really gone counts as deleted.
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        uint64_t(st.st_dev) == now.device && uint64_t(st.st_ino) == now.inode) {
        r.error = EEXIST;
        return r;
    }
    r.outcome = EntryRemoval::Removed;
    return r;
}
