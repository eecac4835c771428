// Fuzz target for the executable header probe and the version column: any bytes, probed
// in both languages, must give texts and never crash or read outside the file.
#include "common/Language.h"
#include "fuzz/FuzzSupport.h"
#include "inspect/ExeProbe.h"
#include "inspect/VersionText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzInput(data, size);
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        QString marker, moduleName, description, kind;
        probeExecutable(path, marker, moduleName, description, kind);
        fileVersionText(path);
    }
    return 0;
}
