// The version services: locate the resource, hand out its block in the 16-bit layout and
// answer value queries, keeping the last parsed block for the read that follows a size query.
#include "platform/Version.h"

#include "platform/Files.h"
#include "platform/VersionResource.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Set on the interface thread, read by whichever thread reads a version block.
std::atomic<bool> interfaceGerman{false};

// The most recently parsed block. It is reused when the path, the file's size and
// modification time, the preferred language and the file's first 4 KiB all match: file
// times come from a coarse clock, so a file rewritten within a few milliseconds can keep
// its time, and the head (read once at open anyway) tells such files apart.
struct CachedBlock {
    bool valid = false;
    bool found = false; // false: the file holds no usable version resource
    QString path;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint16_t language = 0;
    QByteArray head;
    uint32_t offset = 0;
    std::vector<uint8_t> block;
};

// Each thread keeps its own block, so that the probes of a listing's workers neither wait
// for one another nor push each other's block out between the size query and the read.
// clearVersionCache forgets every thread's block: a block of an older generation is
// never reused.
std::atomic<uint64_t> cacheGeneration{0};
thread_local CachedBlock cache;
thread_local uint64_t cacheGenerationSeen = 0;

constexpr uint64_t kHeadBytes = 4096;

uint16_t preferredLanguage() {
    return interfaceGerman ? 0x07 : 0x09;
}

// The kept block of the file and the file offset of its resource, parsed anew when the
// file changed; null when the file cannot be opened or holds no usable version resource.
// The result is this thread's own block.
const CachedBlock* versionBlockOf(const QString& path) {
    const uint64_t generation = cacheGeneration.load();
    if (cacheGenerationSeen != generation) {
        cache = CachedBlock{};
        cacheGenerationSeen = generation;
    }
    const ByteReader file = openFileReader(path);
    if (!file.valid() || !file.file()) return nullptr;
    const uint16_t language = preferredLanguage();
    const std::span<const uint8_t> headBytes = file.file()->head();
    const QByteArrayView head(headBytes.data(), qsizetype(std::min<size_t>(headBytes.size(), kHeadBytes)));
    if (!(cache.valid && cache.path == path && cache.size == file.size() &&
          cache.modifiedNs == file.file()->modifiedNs() && cache.language == language &&
          QByteArrayView(cache.head) == head)) {
        cache = CachedBlock{};
        // A file without a version is kept as such too: the size query and the read that
        // follow it look for it once.
        cache.valid = true;
        cache.path = path;
        cache.size = file.size();
        cache.modifiedNs = file.file()->modifiedNs();
        cache.language = language;
        cache.head = head.toByteArray();
        const auto where = locateVersionResource(file, language);
        if (!where) return nullptr;
        // A version block never exceeds 64 KiB (its length is a 16-bit word): parse it from
        // memory rather than field by field from the file. Read on its own, it is read
        // with a read of its own size.
        const uint64_t length = std::min<uint64_t>(where->size, 0x10000);
        const QByteArray raw = file.sub(where->offset, length).bytesAvailable(0, length);
        std::vector<uint8_t> converted =
            sixteenBitVersionBlock(ByteReader(raw.constData(), size_t(raw.size())), where->wide);
        if (converted.empty()) return nullptr;
        cache.found = true;
        cache.offset = uint32_t(std::min<uint64_t>(where->offset, UINT32_MAX));
        cache.block = std::move(converted);
    }
    return cache.found ? &cache : nullptr;
}

} // namespace

uint32_t GetFileVersionInfoSize(const QString& path, uint32_t* handle) {
    if (handle) *handle = 0;
    const CachedBlock* kept = versionBlockOf(path);
    if (!kept) return 0;
    if (handle) *handle = kept->offset;
    return uint32_t(kept->block.size());
}

// The handle is not needed to find the block again: the resource is located anew (or
// taken from the cache), so a stale handle cannot make the read land elsewhere.
bool GetFileVersionInfo(const QString& path, uint32_t /*handle*/, uint32_t len, void* data) {
    if (!data || len == 0) return false;
    const CachedBlock* kept = versionBlockOf(path);
    if (!kept) return false;
    std::memcpy(data, kept->block.data(), std::min<size_t>(len, kept->block.size()));
    return true;
}

bool VerQueryValue(const void* block, uint32_t blockSize, const QString& subBlock, const void** value,
                   uint32_t* len) {
    return queryVersionValue(static_cast<const uint8_t*>(block), blockSize, subBlock, value, len);
}

void setVersionInterfaceGerman(bool german) {
    interfaceGerman = german;
}

void clearVersionCache() {
    ++cacheGeneration;
    cache = CachedBlock{};
}
