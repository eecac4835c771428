// quillmar --orphans DIR...: the libraries of the folders that nothing in them refers to,
// as the listing's text or as JSON Lines.
#pragma once

#include "listing/Listing.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

struct OrphansCommandResult {
    int code = 2; // 0: a library listed, 1: none, 2: a folder that cannot be read
    QString out;
    QString err; // the note on a library loaded at run time, messages; one line each
};

// The folders as --list takes its directory (DOS or host paths). The text is the listing's
// clipboard text (title, location line, header, one line per library, LF line ends); with
// json, one object per library, made by factsObject with "directory" (the DOS folder) and "libraryName" (the
// module name the library gives itself, NE or PE; empty without one)
// added. The note goes on err in either form, so that out holds the list alone.
OrphansCommandResult orphansCommand(const QStringList& folders, bool json,
                                    const std::function<QJsonObject(const FileFacts&)>& factsObject);
