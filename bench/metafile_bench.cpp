// Times reading and drawing a placeable metafile of 100,000 records (shapes, lines,
// polygons, text, object changes and small bitmaps) into an 800 x 600 image, and
// reports the peak memory. Then, for pictures that once froze the window (2 MB of lines
// with pens wider than the picture, 6.4 MB of polygons, 6.4 MB of polygons of 16,000
// points), it compares the drawing on the interface thread without bounds (how the
// picture view drew them before, on every resize) with the bounded drawing, and measures
// the longest pause of the interface thread while the picture view opens at 800 x 600
// and is resized 20 times, against the goal of 100 ms: a timer beats every 5 ms on the
// interface thread and the longest gap between two beats is the pause.
//   build/bench/metafile_bench [RECORDS]
#include "common/window/WindowServices.h"
#include "tests/fixtures/MediaBuilder.h"
#include "viewers/paint/MetafileRenderer.h"
#include "viewers/window/PictureView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::shared_ptr<const Metafile> decoded(const fixture::Bytes& file) {
    MetafileResult read = decodeMetafile(ByteReader(file.data.data(), file.size()));
    if (!read.metafile) return nullptr;
    return std::make_shared<const Metafile>(std::move(*read.metafile));
}

const char* endName(DrawingEnd end) {
    switch (end) {
    case DrawingEnd::Whole:
        return "whole";
    case DrawingEnd::WorkSpent:
        return "work spent";
    default:
        return "stopped";
    }
}

// Milliseconds of one drawing into 800 x 600 on this thread.
double drawingMs(const Metafile& m, bool bounded, DrawingEnd& end) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawingControl control;
    control.bounded = bounded;
    QElapsedTimer timer;
    timer.start();
    end = playMetafile(painter, m, QRectF(0, 0, 800, 600), control);
    return timer.nsecsElapsed() / 1e6;
}

// The longest gap between two beats of the interface thread while the picture view opens
// at 800 x 600, is resized 20 times (a step every 20 ms, as a user drags its edge) and
// shows its last drawing; also the time from the last resize to that drawing.
struct ViewRun {
    double longestPauseMs = 0;
    double lastDrawingMs = 0;
    bool drawn = false;
};
ViewRun viewRun(std::shared_ptr<const Metafile> m) {
    ViewRun run;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = clock.nsecsElapsed();
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.longestPauseMs = std::max(run.longestPauseMs, (now - lastBeat) / 1e6);
        lastBeat = now;
    });
    heartbeat.start();
    const auto beatFor = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    {
        PictureView view(nullptr, QStringLiteral("PICTURE.WMF"), m);
        view.resize(800, 600);
        view.show();
        beatFor(20);
        for (int i = 1; i <= 20; ++i) {
            view.resize(800 - 10 * i, 600 - 5 * i);
            beatFor(20);
        }
        QElapsedTimer last;
        last.start();
        run.drawn = view.waitUntilDrawn(60000);
        run.lastDrawingMs = last.nsecsElapsed() / 1e6;
        beatFor(20);
    }
    heartbeat.stop();
    return run;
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
    QApplication app(argc, argv);
    setScreenMeasures({15.0, 15.0});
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
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    timer.restart();
    const DrawingEnd end = playMetafile(painter, *read.metafile, QRectF(0, 0, 800, 600));
    const double drawMs = timer.nsecsElapsed() / 1e6;
    painter.end();
    std::printf("read: %.1f ms, drawn into 800 x 600: %.1f ms (%.2f µs a record, %s)\n", readMs, drawMs,
                drawMs * 1000 / records, endName(end));
    std::printf("peak memory %ld KiB (%+ld KiB for the file, the records and the image)\n", peakKiB(),
                peakKiB() - start);
    if (image.isNull()) return 1;

    const struct {
        const char* name;
        fixture::Bytes file;
    } pictures[] = {{"lines, pens wider than the picture", fixture::wideLineMetafile(2'000'000, 32000)},
                    {"polygons of 32 points", fixture::polygonMetafile(6'400'000, 32)},
                    {"polygons of 16,000 points", fixture::polygonMetafile(6'400'000, 16000)}};
    std::printf(
        "\nAt 800 x 600, in ms: the drawing before (without bounds, on the interface thread, which paused\n"
        "for all of it on each resize) and now (bounded); in the picture view now, the time from the\n"
        "last of 20 resizes to its drawing, and the longest pause of the interface thread.\n");
    std::printf("%-36s %7s %8s %20s %14s %14s %6s\n", "picture", "file", "before", "now", "last drawing",
                "longest pause", "goal");
    bool met = true;
    for (const auto& p : pictures) {
        const auto m = decoded(p.file);
        if (!m) {
            std::fprintf(stderr, "%s: the metafile was not read\n", p.name);
            return 1;
        }
        DrawingEnd before = DrawingEnd::Whole, now = DrawingEnd::Whole;
        const double beforeMs = drawingMs(*m, false, before);
        const double nowMs = drawingMs(*m, true, now);
        const ViewRun view = viewRun(m);
        met = met && view.drawn && view.longestPauseMs <= 100;
        char nowText[64];
        std::snprintf(nowText, sizeof nowText, "%.0f (%s)", nowMs, endName(now));
        std::printf("%-36s %4.1f MB %8.0f %20s %14.0f %14.0f %6d\n", p.name, p.file.size() / 1e6, beforeMs,
                    nowText, view.lastDrawingMs, view.longestPauseMs, 100);
    }
    return met ? 0 : 2;
}
