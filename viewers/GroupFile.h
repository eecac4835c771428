// Program Manager group files (.GRP, "PMCC"): the group's name and its items as the group
// viewer lists them, and the start of an item's command. Standard library and QtCore
// only, so that tests and the fuzz target read groups without a window.
#pragma once

#include "platform/ByteReader.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One item of a group: the strings its ITEMDATA record points to.
struct GroupItem {
    QString title;
    QString commandLine; // the icon path instead when that names the same file with its folder
    QString iconPath;
};

struct GroupFile {
    QString name;
    std::vector<GroupItem> items;
};

// Reads the header's name offset (22) and item count (32), then the item slots from 34
// up to the first empty one. Every offset is checked against the file: a string or a
// slot that lies past the end reads as empty (a missing slot as the end of the list), a
// string without a byte 0 keeps its 255 bytes. The count of items is bounded by the slots
// the file really holds. nullopt when the file cannot be opened or lacks "PMCC".
std::optional<GroupFile> readGroupFile(const ByteReader& file);
// path: a DOS or host path.
std::optional<GroupFile> readGroupFile(const QString& path);

// The viewer's rows, two per item in item order: the title, then three blanks and the
// command line in lower case. Control characters of the file's texts show as "?", so that
// a tab cannot split a row into columns, and a run of blanks in a command shows as one, so
// that no part of what starts is pushed out of sight.
QStringList groupRows(const GroupFile& group);
// The viewer's title: the group's name, its control characters as "?".
QString groupCaption(const GroupFile& group);
// The row at index is a command row (every second row, whatever its text starts with).
bool isGroupCommandRow(int index);
// "2 Einträge in dieser Gruppe:" / "2 Items in this group:"
QString groupCountText(int items);

// The outcome of starting a command row: the last start's result (notWindowsProgram when
// a program of the host was refused on the way) and, when the start failed, the message
// to show (after alertBeep 48, in a box of type 48).
struct GroupStartFailure {
    QString text;
    QString title;
};
struct GroupItemStart {
    unsigned result = 0;
    std::optional<GroupStartFailure> failure;
};
// Starts a command row's program the way the Program Manager's items start: a ".exe" or
// ".pif" as written, then by its file name in the Windows and system directories, then
// what its parameters name; any other file through its associated program. The row is
// split into words once and every start goes through startFileProgram: a Windows program
// under wine, a document through the desktop, never a program of the host (that failure
// names the refused program) and never through a shell.
GroupItemStart startGroupCommand(const QString& row);
