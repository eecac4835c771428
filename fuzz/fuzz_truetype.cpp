// Fuzz target for the TrueType name reader: table directories and name tables whose
// counts and offsets point anywhere, for every name id the program asks for.
#include "fuzz/FuzzSupport.h"
#include "inspect/FileKind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzInput(data, size);
    for (int nameId = 0; nameId <= 7; ++nameId)
        trueTypeName(path, nameId);
    QString description;
    describeFileKind(path, description);
    return 0;
}
