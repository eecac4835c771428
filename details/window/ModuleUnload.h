// The "Unload" command of the details window: a library is released, a program or
// screen saver is ended in every one of the user's processes that runs it, after the
// user has been warned; modules that many others use are refused as system parts.
// Messages, beeps and the ending of processes go through the platform seam, so that
// the whole flow runs without a window.
#pragma once

#include <QString>

class QWidget;

struct UnloadOutcome {
    // The unload went through: the file's row leaves the main list and the details
    // window hides its Unload button.
    bool removeRow = false;
    bool hideUnloadButton = false;
};

// The usage counts at which a module is very probably, and then surely, a part of the
// system.
constexpr int kUnloadWarnAbove = 40;
constexpr int kUnloadRefuseAbove = 70;
// More processes ended in one unload than this get a sign to the user (a beep).
constexpr int kUnloadManyEnded = 500;

// owner: the window the questions and reports belong to.
//
// moduleField: the details window's module field ("NAME <marker>"), whose text up to
// the first blank is the module name (the whole field when it has no blank). path: the
// file's full path as the caption shows it. A placeholder for a name ("<?>" of a 32-bit
// file) looks the module up by the file itself (moduleHandleOfFile, fileUsage) and names
// it by the file's name up to its first ".".
//
// A file ending in ".exe" or ".scr" is a program: each process found by tasksRunning is
// sent SIGTERM through the seam, round after round until no new one is found (at most
// 1000). Process 1, Quillmar itself and the processes it descends from are never
// signalled; a process that is not ended (protected, refused by the kernel, or found
// after 1000 were ended) is named with its number and the reason, and then the row stays. Any other file is a
// library, which Linux cannot take out of the processes that use it: that is said, and the row stays, unless
// the module is no longer loaded at all.
UnloadOutcome unloadModule(QWidget* owner, const QString& moduleField, const QString& path);

// The module name of a module field.
QString unloadModuleName(const QString& moduleField);
