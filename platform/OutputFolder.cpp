// Files written through one folder's descriptor: a temporary entry, then a rename.
#include "platform/OutputFolder.h"

#include "platform/HostFiles.h"
#include "platform/HostNames.h"

#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The calls relative to the folder's descriptor would follow a "/" or ".." out of the folder, and
// a NUL would end the C string early, so that "a", NUL, "b" would act on "a".
bool singleComponent(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

} // namespace

// Does not check name itself; OutputFolder::write does so before it calls.
int replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data, FileSync sync) {
    // A name of our own beside the target, whatever the target's length, and one that
    // nobody can foresee.
    QByteArray temporary;
    int file = -1;
    for (int attempt = 0; attempt < 100 && file < 0; ++attempt) {
        temporary = ".quillmar-" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        file = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        // Only a name already taken is worth another try with a new random one.
        if (file < 0 && errno != EEXIST) return errno;
    }
    if (file < 0) return EEXIST;
    // From here error keeps the first failure: later steps run only while it is 0, except the
    // close, which must happen either way.
    int error = writeAllBytes(file, data);
    if (error == 0 && sync == FileSync::BeforeRename && ::fsync(file) != 0) error = errno;
    // A close can report a write error that came late, so it stands before the rename, while the
    // old file is still in place.
    if (::close(file) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(folderFd, temporary.constData(), folderFd, name.constData()) != 0)
        error = errno;
    if (error != 0) ::unlinkat(folderFd, temporary.constData(), 0);
    return error;
}

bool OutputFolder::open(const QString& hostPath) {
    const QByteArray path = encodeHostPath(hostPath);
    if (path.isEmpty()) {
        error_ = ENOENT;
        return false;
    }
    // Making the folder without looking first leaves no gap between check and creation. EEXIST may
    // also mean a plain file, which O_DIRECTORY below turns into ENOTDIR.
    if (::mkdir(path.constData(), 0777) == 0)
        created_ = true;
    else if (errno != EEXIST) {
        error_ = errno;
        return false;
    }
    fd_.reset(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd_.get() < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

OutputFolder::Entry OutputFolder::entry(const QByteArray& name) const {
    Entry e;
    struct stat st {};
    // Any failure, not just a missing name, returns the entry with exists false.
    if (fd_.get() < 0 || !singleComponent(name) ||
        ::fstatat(fd_.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return e;
    e.exists = true;
    e.regular = S_ISREG(st.st_mode);
    e.device = uint64_t(st.st_dev);
    e.inode = uint64_t(st.st_ino);
    return e;
}

int OutputFolder::write(const QByteArray& name, const QByteArray& data) {
    if (fd_.get() < 0) return EBADF;
    if (!singleComponent(name)) return EINVAL;
    return replaceFileAt(fd_.get(), name, data, FileSync::None);
}
