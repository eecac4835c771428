// quillmar --icons FILE|DIR --out OUTDIR [--json]: every icon group of NE and PE modules
// and .ICO files written out as an .ico file (all of its images) and a .png (the image the
// details window shows for the group), with a manifest of what was written.
#pragma once

#include <QByteArray>
#include <QString>

// What the source is: one file (DOS or host path), or a folder, of which every regular
// file that is an NE or PE module with icon groups or an .ICO file counts (by its contents,
// not its name; the folders in it are not entered; the other files are passed over
// without a word). OUTDIR (a host path) is made when it is missing, its parents are not.
//
// Per group, in the order of the file's resource table: <base>-<group>.ico and .png,
// <base> the file's name without its last extension and <group> the group's name or id
// (1 for an .ICO file), each character outside A-Z, a-z, 0-9, ".", "_" and "-" written as
// "_", a leading "." or "-" as "_"; a name this run has used already, or one that stands in
// OUTDIR as anything but a regular file or as one of the files read, gets "-2", "-3", ...
// A file that stands under the name is replaced. An RT_ICON that the group names but the
// module lacks is left out of the .ico with a warning; a group with no image gets no
// files and a warning; the .png is made only when the details window shows an image.
//
// The manifest names every group, written or not: manifest.txt (a header line, then one
// tab-separated line per group: file, group, .ico, .png, the images as WIDTHxHEIGHTxBITS,
// the number of the shown image counted from 1, the missing RT_ICON ids) or, with --json,
// manifest.json with one JSON object per group and line, the same lines that go to
// standard output. In text mode standard output gets the line of every written group.
// Exit code 0 when a file was written, 1 when there was no icon, 2 for a file or folder
// that cannot be read, an OUTDIR that cannot be made or written.
struct IconsCommandResult {
    int code = 2;
    QString out;
    QString err;
};
IconsCommandResult iconsCommand(const QString& source, const QString& outDir, bool json);

// <base>-<group> made safe for a file name as described above (before any suffix).
QString iconFileStem(const QString& fileName, const QString& group);
