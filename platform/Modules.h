// Loaded modules and tasks. The system's module list is the set of files mapped
// executable by the processes the user may see (/proc/<pid>/maps and /proc/<pid>/exe).
// Module name: for an NE file the module name in its header (KRNL386.EXE holds KERNEL),
// for any other file its name up to its first "."; upper-cased by AnsiUpper, at most 9
// characters. Usage count: how many processes map it; a nonzero handle; its DOS path.
// A program's task is a process (see tasksRunning).
// A maps file is read line by line (it runs to megabytes for a large process), and
// paths are decoded as every host name is (platform/HostNames.h).
// Processes whose maps cannot be read are passed over; mappings of deleted files, and
// files that no drive shows or whose DOS path is longer than 255 characters, are left
// out. The handle is derived from the file's path, so it stays the same from one
// snapshot to the next. The walk is sorted by DOS path without regard to case.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

using HMODULE = uint32_t;

struct MODULEENTRY {
    QString szModule; // at most 9 characters
    HMODULE hModule = 0;
    uint16_t wcUsage = 0;
    QString szExePath;  // DOS path, at most 255 characters
    uint32_t wNext = 0; // walk position
};

// Where the list is read from: a folder laid out like /proc. Default "/proc"; tests
// point it at a fixture tree. Environment QUILLMAR_PROC_ROOT sets it for a whole run.
void setProcRoot(const QString& root);

// The list is taken as a snapshot that is renewed when it is older than one second,
// so that a listing does not walk /proc once per file.
bool ModuleFirst(MODULEENTRY* entry);
bool ModuleNext(MODULEENTRY* entry);
// Handle of a loaded module of that name (compared without regard to case), 0 if none.
// A file name or path ("USER.EXE", "C:\WINDOWS\SYSTEM\USER.EXE") names its module.
HMODULE GetModuleHandle(const QString& moduleName);
// Take a fresh snapshot at the next call.
void invalidateModuleSnapshot();
// Takes the snapshot now when the next look-up would take one, so that a thread that is
// about to look modules up finds it ready (or waits only for the rest of it).
void prepareModuleSnapshot();

// The usage count of a module of the current snapshot: how many processes map it; 0
// for a handle that is not loaded (any more).
int GetModuleUsage(HMODULE module);
// A library cannot be taken out of another process on Linux, and Quillmar loads no
// library of its own that it could give back: this always fails (false), and callers
// stop because the usage count does not fall.
bool FreeLibrary(HMODULE module);

// A process that runs a program file.
struct TASKENTRY {
    qint64 pid = 0;
    quint64 startTime = 0; // field 22 of its stat file: with pid it names the process
    QString name;          // the kernel's name of the process (comm)
};
// The user's processes (those whose real user is this program's real user) under the
// /proc-like folder in use that run the program file at hostPath, each told by the same
// device and inode as the file:
// - its executable is the file, or it maps the file executable (Wine runs its own
//   programs from its library folder, which the process maps, not from the placeholder
//   files of the prefix);
// - or, for a process whose executable is a Wine loader ("wine", "wine64",
//   "wine-preloader", "wine64-preloader"), the program its command line names is the
//   file. That program is the first word of the command line that names no Wine loader:
//   a DOS path through the drives of the process's own prefix (WINEPREFIX of its
//   environment, else ~/.wine of its HOME; a process whose environment cannot be read
//   names no file), an absolute host path, or a host path relative to the process's
//   current folder.
// A command line is read up to 64 KiB, an environment up to 256 KiB, and a program word
// longer than a host path can be names no file. Processes whose stat file cannot be read
// cannot be told apart from a later one of the same number and are left out. Sorted by
// process number.
// A Wine process that only maps the file (Wine's own programs serve every prefix) runs
// it when it runs in the prefix in use (prefixDirectory(), the same folder by device and
// inode); one of another prefix, or whose prefix cannot be told, is left out and, when
// inOtherPrefixes is given, put there.
std::vector<TASKENTRY> tasksRunning(const QString& hostPath,
                                    std::vector<TASKENTRY>* inOtherPrefixes = nullptr);

// The loaded module whose file is the file at path (a DOS path through the drives in use,
// or a host path), told by device and inode; 0 when no process maps it. A 32-bit file's
// module name cannot be told from its header, so it is found this way.
HMODULE moduleHandleOfFile(const QString& path);
// How many processes have the file at path loaded: the usage count of its module, else
// the number of tasksRunning it (a Wine program named by a command line is not mapped
// itself); 0 when none.
int fileUsage(const QString& path);
