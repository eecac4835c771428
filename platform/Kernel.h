// Small kernel services: error mode, memory copy, Windows and system directories.
#pragma once

#include <QString>

#include <cstddef>

enum : unsigned { SEM_FAILCRITICALERRORS = 0x0001, SEM_NOOPENFILEERRORBOX = 0x8000 };
// Returns the previous mode. Linux shows no system boxes for files or drives, so the
// mode is only kept for the callers that save and restore it.
unsigned SetErrorMode(unsigned mode);
void hmemcpy(void* dst, const void* src, size_t n);

// DOS paths without a trailing backslash: "C:\WINDOWS" and "C:\WINDOWS\SYSTEM", spelt as
// the prefix spells them (Wine's c:\windows\system qualifies). Return the length.
int GetWindowsDirectory(QString& out, int size = 128);
int GetSystemDirectory(QString& out, int size = 128);
