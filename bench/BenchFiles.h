// The generated prefix of mixed Windows files that the listing benchmarks walk: NE and PE
// programs with version resources, TrueType fonts, bitmaps, waves and texts in C:\BENCH.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace bench {

// Lays root out as a prefix with drive C:, writes count files into C:\BENCH, selects the
// prefix and returns the host paths of the files in the order written. Small pictures
// (32 by 32 instead of 640 by 480) keep a set of many files small on the disk.
std::vector<std::string> writeBenchPrefix(const QString& root, int count, bool smallPictures = false);

// The benchmarks' command line: [FILES] [--keep DIR] (10,000 files in a temporary folder
// by default).
struct BenchArguments {
    int count = 10000;
    QString keep; // the prefix folder to write and keep, or empty
};
BenchArguments parseBenchArguments(int argc, char** argv);

// The DOS directory that holds the files.
inline QString benchDirectory() {
    return QStringLiteral("C:\\BENCH");
}

} // namespace bench
