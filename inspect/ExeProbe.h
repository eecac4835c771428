// The executable header probe: header signature, module name, description and loaded
// marker of one file, with the version description suffix appended.
#pragma once

#include "inspect/ModuleOrigin.h"

#include <QString>

// What the probe found in one file: the fields its headers hold, then the texts made
// from them in the language asked for.
struct ExeProbe {
    QString kind;       // the header signature ("MZ", "NE", "PE", "LX", ...), two blanks if unread
    QString moduleName; // an NE module's resident name, else a placeholder ("--", "<?>", ...)
    QString description;
    QString marker; // "×" (loaded), "o" (an NE module not loaded) or two blanks
    ModuleOriginFacts origin; // Wine's mark and the library flag, from the same read
};

// Never fails and never blocks: a file that cannot be opened (unreadable, a FIFO, gone) is
// listed as a file of no known kind with kind and marker two blanks and no version suffix.
// The texts are in the language of the moment (interface thread only); the form with
// german takes the language as an argument and may run on any thread.
ExeProbe probeExecutable(const QString& path);
ExeProbe probeExecutable(const QString& path, bool german);
// The same probe, but a 16-bit Windows module's marker is left empty instead of looking
// the module up among the loaded ones: the caller asks loadedMarker(moduleName) when it
// needs it. A listing's workers probe this way, so that none of them waits while the list
// of loaded modules is read.
ExeProbe probeExecutableUnmarked(const QString& path, bool german);
// "×" when a module of that name is loaded, else "o": the marker of a 16-bit module.
QString loadedMarker(const QString& moduleName);
// "" or " [(VerInfo) --> " + FileDescription + "]"; the block is read up to 50000 bytes.
QString versionDescriptionSuffix(const QString& path);
// Cuts the text before its first NUL.
void stripAtNulInPlace(QString& text);
