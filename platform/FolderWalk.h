// The walk over a folder tree that the copies search and the catalogue of an archive
// share: folders read ahead on a pool of threads, handed to the caller in one fixed order.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct stat;

// What a walk keeps of one folder's read. Made and filled on whichever thread reads the
// folder; handed to the delivery on the walk's calling thread afterwards.
class FolderVisit {
  public:
    virtual ~FolderVisit() = default;
    // Every entry of the folder that is no folder ("." and ".." neither), as it is read.
    // type is the entry's DT_ type; where the read gave none the entry was looked at
    // without following a link (DT_LNK for a link, DT_REG for a regular file).
    virtual void entry(int folderFd, const char* name, size_t length, unsigned char type) = 0;
    // The read is over; the folder is still open through folderFd.
    virtual void finish(int folderFd, const struct stat& folder) = 0;
};

// One folder as the walk hands it to the caller.
struct WalkedFolder {
    const QByteArray& hostPath;   // its bytes
    const QString& dos;           // the DOS path, ending in "\"
    int error = 0;                // errno when the folder could not be opened or read to its end
    FolderVisit* visit = nullptr; // what its read made (null without makeVisit)
    uint64_t examined = 0;        // the folders handed out so far, this one among them
};

struct FolderWalkOptions {
    // Threads that read folders, the calling one among them; 0: as many as the machine
    // makes worth it.
    int threads = 0;
    bool examineRoot = false;    // the root itself is handed out too (first)
    bool lowerCaseNames = false; // the DOS paths in lower case
    // Folders read and not yet handed out, past which only one thread reads on; with
    // strictReadAhead none does (the calling thread reads what it hands out next itself),
    // so that what the folders' visits hold while the caller is slow stays bounded.
    int readAheadCap = 50000;
    bool strictReadAhead = false;
    // Made for every folder opened (its host path's bytes and DOS path), on the thread
    // that reads it; may be empty.
    std::function<std::unique_ptr<FolderVisit>(const QByteArray& hostPath, const QString& dos)> makeVisit;
    // On the calling thread, for each folder examined, in walk order.
    std::function<void(const WalkedFolder&)> deliver;
};

// A walk: each root's folders at every depth, opened through their parent's descriptor
// without following a link (a symlinked folder is never entered, nor is /proc, /sys, /dev
// or /run), each folder once by device and inode (over all roots of the walk), in a
// depth-first order with the subfolders of a folder sorted by name without regard to case
// (equal ones by their bytes). Whatever the number of threads, the deliveries, their order
// and what the visits hold are those of one thread. Stops soon after *stop becomes true: it
// is looked at before each folder and every few hundred entries of a long one.
class FolderWalk {
  public:
    FolderWalk(FolderWalkOptions options, const std::atomic<bool>& stop);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Walks one root (a host path; dosRoot is its DOS path, ending in "\"). False when the
    // root cannot be opened and read, or was walked already.
    bool walkRoot(const QString& hostRoot, const QString& dosRoot);
    uint64_t examined() const; // folders handed out (the roots among them where examined)
    bool stopped() const;      // the stop came before the walk ended

  private:
    class Walker;
    std::unique_ptr<Walker> walker_;
};
