// quillmar --list and quillmar --copies: a listing or a search for copies on standard
// output, without a display.
#pragma once

#include <QStringList>

#include <cstdio>

// True when the arguments ask for the command-line mode.
bool isCommandLineMode(const QStringList& arguments);
// Runs it: 0 when at least one file was listed, 1 when nothing matched, 2 for a bad
// option, a directory that cannot be reached or read, or output that could not be
// written. Every word before "--" that starts with "-" must be an option; the messages
// on err are one line each, in German or English. --copies: 0 when a copy was found, 1
// when none, 2 for a bad option or drive.
int runCommandLine(const QStringList& arguments, FILE* out, FILE* err);
