// Describes files that are no executables by their first bytes, and reads TrueType names.
// What a short file lacks reads as zeros or is left out, so comparisons simply fail.
#include "inspect/FileKind.h"

#include "common/Language.h"
#include "common/NumberFormat.h"
#include "inspect/GroupHeader.h"
#include "inspect/PlaceableHeader.h"
#include "platform/ByteReader.h"
#include "platform/Codepages.h"
#include "platform/DibHeader.h"
#include "platform/Files.h"
#include "platform/WaveHeader.h"

#include <algorithm>
#include <optional>

namespace {

QString groupFacts(const ByteReader& r, bool german) {
    // What a short file lacks reads as 0.
    const ZeroFilled header(r, 0, kGroupHeaderSize);
    const uint16_t nameOffset = readGroupHeader(header.reader()).value_or(GroupHeader{}).pName;
    const QString name = stripAtNul(ansiToUnicode(r.bytesAvailable(nameOffset, 255)));
    if (name.isEmpty()) return QString();
    return pick(german, "Programm-Manager-Gruppe: ", "Program-Manager-Group: ") + name;
}

QString soundFacts(const ByteReader& r) {
    const std::optional<WaveHeader> header = readWaveHeader(r);
    if (!header) return QString();
    const WaveFormatEx& wave = header->format;
    // Truncated to hundredths in integers: a double quotient times 100 can land just
    // below the whole number (1.15 * 100 = 114.999...) and lose a hundredth.
    QString duration = QStringLiteral("?");
    if (wave.nAvgBytesPerSec != 0) {
        const uint64_t hundredths = uint64_t(header->dataSize) * 100 / wave.nAvgBytesPerSec;
        duration = formatTwoDecimals(double(hundredths) / 100.0);
    }
    return ansiToUnicode(r.bytesFilled(kRiffFormTypeOffset, 4)) +
           (wave.nChannels == 1 ? " Mono: " : " Stereo: ") + duration + " sec, " +
           QString::number(wave.wBitsPerSample) + " bit, " + QString::number(wave.nSamplesPerSec) + " Hz";
}

// The information header after the file header, whichever form its size names; a size
// of no known form is read as a BITMAPINFOHEADER. What a short file lacks reads as 0.
BitmapInfoHeader bitmapInfoHeader(const ByteReader& r) {
    const ZeroFilled header(r, kBitmapFileHeaderSize, kBitmapInfoHeaderSize);
    return readBitmapInfoHeader(header.reader()).value_or(BitmapInfoHeader{});
}

QString bitmapFacts(const ByteReader& r) {
    const BitmapInfoHeader h = bitmapInfoHeader(r);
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
    // What a short file lacks reads as 0.
    const ZeroFilled bytes(r, 0, kPlaceableHeaderSize);
    const PlaceableHeader p = readPlaceableHeader(bytes.reader()).value_or(PlaceableHeader{});
    const int w = int(p.right) - int(p.left);
    const int h = int(p.bottom) - int(p.top);
    const uint16_t unitsPerInch = p.inch;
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
    } else if (r.u32le(0) == placeableMetafileKeyValue) {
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
