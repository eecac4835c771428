// quillmar --orphans: the search for unused libraries, then one listing of exactly them.
#include "OrphansCommand.h"

#include "common/JsonLines.h"
#include "common/Language.h"
#include "listing/ExportText.h"
#include "listing/Orphans.h"
#include "platform/ShownText.h"

#include <QHash>

// Turns the folder words into DOS paths, hands them to findOrphans and, when that finds something,
// runs a ListingEngine over exactly the host files of the search. The result starts with code 2,
// its default, so an early return for a failure only has to fill err. The code changes to 1 in
// noneFound and to 0 just before the last return.
OrphansCommandResult orphansCommand(const QStringList& folders, bool json,
                                    const std::function<QJsonObject(const FileFacts&)>& factsObject) {
    OrphansCommandResult r;
    const FolderArguments arguments = folderArguments(folders);
    if (!arguments.error.isEmpty()) {
        r.err = "quillmar: " + arguments.error + "\n";
        return r;
    }
    const QStringList& directories = arguments.dosPaths;
    const OrphanSearch search = findOrphans(directories);
    // A folder read only in part hides the references its other files make: nothing is
    // called unused then.
    if (!search.unreadable.isEmpty()) {
        r.err = pick("quillmar: das Verzeichnis '", "quillmar: the directory '") +
                withoutControls(search.unreadable.first()) +
                pick("' kann nicht gelesen werden\n", "' cannot be read\n");
        return r;
    }
    r.err = orphansNote() + "\n";
    // Puts its message in front of the note already in err, so it may run only after err has been
    // set. It serves both an empty search and a listing left empty.
    auto noneFound = [&r] {
        r.err = noUnusedLibraryMessage(germanLanguage()) + "\n" + r.err;
        r.code = 1;
        return r;
    };
    if (search.orphans.empty()) return noneFound();
    ListingRequest rq;
    rq.filesMode = true;
    rq.directories = directories;
    rq.files = search.hostFiles();
    ListingEngine engine;
    const ListingResult listing = engine.run(rq);
    // Gone between the search and the listing.
    if (listing.entryCount() == 0) return noneFound();
    if (json) {
        // The listing's facts are joined to the search by the raw bytes of the host file name. The
        // values point into search.orphans, which has to stay unchanged while the hash is in use.
        QHash<QByteArray, const OrphanFile*> byBytes;
        for (const OrphanFile& f : search.orphans)
            byBytes.insert(f.hostBytes, &f);
        for (const FileFacts& facts : listing.facts) {
            QJsonObject o = factsObject(facts);
            const OrphanFile* f = byBytes.value(facts.hostFileBytes());
            o["directory"] = withoutControls(f ? f->directory : QString());
            o["libraryName"] = textWithoutControls(f ? f->moduleName : QString());
            r.out += jsonLine(o);
        }
    } else {
        r.out = clipboardText(windowTitleText(), listing.locationLine, listing.lines);
        r.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    r.code = 0;
    return r;
}
