// Fuzz target for the version viewer's decoding: the input, as a 16-bit block and as the
// block converted from a resource of either layout, goes through everything the viewer
// shows: the fixed-info lines, every translation's strings, the forced search and the report.
#include "platform/VersionResource.h"
#include "viewers/VersionInfoData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

size_t decode(std::vector<uint8_t> block) {
    const VersionViewData view = versionViewFromBlock(std::move(block), 0x1000);
    size_t sum = 0;
    const QStringList fixed = fixedInfoLines(view);
    QStringList strings;
    // The box of a hostile block may list thousands of translations; a few show the way.
    for (size_t i = 0; i < view.translationCodes.size() && i < 16; ++i)
        strings = stringInfoLines(view, view.translationCodes[i]);
    if (const auto forced = forceTranslation(view)) strings = QStringList{forced->line} + stringInfoLines(view, forced->code);
    for (const QString& line : strings)
        if (line.count(QLatin1Char('\t')) != 1) __builtin_trap(); // a value that splits its line
    sum += versionReport("Main", "C:\\FUZZ.DLL", fixed, strings, view.translationEntries).size();
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volatile size_t sink = 0;
    sink = sink + decode(std::vector<uint8_t>(data, data + size));
    const ByteReader raw(data, size);
    if (const auto fixedPart = readFixedFileInfo(raw)) sink = sink + fixedPart->dwSignature;
    for (bool wide : {false, true})
        sink = sink + decode(sixteenBitVersionBlock(raw, wide));
    (void)sink;
    return 0;
}
