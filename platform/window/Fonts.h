// Font resources on Qt's application fonts. A font resource file (.FOT, see
// inspect/FontResource.h) names a TrueType file; adding the resource reads that file
// through the bounded reader and hands its bytes to Qt, so that the font's faces can be
// used by this program's controls until the resource is removed. Nothing is installed
// for other programs and nothing outlives the run: the [fonts] section of WIN.INI is
// only read. Fonts over 64 MiB and files that are no TrueType fonts are refused before
// any of their bytes are taken into memory.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

constexpr uint64_t fontFileLimit = 64u << 20;

// Writes a new font resource file for fontFile (a DOS or host path of a TrueType font)
// with the font's family name as face name. The file is created anew (an existing entry,
// a symbolic link too, makes it fail) so that nothing else is written through its name.
// hidden and currentPath are taken as Windows takes them and change nothing here.
// False when fontFile is no TrueType font or the file cannot be written.
bool CreateScalableFontResource(unsigned hidden, const QString& fontResourceFile, const QString& fontFile,
                                const QString& currentPath);
// Registers the TrueType file that the resource names with Qt; the number of font
// families Qt took from it, 0 when it refused the font. A resource added twice stays
// added once.
int AddFontResource(const QString& fontResourceFile);
// Takes the resource's fonts away from Qt again; false when it was not added.
bool RemoveFontResource(const QString& fontResourceFile);
// The names of the font families the controls can use at the moment, in Qt's order,
// each once (whichever foundries make it).
QStringList installedFontFamilies();
// True when a control set to that family would show it (Qt knows the family).
bool fontFamilyUsable(const QString& family);
