// The libraries of some folders that nothing in those folders refers to: no program or
// library there names them in its NE module-reference table, PE import or delay-import
// table, or as the module of an export forwarder. A library that its program loads by
// name at run time (LoadLibrary) is not seen this way, so such a library counts as unused.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct OrphanFile {
    QString directory; // DOS path of its folder, as given
    QString name;      // the name as the folder holds it, decoded
    QString hostPath;
    QByteArray hostBytes; // the host path's bytes, as the listing keeps them
    QString moduleName;   // NE resident name or PE export name; empty without one
};

struct OrphanSearch {
    std::vector<OrphanFile> orphans; // folder by folder, in each folder in name order
    int modulesRead = 0;             // NE and PE files looked at
    int libraries = 0;               // of them libraries
    QStringList unreadable;          // folders that refused to be read
    // The host path bytes of every orphan, for the listing of exactly these files.
    QSet<QByteArray> hostFiles() const;
};

// Reads every file of the folders (DOS paths; not their subfolders) and matches the
// references of all of them together. A reference names a library when its name without
// the part from the last dot ("KERNEL32.dll" -> "KERNEL32"), in any letter case, is the
// library's file name without its extension, or its module name (an NE library's
// resident name, a PE library's export name) without the part from its last dot. A
// library's references to itself do not count; references from any other file do, from a
// library that is unused itself too. pause is called every few files.
OrphanSearch findOrphans(const QStringList& directories, const std::function<void()>& pause = {});

// The note that goes with every list of unused libraries, in the language of the moment.
QString orphansNote();
// What the search says when it finds no unused library.
QString noUnusedLibraryMessage(bool german);
// The location line of the listing: a blank, then each folder with a trailing "\" in upper
// case, joined by "; ".
QString orphansLocationLine(const QStringList& directories);
// The folders of that line as it shows them, one text each.
QStringList orphansLocationFolders(const QStringList& directories);

// A folder argument as --list takes it: a DOS path, or a host path reached through a
// drive. The DOS path, or an error line (without "quillmar: " and the line end) in the
// language of the moment.
struct FolderArgument {
    QString dosPath;
    QString error;
};
FolderArgument folderArgument(const QString& argument);
// The folder arguments of --orphans, each as folderArgument takes it, a folder named twice
// (in any letter case) once; or the error of the first one that is off.
struct FolderArguments {
    QStringList dosPaths;
    QString error;
};
FolderArguments folderArguments(const QStringList& arguments);

// The folders of "--orphans" among the window's words once Qt has taken its own options:
// every word that is no option, except "/NO3D" in any letter case and the folder of
// --prefix; after "--", every word. nullopt when the words hold no "--orphans" (before
// "--").
std::optional<QStringList> orphanWindowFolders(const QStringList& arguments);
