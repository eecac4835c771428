// Reads the fixed part of a version block through the bounded reader, in its order.
#include "platform/FixedFileInfo.h"

std::optional<FixedFileInfo> readFixedFileInfo(const ByteReader& fixed) {
    if (!fixed.contains(0, kFixedFileInfoSize)) return std::nullopt;
    ByteReader r = fixed;
    r.at(0);
    FixedFileInfo f;
    // The part is whole, so each read below succeeds; they stand in its order.
    for (uint32_t* field : {&f.dwSignature, &f.dwStrucVersion, &f.dwFileVersionMS, &f.dwFileVersionLS,
                            &f.dwProductVersionMS, &f.dwProductVersionLS, &f.dwFileFlagsMask, &f.dwFileFlags,
                            &f.dwFileOS, &f.dwFileType, &f.dwFileSubtype, &f.dwFileDateMS, &f.dwFileDateLS})
        r.readU32Le(*field);
    return f;
}
