// Where a program or library file comes from: Wine marks its own modules with a text right
// after the DOS header (offset 0x40), "Wine builtin DLL" for the modules it brings and
// "Wine placeholder DLL" for the stand-ins a prefix holds in place of a module that Wine
// provides itself; every other file with a DOS header is taken as a native one, put there
// by an installer or by hand. A library's DLL override in the prefix is shown beside it.
#pragma once

#include "platform/ByteReader.h"
#include "platform/DllOverrides.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

enum class ModuleOrigin : uint8_t {
    None,            // no DOS header ("MZ"): no program file
    Native,          // a DOS header without Wine's mark
    WineBuiltin,     // "Wine builtin DLL"
    WinePlaceholder, // "Wine placeholder DLL"
};

struct ModuleOriginFacts {
    ModuleOrigin origin = ModuleOrigin::None;
    // A library module: an NE header with the library flag (0x8000 in ne_flags) or a PE
    // header with IMAGE_FILE_DLL (0x2000 in its Characteristics), at the new-header offset
    // the loaders take (findNewHeader). Drivers and other files that carry the flag count.
    bool library = false;
};

// The mark counts as the text at 0x40 followed by a NUL, as Wine writes it (the bytes
// after it are the rest of the DOS stub); the same text without its NUL is a native
// file's stub text. Reads only the file's first bytes and the new header's flags, which
// the reader's head holds for any file whose header lies in its first 4 KiB.
ModuleOriginFacts readModuleOrigin(const ByteReader& file);
// The same for a DOS or host path (through openFileReader and its reuse scope); None for
// a file that cannot be opened.
ModuleOriginFacts moduleOriginOf(const QString& path);

// The override of a library's file name (DllOverrides::overrideFor); nullopt for a file
// that is no library.
std::optional<QString> libraryOverride(const ModuleOriginFacts& facts, QStringView fileName,
                                       const DllOverrides& overrides);

// "wine-builtin", "wine-placeholder", "native"; empty for None.
QString originWord(ModuleOrigin origin);
// "Wine-eigen" / "Wine builtin", "Wine-Platzhalter" / "Wine placeholder", "nativ" /
// "native"; empty for None.
QString originText(ModuleOrigin origin, bool german);
// The tooltip of the details window's description: "Herkunft: ..." / "Origin: ...", then
// on a line of its own "DLL-Override: " + the override ("deaktiviert" / "disabled" for an
// empty one) when there is one. Empty for None. Control characters of the override show
// as "?".
QString originToolTip(ModuleOrigin origin, const std::optional<QString>& dllOverride, bool german);
// Adds "origin" (unless None) and, for a library with an override entry, "override"
// (control characters as "?") to a JSON object of the command line.
void addOriginJson(QJsonObject& object, const ModuleOriginFacts& facts,
                   const std::optional<QString>& dllOverride);
