// Fuzz target for the file kind describer: groups, waves, bitmaps, metafiles, fonts and
// "#!" files with any bytes after their signatures, in both languages.
#include "common/Language.h"
#include "fuzz/FuzzSupport.h"
#include "inspect/FileKind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzInput(data, size);
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        QString description = QStringLiteral("<no description>");
        describeFileKind(path, description);
    }
    return 0;
}
