// File kind detection for files that are no executables: Program Manager groups, wave
// sounds, bitmaps, placeable metafiles, TrueType fonts and "#!" signature files.
#pragma once

#include <QString>

#include <cstdint>

// Replaces description when the kind is recognised, leaves it otherwise.
void describeFileKind(const QString& path, QString& description);
// The font's name string with that name id on platform 1 or 3, "" when none.
QString trueTypeName(const QString& path, int nameId);
QString stripAtNul(const QString& text);
uint32_t unsignedWord(int16_t value);
