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

// Lays root out as writeBenchPrefix does and fills C:\BENCH with Wine's own files, five
// copies of each (hard links where the folder allows them, else copies): its 64- and 32-bit
// libraries and programs, its 16-bit placeholders and its fonts, the mix a user lists in a
// Wine prefix. Returns the host paths in the order written; empty, with nothing written
// into C:\BENCH, where no Wine is installed. what tells where the files came from.
std::vector<std::string> writeWineBenchPrefix(const QString& root, QString* what = nullptr);

// Machine facts a benchmark prints beside its figures: cores, CPU model, load average.
QString machineLine();

// The benchmarks' command line: [FILES] [--keep DIR] [--generated] (10,000 files in a temporary folder
// by default).
struct BenchArguments {
    int count = 10000;
    QString keep;           // the prefix folder to write and keep, or empty
    bool generated = false; // --generated: the generated mix even where Wine's files are there
};
BenchArguments parseBenchArguments(int argc, char** argv);

// The DOS directory that holds the files.
inline QString benchDirectory() {
    return QStringLiteral("C:\\BENCH");
}

} // namespace bench
