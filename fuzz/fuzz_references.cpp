// Fuzz target for the module references: the reader on the bytes and through its path,
// which must agree, and the caps on every table and name.
#include "fuzz/FuzzSupport.h"
#include "platform/ModuleReferences.h"

#include <cstdlib>

namespace {

void check(const ModuleReferences& r) {
    for (const QStringList* list : {&r.neModules, &r.imports, &r.delayImports, &r.forwarders}) {
        if (list->size() > qsizetype(kMaxModuleReferences)) std::abort();
        for (const QString& name : *list) {
            if (name.isEmpty() || name.size() > qsizetype(kMaxModuleNameBytes)) std::abort();
            (void)moduleKey(name);
        }
    }
    if (r.kind == ModuleReferences::Kind::None && !r.all().isEmpty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ModuleReferences inMemory = readModuleReferences(ByteReader(data, size));
    check(inMemory);
    const QString path = writeFuzzInput(data, size);
    const ModuleReferences fromFile = readModuleReferences(ByteReader::openFile(path));
    if (fromFile.all() != inMemory.all() || fromFile.library != inMemory.library ||
        fromFile.moduleName != inMemory.moduleName || fromFile.kind != inMemory.kind)
        std::abort();
    return 0;
}
