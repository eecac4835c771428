// Describes files that are no executables by their first bytes, and reads TrueType names.
// What a short file lacks reads as zeros or is left out, so comparisons simply fail.
#include "inspect/FileKind.h"

#include "common/Language.h"
#include "common/NumberFormat.h"
#include "platform/ByteReader.h"
#include "platform/Codepages.h"
#include "platform/Files.h"

#include <algorithm>
#include <optional>

namespace {

QString groupFacts(const ByteReader& r, bool german) {
    const uint16_t nameOffset = r.u16le(22);
    const QString name = stripAtNul(ansiToUnicode(r.bytesAvailable(nameOffset, 255)));
    if (name.isEmpty()) return QString();
    return pick(german, "Programm-Manager-Gruppe: ", "Program-Manager-Group: ") + name;
}

// The fields of a wave's "fmt " chunk (WAVEFORMATEX) that the facts show, and the size
// of its "data" chunk.
struct WaveFacts {
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t wBitsPerSample = 0;
    uint32_t dataSize = 0;
};

// A wave sound holds a few chunks; a file of thousands of empty chunks is no sound to walk
// to its end for one list line.
constexpr int kMaxWaveChunks = 1024;

// Walks the chunks after "RIFF" size "WAVE": the format chunk may be longer than 16 bytes
// (18 and 40 are common) and other chunks ("fact", "LIST") may stand before the data.
// Each chunk is read from its own sub-reader, every step advances by its header, its size
// and its pad byte. Empty when there is no "fmt " chunk; no "data" chunk gives size 0.
std::optional<WaveFacts> readWave(const ByteReader& r) {
    if (r.bytesFilled(0, 4) != "RIFF" || r.bytesFilled(8, 4) != "WAVE") return std::nullopt;
    // The RIFF size is often wrong in files cut or streamed; the file's end bounds the walk.
    const ByteReader body = r.sub(12, r.size());
    WaveFacts facts;
    bool haveFormat = false, haveData = false;
    uint64_t pos = 0;
    for (int n = 0; n < kMaxWaveChunks && !(haveFormat && haveData) && body.contains(pos, 8); ++n) {
        const QByteArray id = body.bytesAvailable(pos, 4);
        const uint32_t size = body.u32le(pos + 4);
        if (id == "fmt " && !haveFormat) {
            const ByteReader fmt = body.sub(pos + 8, size);
            facts.nChannels = fmt.u16le(2);
            facts.nSamplesPerSec = fmt.u32le(4);
            facts.nAvgBytesPerSec = fmt.u32le(8);
            facts.wBitsPerSample = fmt.u16le(14);
            haveFormat = true;
        } else if (id == "data" && !haveData) {
            facts.dataSize = size;
            haveData = true;
        }
        pos += 8 + uint64_t(size) + (size & 1);
    }
    if (!haveFormat) return std::nullopt;
    return facts;
}

QString soundFacts(const ByteReader& r) {
    const std::optional<WaveFacts> wave = readWave(r);
    if (!wave) return QString();
    // Truncated to hundredths in integers: a double quotient times 100 can land just
    // below the whole number (1.15 * 100 = 114.999...) and lose a hundredth.
    QString duration = QStringLiteral("?");
    if (wave->nAvgBytesPerSec != 0) {
        const uint64_t hundredths = uint64_t(wave->dataSize) * 100 / wave->nAvgBytesPerSec;
        duration = formatTwoDecimals(double(hundredths) / 100.0);
    }
    return ansiToUnicode(r.bytesFilled(8, 4)) + (wave->nChannels == 1 ? " Mono: " : " Stereo: ") + duration +
           " sec, " + QString::number(wave->wBitsPerSample) + " bit, " +
           QString::number(wave->nSamplesPerSec) + " Hz";
}

// What the bitmap facts show of the information header, whichever form it has.
struct BitmapHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
};

// The header after the 14-byte file header, by its size: 12 is the BITMAPCOREHEADER
// with 16-bit width and height and no compression; 16 and more is the BITMAPINFOHEADER
// family (OS/2 2.x headers of 16 to 64 bytes, 40, V4 108, V5 124), read only as far as
// the header reaches, so that a 16-byte header takes no compression from the colours
// after it. Any other size is no known header and is read as a BITMAPINFOHEADER.
BitmapHeader readBitmapHeader(const ByteReader& r) {
    BitmapHeader h;
    h.biSize = r.u32le(14);
    if (h.biSize == 12) {
        const ByteReader core = r.sub(14, 12);
        h.biWidth = core.u16le(4);     // bcWidth
        h.biHeight = core.u16le(6);    // bcHeight
        h.biBitCount = core.u16le(10); // bcBitCount
        return h;
    }
    const ByteReader info = r.sub(14, h.biSize >= 16 ? h.biSize : 40);
    h.biWidth = int32_t(info.u32le(4));
    h.biHeight = int32_t(info.u32le(8));
    h.biBitCount = info.u16le(14);
    h.biCompression = info.u32le(16);
    return h;
}

QString bitmapFacts(const ByteReader& r) {
    const BitmapHeader h = readBitmapHeader(r);
    QString depth;
    switch (h.biBitCount) {
    case 1:
        depth = QStringLiteral("Black & White");
        break;
    case 4:
        depth = QStringLiteral("16-Color");
        break;
    case 8:
        depth = QStringLiteral("256-Color");
        break;
    case 24:
        depth = QStringLiteral("TrueColor");
        break;
    default:
        break;
    }
    QString text =
        depth + " Bitmap: " + QString::number(h.biWidth) + "x" + QString::number(h.biHeight) + " Pixel";
    if (h.biCompression != 0) text += QStringLiteral(" (RLE)");
    return text;
}

QString metafileFacts(const ByteReader& r) {
    const int w = int(int16_t(r.u16le(10))) - int(int16_t(r.u16le(6)));
    const int h = int(int16_t(r.u16le(12))) - int(int16_t(r.u16le(8)));
    const uint16_t unitsPerInch = r.u16le(14);
    // Without units per inch no physical size exists; "?" stands for each such number.
    auto size = [&](double factor, int units) {
        return unitsPerInch == 0 ? QStringLiteral("?")
                                 : formatUpToThreeDecimals(factor * units / unitsPerInch);
    };
    return QString::number(unitsPerInch) + "-inch Metafile: " + QString::number(w) + "x" +
           QString::number(h) + " units (" + size(1.0, w) + "x" + size(1.0, h) + " inch ==> " +
           size(2.54, w) + "x" + size(2.54, h) + " cm)";
}

// The text fields of "#!" files are NUL-padded: the padding is no part of the text.
QString hashBangTitle(const ByteReader& r) {
    const int n = int16_t(r.u16le(5));
    const QString title = stripAtNul(ansiToUnicode(r.bytesAvailable(7, 39)));
    const int count = std::clamp(n - 77, 0, 255);
    return title + ": " + stripAtNul(ansiToUnicode(r.bytesAvailable(83, uint64_t(count))));
}

QString hashBang5(const ByteReader& r) {
    const int n = int16_t(r.u16le(8));
    return stripAtNul(ansiToUnicode(r.bytesAvailable(10, uint64_t(std::clamp(n, 0, 255)))));
}

QString trueTypeNameFrom(const ByteReader& r, int nameId) {
    const uint16_t tableCount = r.u16be(4);
    uint64_t nameTable = 0;
    bool found = false;
    for (uint32_t i = 0; i < tableCount; ++i) {
        const uint64_t record = 12 + 16 * uint64_t(i);
        // A count larger than the file can hold stops at the file's end.
        if (!r.contains(record, 16)) break;
        if (r.bytesAvailable(record, 4) == "name") {
            nameTable = r.u32be(record + 8);
            found = true;
            break;
        }
    }
    if (!found) return QString();

    const uint16_t recordCount = r.u16be(nameTable + 2);
    const uint64_t storage = nameTable + r.u16be(nameTable + 4);
    for (uint32_t k = 0; k < recordCount; ++k) {
        const uint64_t record = nameTable + 6 + 12 * uint64_t(k);
        if (!r.contains(record, 12)) break;
        if (r.u16be(record + 6) != nameId) continue;
        const uint16_t platformId = r.u16be(record);
        if (platformId != 1 && platformId != 3) continue;
        const QByteArray bytes = r.bytesAvailable(storage + r.u16be(record + 10), r.u16be(record + 8));
        if (platformId == 1) return ansiToUnicode(bytes);
        // Big-endian UTF-16: the low byte of each pair is the character for codes below 256.
        QByteArray low;
        low.reserve(bytes.size() / 2);
        for (qsizetype i = 1; i < bytes.size(); i += 2)
            low.append(bytes[i]);
        return ansiToUnicode(low);
    }
    return QString();
}

} // namespace

void describeFileKind(const QString& path, QString& description) {
    describeFileKind(path, description, germanLanguage());
}

void describeFileKind(const QString& path, QString& description, bool german) {
    const ByteReader r = openFileReader(path);
    if (!r.valid()) return;

    const QByteArray s4 = r.bytesFilled(0, 4);
    if (s4 == "PMCC") {
        description = groupFacts(r, german);
    } else if (s4 == "RIFF") {
        description = soundFacts(r);
    } else if (s4 == "#!2x" || s4 == "#!3x") {
        description = hashBangTitle(r);
    } else if (s4 == "#!5x") {
        description = hashBang5(r);
    } else if (r.bytesFilled(0, 2) == "BM") {
        description = bitmapFacts(r);
    } else if (r.u32le(0) == 0x9AC6CDD7u) {
        description = metafileFacts(r);
    } else if (r.u16le(0) == 0x0100) {
        description = "TrueTypeFont: (Family/Name/Style)  " + trueTypeNameFrom(r, 1) + " / " +
                      trueTypeNameFrom(r, 4) + " / " + trueTypeNameFrom(r, 2);
    }
}

QString trueTypeName(const QString& path, int nameId) {
    const ByteReader r = openFileReader(path);
    if (!r.valid()) return QString();
    return trueTypeNameFrom(r, nameId);
}

QString stripAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

uint32_t unsignedWord(int16_t value) {
    return value >= 0 ? uint32_t(value) : uint32_t(int32_t(value) + 65536);
}
