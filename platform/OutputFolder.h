// A folder that a command writes its files into. It is opened once (created when it is
// missing, its parents never), and every file goes through its descriptor: written to a
// new temporary entry (O_CREAT | O_EXCL | O_NOFOLLOW), then renamed over its name, so a
// link already standing under the name is replaced and never followed, nothing lands
// outside the folder, and no half-written file ever stands under the name.
#pragma once

#include "platform/Descriptor.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Writes data under name (one component) in the folder open as folderFd: into a new
// temporary entry of its own (O_CREAT | O_EXCL | O_NOFOLLOW, a random name beside it),
// which is renamed over the name once whole and removed again when a step fails. With
// BeforeRename the data reach the disk before the rename. 0, or the errno of the step
// that failed.
enum class FileSync { None, BeforeRename };
int replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data, FileSync sync);

class OutputFolder {
  public:
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens the folder (a host path; a link to a folder is followed, as the user named
    // it), making it first when it does not exist. False with error() set (ENOENT when
    // its parent is missing, ENOTDIR when it is no folder).
    bool open(const QString& hostPath);
    int error() const { return error_; }
    bool created() const { return created_; }

    // What stands under a name in the folder now, the entry itself (a link not followed).
    struct Entry {
        bool exists = false;
        bool regular = false;
        uint64_t device = 0, inode = 0;
    };
    Entry entry(const QByteArray& name) const;

    // Writes the file under name (one component: not empty, no "/", not "." or ".."),
    // replacing a file or link of that name. 0, or the errno of the step that failed
    // (EINVAL for a name that is no single component, EISDIR over a folder).
    int write(const QByteArray& name, const QByteArray& data);

  private:
    Descriptor fd_;
    int error_ = 0;
    bool created_ = false;
};
