// quillmar --list, quillmar --copies and quillmar --version-info: a listing, a search for
// copies or a file's version report on standard output, without a display.
#pragma once

#include <QStringList>

#include <cstdio>

// True when the arguments ask for the command-line mode (also --help, -h and --version;
// --orphans with --json).
bool isCommandLineMode(const QStringList& arguments);
// True for --picture before "--": the one command-line mode that makes its own (GUI)
// application object, so the program makes none for it.
bool isPictureMode(const QStringList& arguments);
// --orphans without --json: the main window lists the unused libraries where there is a
// display; without one the command line prints them.
bool isOrphansWindowMode(const QStringList& arguments);
// Runs it: 0 when at least one file was listed, 1 when nothing matched, 2 for a bad
// option, a directory that cannot be reached or read, or output that could not be
// written. Every word before "--" that starts with "-" must be an option; the other words
// are the operands (--copies NAME, --version-info FILE, DIR and PATTERN of --list),
// wherever they stand among the options. The messages
// on err are one line each, in German or English. --copies: 0 when a copy was found, 1
// when none, 2 for a bad option or drive. --version-info: 0 with a version resource, 1
// without, 2 for a bad option or a file that cannot be read.
// --picture: 0 when the PNG was written, 1 when FILE is no picture the viewers show, 2
// for a bad option or a file that cannot be read or written. --icons FILE|DIR --out
// OUTDIR (details/IconsCommand.h): 0 when a file was written, 1 when there was no icon, 2
// for a bad option, a source that cannot be read or an OUTDIR that cannot be written.
// --orphans: 0 when a library was listed, 1 when none, 2 for a bad option or a folder
// that cannot be read.
// --help (or -h) prints the usage on out and --version the version, each with 0.
int runCommandLine(const QStringList& arguments, FILE* out, FILE* err);
// Checks the words of the window mode before it opens: /NO3D, --prefix DIR, Qt's own
// window options (-platform NAME, -style NAME, ...) and words that are no options pass;
// an unknown option, or an option of the command-line modes alone, gets one line with the
// usage on err and 2 (else 0).
int checkWindowArguments(const QStringList& arguments, FILE* err);
// The one line on err for a window mode without a display, in the language of the command
// line's own messages; returns 2.
int reportNoDisplay(const QStringList& arguments, FILE* err);
