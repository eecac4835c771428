// The version column: four dotted numbers from the fixed part of the version block, or
// the "no version" placeholder in the language of the moment.
#pragma once

#include <QString>

QString fileVersionText(const QString& path);
