// Loaded modules and tasks. The system's module list is the set of files mapped
// executable by the processes the user may see (/proc/<pid>/maps and /proc/<pid>/exe).
// Module name: the file's name up to its first "." upper-cased by AnsiUpper (at most 9
// characters); usage count: how many processes map it; a nonzero handle; its DOS path.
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
