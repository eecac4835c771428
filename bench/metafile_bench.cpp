// Times reading and drawing a placeable metafile of 100,000 records (shapes, lines,
// polygons, text, object changes and small bitmaps) into an 800 x 600 image, and
// reports the peak memory. build/bench/metafile_bench [RECORDS]
#include "tests/fixtures/MediaBuilder.h"
#include "viewers/paint/MetafileRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

fixture::Bytes bigMetafile(int records) {
    using fixture::metaRecord;
    using fixture::words;
    fixture::Bytes face;
    face.fixed("DejaVu Sans", 32);
    fixture::BitmapSpec s;
    s.width = 4, s.height = 4, s.bitCount = 24;
    s.bits = fixture::packRows({{0xFF0000, 0xFF, 0xFF00, 0}, {0, 0, 0, 0}, {0xFFFFFF, 0, 0, 0}, {0, 0, 0, 0xFF}}, 24);
    const fixture::Bytes dib = fixture::packedDib(s);
    std::vector<fixture::Bytes> list{
        metaRecord(META_SETMAPMODE, words({8 /* MM_ANISOTROPIC */})), metaRecord(META_SETWINDOWEXT, words({10000, 10000})),
        metaRecord(META_CREATEFONTINDIRECT, words({-200, 0, 0, 0, 400}).zeros(8).append(face)),
        metaRecord(META_SELECTOBJECT, words({0}))};
    list.reserve(size_t(records));
    for (int i = 0; int(list.size()) < records; ++i) {
        const int x = (i * 37) % 9000, y = (i * 91) % 9000;
        switch (i % 8) {
        case 0:
            list.push_back(metaRecord(META_CREATEBRUSHINDIRECT,
                                      fixture::Bytes().u16le(0).u32le(uint32_t(i * 2654435761u) & 0xFFFFFF).u16le(0)));
            list.push_back(metaRecord(META_SELECTOBJECT, words({1})));
            list.push_back(metaRecord(META_DELETEOBJECT, words({1})));
            break;
        case 1: list.push_back(metaRecord(META_RECTANGLE, words({y + 500, x + 700, y, x}))); break;
        case 2: list.push_back(metaRecord(META_ELLIPSE, words({y + 300, x + 300, y, x}))); break;
        case 3: list.push_back(metaRecord(META_POLYGON, words({4, x, y, x + 400, y, x + 500, y + 400, x, y + 300}))); break;
        case 4:
            list.push_back(metaRecord(META_MOVETO, words({y, x})));
            list.push_back(metaRecord(META_LINETO, words({y + 800, x + 100})));
            break;
        case 5:
            list.push_back(metaRecord(META_TEXTOUT, fixture::Bytes().u16le(6).text("Record").append(words({y, x}))));
            break;
        case 6: list.push_back(metaRecord(META_PIE, words({y, x, y + 100, x + 400, y + 400, x + 400, y, x}))); break;
        default:
            list.push_back(metaRecord(META_STRETCHDIB,
                                      fixture::Bytes().u32le(0x00CC0020).append(words({0, 4, 4, 0, 0, 200, 200, y, x})).append(dib)));
        }
    }
    list.resize(size_t(records));
    return fixture::placeableMetafileWith(0, 0, 10000, 10000, 1000, list, 4);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const long start = peakKiB();
    const fixture::Bytes file = bigMetafile(records);
    std::printf("metafile of %d records: %.1f MiB\n", records, file.size() / 1048576.0);

    QElapsedTimer timer;
    timer.start();
    const MetafileResult read = decodeMetafile(ByteReader(file.data.data(), file.size()));
    const double readMs = timer.nsecsElapsed() / 1e6;
    if (!read.metafile || read.metafile->records.size() != size_t(records)) {
        std::fprintf(stderr, "the metafile was not read whole\n");
        return 1;
    }
    timer.restart();
    const QImage image = drawMetafile(*read.metafile, QSize(800, 600));
    const double drawMs = timer.nsecsElapsed() / 1e6;
    std::printf("read: %.1f ms, drawn into 800 x 600: %.1f ms (%.2f µs a record)\n", readMs, drawMs,
                drawMs * 1000 / records);
    std::printf("peak memory %ld KiB (%+ld KiB for the file, the records and the image)\n", peakKiB(),
                peakKiB() - start);
    return image.isNull() ? 1 : 0;
}
