// Fuzz target for the pictures: the input as a placeable metafile, drawn into an
// offscreen image at two sizes; as a bitmap file; and as a packed bitmap of a metafile
// record. Every decoded pixel is touched and checked against the picture's size.
#include "viewers/BitmapFile.h"
#include "viewers/Metafile.h"
#include "viewers/paint/MetafileRenderer.h"

#include <QGuiApplication>

namespace {

unsigned touch(const DibResult& r) {
    if (!r.picture) return 0;
    const DibPicture& p = *r.picture;
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != size_t(p.width) * size_t(p.height) ||
        uint64_t(p.width) * uint64_t(p.height) > maxDibPixels)
        __builtin_trap();
    unsigned sum = 0;
    for (uint32_t v : p.pixels)
        sum += v;
    return sum;
}

void ensureApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_metafile";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

// Qt asks fontconfig once for every new face name a font record holds, and fontconfig
// keeps its answers for the life of the process; those are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    volatile unsigned sink = 0;
    const ByteReader raw(data, size);
    const MetafileResult m = decodeMetafile(raw);
    if (m.metafile) {
        for (const MetaRecord& r : m.metafile->records)
            if (uint64_t(r.offset) + r.length > m.metafile->bytes.size()) __builtin_trap();
        const QImage small = drawMetafile(*m.metafile, QSize(64, 48));
        const QImage odd = drawMetafile(*m.metafile, QSize(3, 97));
        sink = sink + small.pixel(0, 0) + odd.pixel(2, 96);
    }
    sink = sink + touch(decodeBitmapFile(raw).dib);
    sink = sink + touch(decodeDib(raw, std::nullopt, size > 0 && data[0] & 1, 1u << 20));
    (void)sink;
    return 0;
}
