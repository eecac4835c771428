// The version column: the file version from the fixed part of the file's version block,
// or the "no version" placeholder in the language of the moment.
#include "inspect/VersionText.h"

#include "common/Language.h"
#include "platform/ByteReader.h"
#include "platform/FixedFileInfo.h"
#include "platform/Kernel.h"
#include "platform/Version.h"

#include <cstdint>
#include <vector>

namespace {

// In the 16-bit layout the fixed part follows wLength, wValueLength and "VS_VERSION_INFO"
// with its NUL; its file version ends within the first 36 bytes of the block.
constexpr uint32_t fixedPartAt = 20;
constexpr uint32_t decodedBytes = 36;

QString placeholderText(bool german) {
    return QString::fromUtf8(german ? "<Version fehlt>" : "<no version>");
}

QString versionFromBlock(const QString& path, bool german) {
    auto placeholder = [german] { return placeholderText(german); };
    uint32_t handle = 0;
    const uint32_t size = GetFileVersionInfoSize(path, &handle);
    if (size == 0) return placeholder();
    std::vector<uint8_t> block(size, ' ');
    // A failed read would leave blanks to decode, and a block shorter than the fixed
    // fields has no version to give: both keep the placeholder.
    if (!GetFileVersionInfo(path, handle, size, block.data()) || size < decodedBytes) return placeholder();

    uint8_t record[decodedBytes];
    hmemcpy(record, block.data(), decodedBytes);
    // Only the fields up to the file version are decoded; the rest of the part reads as 0.
    const ZeroFilled fixedPart(ByteReader(record, decodedBytes), fixedPartAt, kFixedFileInfoSize);
    const FixedFileInfo fixed = readFixedFileInfo(fixedPart.reader()).value_or(FixedFileInfo{});
    // A block may leave its fixed part out (wValueLength 0): its first child then starts
    // where the fixed part would, and the version fields would show the child's key read
    // as numbers.
    if (fixed.dwSignature != kFixedFileInfoSignature) return placeholder();
    const uint32_t ms = fixed.dwFileVersionMS;
    const uint32_t ls = fixed.dwFileVersionLS;
    return QString::number(ms >> 16) + '.' + QString::number(ms & 0xFFFF) + '.' + QString::number(ls >> 16) +
           '.' + QString::number(ls & 0xFFFF);
}

} // namespace

QString fileVersionText(const QString& path) {
    return fileVersionText(path, germanLanguage());
}

QString fileVersionText(const QString& path, bool german) {
    // The previous mode comes back on every way out, also when allocation fails.
    const ErrorModeScope errorMode(SEM_NOOPENFILEERRORBOX);
    try {
        return versionFromBlock(path, german);
    } catch (...) {
        return placeholderText(german);
    }
}
