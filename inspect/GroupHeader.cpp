// Reads the group file header through the bounded reader, each field at its named
// offset.
#include "inspect/GroupHeader.h"

#include <QByteArrayView>

namespace {

constexpr uint64_t identifier = 0;
constexpr uint64_t wCheckSum = 4;
constexpr uint64_t cbGroup = 6;
constexpr uint64_t nCmdShow = 8;
constexpr uint64_t rcNormal = 10; // left, top, right, bottom
constexpr uint64_t ptMin = 18;    // x, y
constexpr uint64_t pName = kGroupHeaderPNameOffset;
constexpr uint64_t wLogPixelsX = 24;
constexpr uint64_t wLogPixelsY = 26;
constexpr uint64_t wBitsPerPixel = 28;
constexpr uint64_t wPlanes = 30;
constexpr uint64_t cItems = 32;

// Reads a coordinate, which may be negative: the stored word 0xFFF6 becomes -10.
int16_t s16(const ByteReader& r, uint64_t offset) {
    return int16_t(r.u16le(offset));
}

} // namespace

std::optional<GroupHeader> readGroupHeader(const ByteReader& file) {
    GroupHeader h;
    // The size test comes first, so each fixed offset read below lies inside the file and no
    // half-filled header is returned. groupFacts hands in a zero-filled view, so there a short
    // file passes this test and its absent fields read as 0. The identifier has no closing NUL,
    // hence the view with an explicit size.
    if (!file.contains(0, kGroupHeaderSize) ||
        !file.read(identifier, h.identifier.data(), h.identifier.size()) ||
        QByteArrayView(h.identifier.data(), h.identifier.size()) != QByteArrayView("PMCC"))
        return std::nullopt;
    h.wCheckSum = file.u16le(wCheckSum);
    h.cbGroup = file.u16le(cbGroup);
    h.nCmdShow = file.u16le(nCmdShow);
    h.rcNormalLeft = s16(file, rcNormal);
    h.rcNormalTop = s16(file, rcNormal + 2);
    h.rcNormalRight = s16(file, rcNormal + 4);
    h.rcNormalBottom = s16(file, rcNormal + 6);
    h.ptMinX = s16(file, ptMin);
    h.ptMinY = s16(file, ptMin + 2);
    // Passed on as stored, without a check against the file's length; groupFacts bounds its read
    // of the name with bytesAvailable.
    h.pName = file.u16le(pName);
    h.wLogPixelsX = file.u16le(wLogPixelsX);
    h.wLogPixelsY = file.u16le(wLogPixelsY);
    h.wBitsPerPixel = file.u16le(wBitsPerPixel);
    h.wPlanes = file.u16le(wPlanes);
    h.cItems = file.u16le(cItems);
    return h;
}
