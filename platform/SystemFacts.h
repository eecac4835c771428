// The system facts of the information box under their Windows names, and what they
// mean on Linux. Each is read from the kernel's files under /proc (tests point the
// services at a folder laid out like it); a file that cannot be read gives 0.
//
// - GetFreeSpace (flag 0): the memory available for new programs, "MemAvailable" of
//   /proc/meminfo (older kernels: "MemFree"), in bytes.
// - GetFreeSystemResources (0): what runs out first for a windowed program on Linux is
//   its file descriptors (every window-system connection, file and socket takes one), so
//   the figure is the percentage of the program's own open-file limit still free: the
//   soft "Max open files" of /proc/self/limits against the entries of /proc/self/fd.
// - GetWinFlags: WF_80x87 when /proc/cpuinfo shows a floating-point unit (the "fpu" flag
//   or "fpu : yes" on x86, "fp" or "vfp" among the features on ARM).
// - GetTickCount: milliseconds since the system started, from /proc/uptime (it wraps
//   after 49.7 days as on Windows); GetTimerResolution is 1000 (microseconds per tick),
//   so that ticks / resolution are whole seconds.
// - GetVersion: the low word is the Windows version the program runs as (3.10: low byte
//   3, high byte 10); the high word the kernel's version, major in the high byte and
//   minor in the low byte, from /proc/sys/kernel/osrelease (where DOS stood below Windows,
//   the kernel stands today).
// - systemDebugMode (the SM_DEBUG metric): the kernel was started with "debug" on its
//   command line (/proc/cmdline).
#pragma once

#include <QString>

#include <cstdint>

enum : uint32_t { WF_80x87 = 0x0400 };

uint64_t GetFreeSpace(unsigned flag);
unsigned GetFreeSystemResources(unsigned which);
uint32_t GetWinFlags();
uint32_t GetTickCount();
uint32_t GetTimerResolution();
uint32_t GetVersion();
bool systemDebugMode();

// Test hook: the folder read instead of /proc (empty: /proc).
void setSystemFactsRoot(const QString& procRoot);
