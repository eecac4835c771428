// Times the profile reader and writer on hostile sizes and reports the peak memory:
// lookups in a profile of a million lines, the regional settings from a WIN.INI whose
// sThousand holds ten megabytes, and a run of writes of distinct keys.
//   profile_bench [LINES]
#include "platform/Profile.h"
#include "platform/Regional.h"
#include "tests/fixtures/TestPrefix.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir temp;
    fixture::TestPrefix prefix;

    // A profile of many short keys, the wanted one in the last section.
    QByteArray many = "[first]\r\n";
    many.reserve(qsizetype(lines) * 12 + 64);
    for (int i = 0; i < lines; ++i)
        many += "k" + QByteArray::number(i) + "=v\r\n";
    many += "[last]\r\nwanted=found\r\n";
    const QString big = temp.filePath("BIG.INI");
    if (!writeBytes(big, many)) return 1;
    const long before = peakKiB();
    auto start = std::chrono::steady_clock::now();
    QString out;
    for (int i = 0; i < 10; ++i) {
        clearProfileCache();
        GetPrivateProfileString("last", "wanted", "", out, 128, big);
    }
    std::printf("lookup in %d lines (%.1f MiB): %.1f ms each, value \"%s\", peak %+ld KiB\n", lines,
                double(many.size()) / (1024 * 1024), millisecondsSince(start) / 10, qPrintable(out),
                peakKiB() - before);

    prefix.writeC("WINDOWS/WIN.INI", "[intl]\r\nsThousand=" + QByteArray(10 * 1024 * 1024, '#') + "\r\n");
    clearProfileCache();
    start = std::chrono::steady_clock::now();
    const RegionalSettings r = regionalSettings();
    std::printf("regional settings from a 10 MiB sThousand: %.1f ms, separator of %lld characters\n",
                millisecondsSince(start), static_cast<long long>(r.sThousand.size()));

    const QString small = temp.filePath("SMALL.INI");
    constexpr int kWrites = 1000;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i)
        WritePrivateProfileString("Quillmar", "Key" + QString::number(i), QString::number(i), small);
    std::printf("%d writes of new keys: %.2f ms each\n", kWrites, millisecondsSince(start) / kWrites);
    std::printf("peak memory %ld KiB\n", peakKiB());
    return 0;
}
