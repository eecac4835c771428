// Fuzz target for the version services: the input as a file goes through the size query,
// the block read and a walk of every value the version viewer would show; the input as a
// resource goes through the block conversion in both layouts and the same walk.
#include "fuzz/FuzzSupport.h"
#include "platform/Version.h"
#include "platform/VersionResource.h"

#include <QString>

#include <cstring>
#include <vector>

namespace {

const char* const kStringKeys[] = {"Comments",     "CompanyName",    "FileDescription", "FileVersion",
                                   "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                                   "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild"};

// Touches every byte a query hands out, so that a value reaching past the block shows up
// under the address sanitiser.
unsigned touch(const void* value, uint32_t len) {
    unsigned sum = 0;
    const auto* p = static_cast<const uint8_t*>(value);
    for (uint32_t i = 0; i < len; ++i)
        sum += p[i];
    return sum;
}

// The walk of the version viewer: the fixed part, every declared translation and its
// strings, then the tables the forced search would find under a few undeclared codes.
unsigned walk(const uint8_t* block, uint32_t size) {
    unsigned sum = 0;
    const void* value = nullptr;
    uint32_t len = 0;
    if (VerQueryValue(block, size, "\\", &value, &len)) sum += touch(value, len);
    std::vector<QString> codes = {"040904E4", "040704E4", "00000000"};
    if (VerQueryValue(block, size, "\\VarFileInfo\\Translation", &value, &len)) {
        sum += touch(value, len);
        const auto* p = static_cast<const uint8_t*>(value);
        for (uint32_t i = 0; i + 4 <= len && codes.size() < 64; i += 4) {
            const unsigned lang = p[i] | p[i + 1] << 8, cp = p[i + 2] | p[i + 3] << 8;
            codes.push_back(
                QString("%1%2").arg(lang, 4, 16, QChar('0')).arg(cp, 4, 16, QChar('0')).toUpper());
            QString name;
            VerLanguageName(uint16_t(lang), name, 49);
        }
    }
    for (const QString& code : codes)
        for (const char* key : kStringKeys)
            if (VerQueryValue(block, size, "\\StringFileInfo\\" + code + "\\" + key, &value, &len))
                sum += touch(value, len);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volatile unsigned sink = 0;
    const QString path = writeFuzzInput(data, size);
    for (bool german : {false, true}) {
        setVersionInterfaceGerman(german);
        clearVersionCache();
        uint32_t handle = 0;
        const uint32_t blockSize = GetFileVersionInfoSize(path, &handle);
        if (blockSize == 0) continue;
        // The full block, and one cut short the way a capped caller reads it.
        std::vector<uint8_t> block(blockSize, ' ');
        if (GetFileVersionInfo(path, handle, blockSize, block.data()))
            sink = sink + walk(block.data(), blockSize);
        const uint32_t cut = blockSize / 2;
        std::vector<uint8_t> half(cut, ' ');
        if (cut > 0 && GetFileVersionInfo(path, handle, cut, half.data()))
            sink = sink + walk(half.data(), cut);
    }
    setVersionInterfaceGerman(false);

    const ByteReader raw(data, size);
    for (bool wide : {false, true}) {
        const std::vector<uint8_t> block = sixteenBitVersionBlock(raw, wide);
        sink = sink + walk(block.data(), uint32_t(block.size()));
    }
    // The raw input as a block handed to the queries, as a caller's buffer would be.
    sink = sink + walk(data, uint32_t(std::min<size_t>(size, UINT32_MAX)));
    (void)sink;
    return 0;
}
