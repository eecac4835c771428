// Writes the benchmarks' prefix: one file of each kind in turn, built field by field.
#include "bench/BenchFiles.h"

#include "platform/Drives.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace bench {
namespace {

// Builds test files from an index, so that names and version numbers repeat from run to run, and
// lays them out as a prefix with a C: drive. writeBenchPrefix fills drive_c/BENCH with such files,
// while writeWineBenchPrefix fills it from installed Wine files. Both leave the prefix override
// set to their root when they return and hand back host paths. machineLine and parseBenchArguments
// supply the description of the machine and the options of a run.
fixture::VersionInfo versionOf(int i) {
    fixture::VersionInfo v;
    v.fileVersionMS = uint32_t((3u << 16) | (i % 20));
    v.fileVersionLS = uint32_t(i);
    // The table's key is language 0409 and code page 04E4 in hexadecimal, the same pair as the
    // translation entry below. The two must be changed together, as readers find the table through
    // that entry.
    v.tables.push_back({"040904E4",
                        {{"CompanyName", "Bench Works"},
                         {"FileDescription", "Generated module " + std::to_string(i)},
                         {"FileVersion", "3." + std::to_string(i % 20)}}});
    v.translations.push_back({0x0409, 0x04E4});
    return v;
}

// The remainder picks the kind, so seven indexes in a row give one file of each. The index in the
// name keeps names apart: i = 9 leaves 2 and gives PX9.EXE.
std::pair<std::string, fixture::Bytes> makeFile(int i, bool smallPictures) {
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
        // Two languages with different versions in one file: for i = 9 the first resource says 3.9
        // and the second 3.10.
        s.versions.push_back({0x0407, versionOf(i)});
        s.versions.push_back({0x0409, versionOf(i + 1)});
        return {"PX" + n + ".EXE", fixture::peFile(s)};
    }
    case 3:
        // The fonts share family and style (name IDs 1 and 2); only the full name, ID 4, carries
        // the index. Names for platform 3 are stored as big-endian UTF-16.
        return {"FONT" + n + ".TTF",
                fixture::trueTypeFile({{3, 1, 0x0409, 1, fixture::utf16be("Bench Sans")},
                                       {3, 1, 0x0409, 2, fixture::utf16be("Regular")},
                                       {3, 1, 0x0409, 4, fixture::utf16be("Bench Sans " + n)}})};
    case 4:
        // At 8 bits a pixel the large picture has 307200 bytes of pixels, the small one 1024.
        return {"PIC" + n + ".BMP",
                smallPictures ? fixture::bitmapFile(32, 32, 8) : fixture::bitmapFile(640, 480, 8)};
    case 5:
        return {"SND" + n + ".WAV", fixture::waveFile(1, 11025, 11025, 8, 16538)};
    default: {
        fixture::Bytes b;
        for (int k = 0; k < 40; ++k)
            b.text("Line " + std::to_string(k) + " of the readme number " + n + "\r\n");
        return {"READ" + n + ".TXT", b};
    }
    }
}

} // namespace

std::vector<std::string> writeBenchPrefix(const QString& root, int count, bool smallPictures) {
    QDir(root).mkpath("drive_c/BENCH");
    QDir(root).mkpath("drive_c/WINDOWS/SYSTEM");
    QDir(root).mkpath("dosdevices");
    // The target is relative to dosdevices, so the link still holds when the whole prefix is
    // moved.
    QFile::link("../drive_c", root + "/dosdevices/c:");
    setPrefixOverride(root);

    std::vector<std::string> paths;
    paths.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto [name, bytes] = makeFile(i, smallPictures);
        const std::string path = (root + "/drive_c/BENCH/").toStdString() + name;
        fixture::writeFile(path, bytes);
        paths.push_back(path);
    }
    return paths;
}

// Without any Wine file it returns an empty list before it creates a folder, sets the override or
// touches what.
std::vector<std::string> writeWineBenchPrefix(const QString& root, QString* what) {
    // Where Debian's wine packages put the files a prefix's system folders stand for.
    const QStringList folders{
        QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/i386-windows"),
        QStringLiteral("/usr/lib/i386-linux-gnu/wine/i386-windows"),
        QStringLiteral("/usr/share/wine/fonts"),
    };
    // Each file under the name of its folder's kind, so that the 64- and 32-bit library of
    // one name are both listed, as a prefix's two system folders hold them.
    const QStringList tags{QStringLiteral("x64"), QStringLiteral("x86"), QStringLiteral("x86"),
                           QStringLiteral("font")};
    QList<std::pair<QString, QString>> sources; // host path, name in C:\BENCH
    QSet<QString> names;
    for (qsizetype k = 0; k < folders.size(); ++k) {
        // A folder that is not installed gives an empty list and so adds nothing.
        for (const QFileInfo& info : QDir(folders[k]).entryInfoList(QDir::Files, QDir::Name)) {
            // Both i386 folders share the tag x86, so a library found in both is taken once, from
            // the earlier folder, while its x64 namesake stays separate.
            const QString name = tags[k] + '-' + info.fileName();
            if (names.contains(name)) continue; // a folder reached twice through a link
            names.insert(name);
            // The canonical path matters for link() below, which on Linux would link to a symbolic
            // link itself and not to the file behind it.
            sources.append({info.canonicalFilePath(), name});
        }
    }
    std::vector<std::string> paths;
    if (sources.isEmpty()) return paths;
    QDir(root).mkpath("drive_c/BENCH");
    QDir(root).mkpath("drive_c/WINDOWS/SYSTEM");
    QDir(root).mkpath("dosdevices");
    QFile::link("../drive_c", root + "/dosdevices/c:");
    setPrefixOverride(root);
    constexpr int copies = 5;
    int linked = 0;
    qint64 bytes = 0;
    paths.reserve(size_t(sources.size()) * copies);
    for (int copy = 1; copy <= copies; ++copy) {
        for (const auto& [source, name] : sources) {
            // The copy number in front keeps the five names of one source apart, from 1-x64-NAME
            // to 5-x64-NAME.
            const QString target = root + "/drive_c/BENCH/" + QString::number(copy) + '-' + name;
            // A hard link takes no space for the contents but works only within one file system;
            // elsewhere the file is copied. If both fail, the file is left out of paths and of the
            // byte count.
            if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
                ++linked;
            else if (!QFile::copy(source, target))
                continue;
            paths.push_back(target.toStdString());
            // Links count at their full size, so the sum is what the listing sees and not the disk
            // space used.
            bytes += QFileInfo(target).size();
        }
    }
    // The first number counts distinct sources, the megabytes cover all copies. A single file that
    // had to be copied makes the text say copies.
    if (what) {
        *what =
            QStringLiteral("Wine's files, %1 of them five times (%2 MB, %3)")
                .arg(sources.size())
                .arg(double(bytes) / 1e6, 0, 'f', 0)
                .arg(linked == int(paths.size()) ? QStringLiteral("hard links") : QStringLiteral("copies"));
    }
    return paths;
}

QString machineLine() {
    QString model = QStringLiteral("unknown CPU");
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        // The entry is repeated for each processor, so the first is enough. Where the kernel
        // writes no such line, the model stays unknown.
        for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    QString load;
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    // The first three fields are the load averages over 1, 5 and 15 minutes; the process counts
    // after them are dropped.
    if (loadavg.open(QIODevice::ReadOnly)) load = QString::fromUtf8(loadavg.readAll()).section(' ', 0, 2);
    // hardware_concurrency may return 0 when the number is not known, hence the lower bound of 1.
    return QStringLiteral("%1 cores, %2, load average %3")
        .arg(std::max(1u, std::thread::hardware_concurrency()))
        .arg(model, load);
}

// Later words override earlier ones. A word that matches no option is read as the count, and atoi
// gives 0 for text, which is raised to 1: "500" gives 500, "abc" gives 1.
BenchArguments parseBenchArguments(int argc, char** argv) {
    BenchArguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--keep" && i + 1 < argc)
            a.keep = QString::fromLocal8Bit(argv[++i]);
        else if (word == "--generated")
            a.generated = true;
        else
            a.count = std::max(1, std::atoi(argv[i]));
    }
    return a;
}

} // namespace bench
