// Fuzz target for the executable header probe and the version column: any bytes, probed
// in both languages, must give texts and never crash or read outside the file.
#include "common/Language.h"
#include "fuzz/FuzzSupport.h"
#include "inspect/ExeProbe.h"
#include "inspect/VersionText.h"
#include "platform/Modules.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loaded test looks at an empty process table: walking the machine's /proc for
    // every input would leave no time for the inputs themselves.
    static const bool quietProc = [] {
        const QString root = fuzzInputPath() + ".proc";
        QDir().mkpath(root);
        setProcRoot(root);
        return true;
    }();
    (void)quietProc;
    const QString path = writeFuzzInput(data, size);
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        (void)probeExecutable(path);
        fileVersionText(path);
    }
    return 0;
}
