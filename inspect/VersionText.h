// The version column: four dotted numbers from the fixed part of the version block, or
// the "no version" placeholder in the language of the moment.
#pragma once

#include <QString>

// Never fails: a missing file, no version block, a block that cannot be read, one
// shorter than its fixed fields and one whose fixed part is missing (no dwSignature
// 0xFEEF04BD at its place) all give the placeholder.
QString fileVersionText(const QString& path);
// The same with the placeholder in the language given, for callers off the interface
// thread (the copies search), which must not read the language of the moment.
QString fileVersionText(const QString& path, bool german);
