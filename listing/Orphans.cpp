// The search for unused libraries: one pass over every file of the folders for the names
// each refers to and the names each library answers to, then the libraries no other file
// names.
#include "listing/Orphans.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/ModuleReferences.h"
#include "platform/ShownText.h"

#include <QHash>

namespace {

// What the second half of findOrphans needs of one NE or PE file. It is kept until every folder is
// read, since a file of the last folder may name a library of the first.
struct Module {
    OrphanFile file;
    bool library = false;
    QSet<QString> keys; // the names the library answers to, as moduleKey gives them
    // Keyed like keys, so the two can be compared; as a set, it lets a file that names a library
    // twice count once.
    QSet<QString> references;
};

} // namespace

QSet<QByteArray> OrphanSearch::hostFiles() const {
    QSet<QByteArray> files;
    for (const OrphanFile& f : orphans)
        files.insert(f.hostBytes);
    return files;
}

// Works in two steps: the folders are read into modules, then each library's keys are looked up in
// a count of who names what. No library can be judged earlier, because any file still to come may
// refer to it.
OrphanSearch findOrphans(const QStringList& directories, const std::function<void()>& pause) {
    OrphanSearch out;
    std::vector<Module> modules;
    QSet<QByteArray> seen; // a folder given twice is read once
    for (const QString& directory : directories) {
        const std::optional<QString> hostDir = hostPathOf(directory);
        if (!hostDir) {
            out.unreadable << directory;
            continue;
        }
        const HostFolder folder = HostFolder::ofPath(*hostDir);
        const MatchingFiles files = readMatchingFiles(directory, QStringLiteral("*.*"), pause);
        // No continue here: the names read before the failure are still examined.
        if (files.unreadable) out.unreadable << directory;
        for (qsizetype i = 0; i < files.names.size(); ++i) {
            // Runs before any skip, so files passed over count too; the first pause comes at index
            // 63, the next at 127.
            if (pause && i % 64 == 63) pause();
            const QString& name = files.names[i];
            const QByteArray& nameBytes = files.bytes[size_t(i)];
            Module m;
            m.file.directory = directory;
            m.file.name = name;
            m.file.hostPath = folder.text + name;
            m.file.hostBytes = folder.pathBytes(nameBytes, name);
            // A file read twice would spoil the count below: an unused library that names itself
            // would reach 2, less its own 1 leaves 1, and it would pass as used.
            if (seen.contains(m.file.hostBytes)) continue;
            seen.insert(m.file.hostBytes);
            ModuleReferences refs;
            {
                const ByteReader reader =
                    openListedFileReader(m.file.hostPath, m.file.hostBytes, files.regular[size_t(i)]);
                // Such a file enters neither count nor the unreadable list, which holds folders
                // only.
                if (!reader.valid()) continue;
                refs = readModuleReferences(reader);
            }
            if (refs.kind == ModuleReferences::Kind::None) continue;
            ++out.modulesRead;
            m.library = refs.library;
            m.file.moduleName = refs.moduleName;
            if (m.library) {
                ++out.libraries;
                // References may use either name: a library FOO32.DLL with the module name FOO is
                // found under both.
                m.keys.insert(moduleKey(name));
                if (!refs.moduleName.trimmed().isEmpty()) m.keys.insert(moduleKey(refs.moduleName));
            }
            for (const QString& ref : refs.all())
                m.references.insert(moduleKey(ref));
            modules.push_back(std::move(m));
        }
    }
    // Who names each key, counted once per file.
    QHash<QString, int> namedBy;
    for (const Module& m : modules)
        for (const QString& key : m.references)
            ++namedBy[key];
    for (const Module& m : modules) {
        if (!m.library) continue;
        bool used = false;
        for (const QString& key : m.keys) {
            // Its own references to itself take nothing from the count of others.
            const int others = namedBy.value(key) - (m.references.contains(key) ? 1 : 0);
            // One key named elsewhere is enough. Named by three files, itself among them, a key
            // gives 3 - 1 = 2; named by itself alone, 1 - 1 = 0. Two libraries that name each
            // other therefore both count as used.
            if (others > 0) used = true;
        }
        if (!used) out.orphans.push_back(m.file);
    }
    return out;
}

QString orphansNote() {
    return pick("Hinweis: Eine Bibliothek, die ein Programm erst zur Laufzeit über ihren Namen lädt "
                "(LoadLibrary), wird so nicht erkannt; sie steht hier als unbenutzt.",
                "Note: a library that a program loads by name at run time (LoadLibrary) is not seen "
                "this way; it is listed here as unused.");
}

QString noUnusedLibraryMessage(bool german) {
    return pick(german, "Keine unbenutzte Bibliothek gefunden.", "No unused library found.");
}

QStringList orphansLocationFolders(const QStringList& directories) {
    QStringList folders;
    for (const QString& d : directories)
        folders << withoutControls(AnsiUpper(withTrailingBackslash(d)));
    return folders;
}

// For c:\a and d:\b the line is " C:\A\; D:\B\"; without folders it is a single blank.
QString orphansLocationLine(const QStringList& directories) {
    return ' ' + orphansLocationFolders(directories).join(QStringLiteral("; "));
}

// The checks go from the general to the particular, so that the error names the first real
// obstacle: host folder missing, no drive leading to it, drive not ready, DOS directory missing.
FolderArgument folderArgument(const QString& argument) {
    FolderArgument out;
    QString dir = argument;
    auto missing = [&](const QString& shown) {
        return pick("das Verzeichnis '", "the directory '") + withoutControls(shown) +
               pick("' existiert nicht", "' does not exist");
    };
    if (!isDosPath(dir)) {
        const QString host = absoluteHostPath(dir);
        if (!statPath(host).isDirectory) {
            out.error = missing(dir);
            return out;
        }
        dir = dosPathOf(host);
        // Returning here also keeps dir[0] below from reading an empty text.
        if (dir.isEmpty()) {
            out.error = pick("das Verzeichnis '", "the directory '") + withoutControls(host) +
                        pick("' liegt auf keinem Laufwerk", "' cannot be reached through a drive");
            return out;
        }
    }
    if (driveNotReady(dir[0].toUpper())) {
        out.error =
            pick("Laufwerk ", "drive ") + dir.left(2).toUpper() + pick(" ist nicht bereit", " is not ready");
        return out;
    }
    if (!directoryExists(dir)) {
        out.error = missing(dir);
        return out;
    }
    out.dosPath = dir;
    return out;
}

FolderArguments folderArguments(const QStringList& arguments) {
    FolderArguments out;
    for (const QString& argument : arguments) {
        const FolderArgument f = folderArgument(argument);
        // Folders already accepted are dropped, so an error never comes with a partial list.
        if (!f.error.isEmpty()) return {QStringList(), f.error};
        // The first spelling stays: C:\Dlls followed by c:\DLLS leaves C:\Dlls.
        if (!out.dosPaths.contains(f.dosPath, Qt::CaseInsensitive)) out.dosPaths << f.dosPath;
    }
    return out;
}

std::optional<QStringList> orphanWindowFolders(const QStringList& arguments) {
    bool asked = false;
    // Index 0 is passed over as the program's own name. This loop only decides whether the search
    // was asked for; folders may stand before the option, so the second loop starts again from the
    // front.
    for (qsizetype i = 1; i < arguments.size() && !asked; ++i) {
        if (arguments[i] == QLatin1String("--")) break;
        asked = arguments[i] == QLatin1String("--orphans");
    }
    if (!asked) return std::nullopt;
    QStringList folders;
    bool optionsEnded = false;
    // The words "/a --orphans --prefix /p /no3d -- -b" give the folders /a and -b.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (optionsEnded) {
            folders << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--prefix")) {
            // As the last word, --prefix just ends the loop.
            ++i; // its folder
        } else if (!a.startsWith('-') && a.compare(QLatin1String("/NO3D"), Qt::CaseInsensitive) != 0) {
            folders << a;
        }
    }
    // An empty list means the option was given without folders, which differs from nullopt.
    return folders;
}
