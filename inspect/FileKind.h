// File kind detection for files that are no executables: Program Manager groups, wave
// sounds, bitmaps, placeable metafiles, TrueType fonts and "#!" signature files.
#pragma once

#include <QString>

#include <cstdint>

// Replaces description when the kind is recognised, leaves it otherwise (also when the
// file cannot be opened). Numbers that cannot be computed are written "?": a wave with 0
// average bytes per second has the duration "?", and a metafile with 0 units per inch
// has "?" for each of its inch and centimetre sizes. Fields a short file lacks read as 0.
// A bitmap's information header is read by its size (the 12-byte core header has 16-bit
// width and height), a wave's "fmt " and "data" chunks are found by walking its chunks,
// and the text fields of "#!" files end at their first NUL.
// The first form uses the language of the moment (interface thread only), the second the
// language given.
void describeFileKind(const QString& path, QString& description);
void describeFileKind(const QString& path, QString& description, bool german);
// The font's name string with that name id on platform 1 or 3, "" when none.
QString trueTypeName(const QString& path, int nameId);
// The text before its first NUL; a text without NUL unchanged.
QString stripAtNul(const QString& text);
// The value, or value + 65536 when it is negative.
uint32_t unsignedWord(int16_t value);
