// Opens the version information window on the offscreen platform, again and again, for a
// library with many translations and long strings, and compares it with the decoding
// alone; prints the time per opening and the peak memory.
//   version_bench [OPENINGS]
#include "platform/Version.h"
#include "tests/fixtures/ExeBuilder.h"
#include "viewers/VersionInfoData.h"
#include "viewers/window/VersionInfoWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// 24 translations, each with all twelve keys; a block of about 40 KB.
fixture::VersionInfo benchVersion() {
    static const char* const keys[] = {"Comments",        "CompanyName",      "FileDescription", "FileVersion",
                                       "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
                                       "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild"};
    fixture::VersionInfo v;
    for (uint16_t i = 0; i < 24; ++i) {
        const uint16_t language = uint16_t(0x0401 + i);
        char code[9];
        std::snprintf(code, sizeof code, "%04X04E4", language);
        fixture::StringTable table{code, {}};
        for (const char* key : keys)
            table.strings.push_back({key, std::string(key) + " of translation " + code + std::string(80, '.')});
        v.tables.push_back(table);
        v.translations.push_back({language, 1252});
    }
    return v;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    QTemporaryDir temp;
    fixture::NeSpec ne;
    ne.version = benchVersion();
    const QString path = temp.path() + "/BENCH.DLL";
    if (!fixture::writeFile(path.toStdString(), fixture::neFile(ne))) return 1;

    // The decoding alone: the block read anew each time, its lines and the first strings.
    auto t0 = std::chrono::steady_clock::now();
    size_t lines = 0;
    for (int i = 0; i < openings; ++i) {
        clearVersionCache();
        const VersionViewData view = loadVersionView(path);
        lines += size_t(fixedInfoLines(view).size());
        if (!view.translationCodes.empty()) lines += size_t(stringInfoLines(view, view.translationCodes[0]).size());
    }
    auto t1 = std::chrono::steady_clock::now();

    // The window: built, filled, shown and painted once, then closed.
    for (int i = 0; i < openings; ++i) {
        clearVersionCache();
        VersionInfoWindow window(nullptr, path, QStringLiteral("Bench"));
        window.show();
        QCoreApplication::processEvents();
        window.close();
    }
    auto t2 = std::chrono::steady_clock::now();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const uint32_t blockSize = loadVersionView(path).data.size();
    std::printf("version block: %u bytes, 24 translations, %zu lines decoded\n", blockSize, lines);
    std::printf("decoding alone:   %8.3f ms per opening\n", 1000 * seconds(t0, t1) / openings);
    std::printf("opening a window: %8.3f ms per opening (%d openings)\n", 1000 * seconds(t1, t2) / openings,
                openings);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
