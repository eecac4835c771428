// Lists a generated directory of mixed Windows files (NE and PE programs with version
// resources, TrueType fonts, bitmaps, waves, texts) and compares the listing's time
// with an I/O floor over the same files: open, fstat, read 4 KiB, close per file.
//   listing_bench [FILES] [--keep DIR]
#include "listing/Listing.h"
#include "platform/Drives.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

fixture::VersionInfo versionOf(int i) {
    fixture::VersionInfo v;
    v.fileVersionMS = uint32_t((3u << 16) | (i % 20));
    v.fileVersionLS = uint32_t(i);
    v.tables.push_back({"040904E4",
                        {{"CompanyName", "Bench Works"},
                         {"FileDescription", "Generated module " + std::to_string(i)},
                         {"FileVersion", "3." + std::to_string(i % 20)}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

// One file of each kind in turn.
std::pair<std::string, fixture::Bytes> makeFile(int i) {
    const std::string n = std::to_string(i);
    switch (i % 7) {
    case 0: {
        fixture::NeSpec s;
        s.moduleName = "MOD" + n;
        s.description = "Bench library " + n;
        s.version = versionOf(i);
        return {"NE" + n + ".DLL", fixture::neFile(s)};
    }
    case 1: {
        fixture::PeSpec s;
        s.versions.push_back({0x0409, versionOf(i)});
        return {"PE" + n + ".DLL", fixture::peFile(s)};
    }
    case 2: {
        fixture::PeSpec s;
        s.pe32plus = true;
        s.versions.push_back({0x0407, versionOf(i)});
        s.versions.push_back({0x0409, versionOf(i + 1)});
        return {"PX" + n + ".EXE", fixture::peFile(s)};
    }
    case 3:
        return {"FONT" + n + ".TTF",
                fixture::trueTypeFile({{3, 1, 0x0409, 1, fixture::utf16be("Bench Sans")},
                                       {3, 1, 0x0409, 2, fixture::utf16be("Regular")},
                                       {3, 1, 0x0409, 4, fixture::utf16be("Bench Sans " + n)}})};
    case 4:
        return {"PIC" + n + ".BMP", fixture::bitmapFile(640, 480, 8)};
    case 5:
        return {"SND" + n + ".WAV", fixture::waveFile(1, 11025, 11025, 8, 16538)};
    default: {
        fixture::Bytes b;
        for (int k = 0; k < 40; ++k) b.text("Line " + std::to_string(k) + " of the readme number " + n + "\r\n");
        return {"READ" + n + ".TXT", b};
    }
    }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double ioFloor(const std::vector<std::string>& paths) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    for (const std::string& p : paths) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        ::fstat(fd, &st);
        if (::read(fd, buffer, sizeof buffer) < 0) std::perror("read");
        ::close(fd);
    }
    return seconds(start, std::chrono::steady_clock::now());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 10000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else count = std::max(1, std::atoi(argv[i]));
    }

    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    QDir(root).mkpath("drive_c/BENCH");
    QDir(root).mkpath("drive_c/WINDOWS/SYSTEM");
    QDir(root).mkpath("dosdevices");
    QFile::link("../drive_c", root + "/dosdevices/c:");
    setPrefixOverride(root);

    std::vector<std::string> paths;
    paths.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto [name, bytes] = makeFile(i);
        const std::string path = (root + "/drive_c/BENCH/").toStdString() + name;
        fixture::writeFile(path, bytes);
        paths.push_back(path);
    }

    ListingRequest rq;
    rq.directory = QStringLiteral("C:\\BENCH");
    rq.pattern = QStringLiteral("*.*");

    // Warm the cache, then take the best of three for each side.
    ioFloor(paths);
    ListingEngine engine;
    ListingResult result = engine.run(rq);
    double floorBest = 1e9, listBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        floorBest = std::min(floorBest, ioFloor(paths));
        const auto start = std::chrono::steady_clock::now();
        result = engine.run(rq);
        listBest = std::min(listBest, seconds(start, std::chrono::steady_clock::now()));
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    const double ratio = floorBest > 0 ? listBest / floorBest : 0;
    std::printf("files listed:    %d of %d\n", result.entryCount(), count);
    std::printf("listing:         %.3f s\n", listBest);
    std::printf("I/O floor:       %.3f s\n", floorBest);
    std::printf("ratio:           %.2f (goal: at most 3)\n", ratio);
    std::printf("peak memory:     %.1f MiB (goal: below 64 MiB for 10,000 files)\n", peakMiB);
    return result.entryCount() == count ? 0 : 1;
}
