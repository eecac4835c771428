// Fuzz target for the font resource file (.FOT): both fields read from files of any
// length and content, the font check over them in both languages, and every pair of
// fields that can be written again reads back unchanged.
#include "common/Language.h"
#include "fuzz/FuzzSupport.h"
#include "inspect/FontResource.h"
#include "platform/Drives.h"

#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A prefix of its own, so that the check's system directory and WIN.INI are empty ones.
    static QTemporaryDir prefix;
    static const bool prefixSet = [] {
        setPrefixOverride(prefix.path());
        return true;
    }();
    (void)prefixSet;

    const QString path = writeFuzzInput(data, size);
    const std::optional<FontResourceFields> fields = readFontResource(path);
    if (!fields) return 0;
    if (uint64_t(fields->trueTypePath.size()) > fotFieldBytes || uint64_t(fields->faceName.size()) > fotFieldBytes)
        std::abort();
    if (fotTargetPath(path) != fields->trueTypePath) std::abort();
    for (const bool german : {false, true}) {
        setGermanLanguage(german);
        const FontCheck check = checkFontResource(path, fields->faceName);
        if (check.text.isEmpty()) std::abort();
    }

    // Fields that fit are written and read back unchanged (host paths excepted: they are
    // stored through their drive).
    if (fields->trueTypePath.startsWith('/')) return 0;
    const std::optional<QByteArray> again = fontResourceBytes(fields->trueTypePath, fields->faceName);
    if (!again) return 0;
    if (uint64_t(again->size()) != fotFileSize) std::abort();
    const QString copy = writeFuzzInput(reinterpret_cast<const uint8_t*>(again->constData()), size_t(again->size()));
    const std::optional<FontResourceFields> back = readFontResource(copy);
    if (!back || back->trueTypePath != fields->trueTypePath || back->faceName != fields->faceName) std::abort();
    return 0;
}
