// The text view of an HTML page of 1 MiB (or SIZE bytes) on the offscreen platform: the
// conversion alone, then the view opened from the file as "View HTML..." opens it, the
// median of a few rounds, and the peak memory.
//   textview_bench [SIZE]
#include "inspect/HtmlText.h"
#include "tests/fixtures/TextBuilder.h"
#include "viewers/window/TextView.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const size_t size = argc > 1 ? size_t(std::strtoull(argv[1], nullptr, 10)) : size_t(1) << 20;

    QTemporaryDir temp;
    const QString path = temp.filePath("page.htm");
    if (!fixture::writeFile(path.toStdString(), fixture::largeHtmlPage(size))) return 1;
    const double afterWriting = peakMiB();

    constexpr int rounds = 5;
    std::vector<double> convert, open;
    qsizetype characters = 0;
    QString lastSearch;
    for (int i = 0; i < rounds; ++i) {
        const auto a = Clock::now();
        const PageText page = htmlToText(path);
        const auto b = Clock::now();
        convert.push_back(milliseconds(a, b));
        characters = page.text.size();

        // What "View HTML..." does, without the modal loop: convert, fill the view, show
        // it and let it lay out and paint.
        const auto c = Clock::now();
        const PageText shown = htmlToText(path);
        TextView view(nullptr, path, shown.text, lastSearch);
        view.show();
        QCoreApplication::processEvents();
        view.textBox()->viewport()->repaint();
        const auto d = Clock::now();
        open.push_back(milliseconds(c, d));
        view.close();
    }
    std::printf("page:            %zu bytes, %lld characters of text\n", size, static_cast<long long>(characters));
    std::printf("htmlToText:      %.1f ms (median of %d)\n", median(convert), rounds);
    std::printf("text view shown: %.1f ms (median of %d; conversion, filling, layout, paint)\n", median(open),
                rounds);
    std::printf("peak memory:     %.1f MiB (%.1f MiB before the first conversion)\n", peakMiB(), afterWriting);
    return 0;
}
