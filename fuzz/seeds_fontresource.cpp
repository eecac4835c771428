// Seeds for the font resource target: a file as the preview writes it, one whose fields
// fill their bytes without NUL, one cut inside the path, and one with control characters.
#include "fuzz/Seeds.h"

#include <string>

SeedList fontresourceSeeds() {
    auto fot = [](const std::string& path, const std::string& face) {
        fixture::Bytes b;
        b.zeros(1024).fixed(path, 246).fixed(face, 256);
        return b;
    };
    fixture::Bytes full;
    full.zeros(1024).text(std::string(246, 'p')).text(std::string(255, 'f'));
    return {
        {"arial.fot", fot("C:\\WINDOWS\\SYSTEM\\ARIAL.TTF", "Arial")},
        {"relative.fot", fot("ARIAL.TTF", "Arial")},
        {"full.fot", full},
        {"cut.fot", fot("C:\\WINDOWS\\SYSTEM\\ARIAL.TTF", "Arial").truncated(1030)},
        {"control.fot", fot("C:\\A\r\n\x1b.TTF", "F\tG")},
    };
}
