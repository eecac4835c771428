// Reads a placeable metafile's headers and splits its records, each inside the file
// and each advancing; nothing in a record is trusted until the renderer reads it.
#include "viewers/Metafile.h"

#include "common/Language.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>

namespace {
// Copies a placeable metafile into memory and indexes its records as byte offsets into that copy.
// Both headers and the size limit are checked before the copy is made, and the record walk then
// runs on the copy alone. A bad header fails the whole result, while a bad record merely ends the
// walk and leaves cut set. Sizes in the file count 16-bit words, so they are doubled on the way to
// bytes. metafileClientSize needs only the placeable header, not the records.
constexpr uint64_t metaHeaderSize = 18;
} // namespace

MetafileResult decodeMetafile(const ByteReader& file) {
    MetafileResult result;
    Metafile m;
    const std::optional<PlaceableHeader> placeable = readPlaceableHeader(file);
    if (!placeable) {
        result.problem = MetafileProblem::NotPlaceable;
        return result;
    }
    m.placeable = *placeable;
    ByteReader r = file;
    r.at(kPlaceableHeaderSize);
    MetaHeader& h = m.header;
    // The order of the reads is the layout of the header: 2+2+2+4+2+4+2 = 18 bytes. mtHeaderSize
    // counts words, so less than 9 cannot cover these fields.
    if (!(r.readU16Le(h.mtType) && r.readU16Le(h.mtHeaderSize) && r.readU16Le(h.mtVersion) &&
          r.readU32Le(h.mtSize) && r.readU16Le(h.mtNoObjects) && r.readU32Le(h.mtMaxRecord) &&
          r.readU16Le(h.mtNoParameters)) ||
        h.mtHeaderSize < metaHeaderSize / 2) {
        result.problem = MetafileProblem::Damaged;
        return result;
    }
    // Checked before the resize, so that an oversized file costs no memory.
    if (file.size() > maxMetafileBytes) {
        result.problem = MetafileProblem::TooLarge;
        return result;
    }
    m.bytes.resize(size_t(file.size()));
    if (!file.read(0, m.bytes.data(), m.bytes.size())) {
        result.problem = MetafileProblem::CannotOpen;
        return result;
    }
    // Follows the header's own size, which may exceed 9 words. A start past the end gives no
    // records and a cut metafile.
    uint64_t pos = kPlaceableHeaderSize + uint64_t(h.mtHeaderSize) * 2;
    const uint64_t size = m.bytes.size();
    // Only the closing record clears this; each other way out of the loop leaves it set.
    m.cut = true;
    // Testing pos first keeps size - pos from wrapping. A record needs 6 bytes for its size and
    // function.
    while (pos <= size && size - pos >= 6) {
        const ByteReader at(m.bytes.data() + pos, size_t(size - pos));
        const uint64_t words = at.u32le(0);
        const uint16_t function = at.u16le(4);
        if (function == 0) {
            m.cut = false;
            break;
        }
        // Fewer than 3 words would not cover the record's own head, and 0 would never advance.
        // With 20 bytes left, 10 words still fit and 11 end the walk.
        if (words < 3 || words > (size - pos) / 2 || m.records.size() >= maxMetafileRecords) break;
        // Stores where the parameters lie, without the 6-byte head: 5 words at pos 40 give offset
        // 46 and length 4.
        m.records.push_back({function, uint32_t(pos + 6), uint32_t(words * 2 - 6)});
        pos += words * 2;
    }
    result.metafile = std::move(m);
    return result;
}

MetafileResult readMetafile(const QString& path) {
    const ByteReader file = openFileReader(path);
    if (!file.valid()) {
        MetafileResult result;
        result.problem = MetafileProblem::CannotOpen;
        return result;
    }
    return decodeMetafile(file);
}

QString metafileProblemText(const QString& path, const MetafileResult& result) {
    const QString name = QLatin1Char('\'') + path + QLatin1Char('\'');
    switch (result.problem) {
    case MetafileProblem::None: return {};
    case MetafileProblem::CannotOpen:
        return pick("Die Datei %1 kann nicht geöffnet werden.", "The file %1 cannot be opened.").arg(name);
    case MetafileProblem::NotPlaceable:
        return pick("Die Datei %1 ist kein Metafile mit Platzierungskopf.", "The file %1 is no placeable metafile.")
            .arg(name);
    case MetafileProblem::TooLarge:
        return pick("Das Metafile %1 ist zu groß für die Anzeige.", "The metafile %1 is too large to be shown.")
            .arg(name);
    case MetafileProblem::Damaged: break;
    }
    return pick("Das Metafile %1 ist beschädigt.", "The metafile %1 is damaged.").arg(name);
}

PictureClientSize metafileClientSize(const PlaceableHeader& p, double twipsPerPixelX, double twipsPerPixelY,
                                     int maxWidth, int maxHeight) {
    const double w = double(p.right) - double(p.left);
    const double h = double(p.bottom) - double(p.top);
    double width = 3150 / twipsPerPixelX, height = 1185 / twipsPerPixelY;
    if (w > 0 && h > 0 && p.inch > 0 && twipsPerPixelX > 0 && twipsPerPixelY > 0) {
        // An extent of 2000 at inch 1000 and 15 twips per pixel gives 133.3, rounded to 133 below.
        width = (w / twipsPerPixelX) / (p.inch / 1000.0);
        height = (h / twipsPerPixelY) / (p.inch / 1000.0);
    }
    PictureClientSize s;
    // std::clamp needs an upper bound not below the lower one, so a maximum of 0 counts as 1. Each
    // side is limited by itself, which can change the proportions.
    s.width = int(std::clamp(std::lround(width), 1L, long(std::max(1, maxWidth))));
    s.height = int(std::clamp(std::lround(height), 1L, long(std::max(1, maxHeight))));
    return s;
}
