// Fuzz target for the reader of a prefix's user.reg: any bytes read as a file and as a
// text give the same DLL overrides, within the bound on their number, and every name read
// is found again by its own lookup.
#include "fuzz/FuzzSupport.h"
#include "platform/DllOverrides.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzInput(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DllOverrides fromFile = readDllOverrides(path);
    const DllOverrides fromText = parseDllOverrides(bytes);
    if (fromFile.entries() != fromText.entries()) std::abort();
    if (fromFile.entries().size() > DllOverrides::kMaxEntries) std::abort();
    for (auto it = fromText.entries().constBegin(); it != fromText.entries().constEnd(); ++it) {
        if (it.key().isEmpty()) std::abort();
        // A starred name may give way to its plain one; any other is its own first choice.
        if (!it.key().startsWith(QLatin1Char('*')) && fromText.overrideFor(it.key()) != it.value())
            std::abort();
    }
    // Module names the input itself may hold, in other letter cases.
    for (const char* name : {"comctl32.dll", "OLE32.DLL", "winex11.drv", "d3d9", "*"})
        (void)fromText.overrideFor(QString::fromLatin1(name));
    return 0;
}
