// The one walk of a module's resources: the NE resource table of 16-bit files, the PE
// resource tree of PE32 and PE32+ files and the one Windows resource of LE drivers, giving
// each resource's type, id or name, language and where its data lies. The version and
// icon services both locate through it.
#pragma once

#include "platform/ByteReader.h"
#include "platform/MzHeader.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Predefined resource types, by their Windows numbers.
constexpr uint16_t RT_ICON = 3;
constexpr uint16_t RT_GROUP_ICON = 14;
constexpr uint16_t RT_VERSION = 16;

// The file offset of the new-style header, the one place that decides where it lies for
// the header probe and the resource services alike: e_lfanew of the DOS header
// (readMzHeader), of which only the low word counts as in 16-bit Windows, is below 0x8000.
// Empty when the file has no new-style header by these rules. Whatever the low byte of
// e_lfarlc holds: the probe calls a file without "@" (0x40) there a DOS program on its own,
// but the version and icon services follow e_lfanew all the same, as Windows does (the
// 16-bit placeholder modules of a Wine prefix hold 0 there).
std::optional<uint64_t> newHeaderOffset(const MzHeader& mz);

enum class NewHeaderKind { None, Ne, Pe, Le };
struct NewHeader {
    NewHeaderKind kind = NewHeaderKind::None;
    uint64_t offset = 0;
};
// Which module header the file holds, by the loaders' rules: NE, PE and LE headers at
// newHeaderOffset; where that gives none (e_lfanew's low word is 0x8000 or more), a 32-bit
// loader still follows the full e_lfanew, so a PE or LE header there counts; an NE header
// there does not.
NewHeader findNewHeader(const ByteReader& file);

// The headers of a PE module at its new-header offset, as far as its tables are found
// through them; the resource walk and the reader of module references both go through
// here. Fields the file does not hold read as 0.
struct PeHeaders {
    uint16_t numberOfSections = 0;
    uint16_t characteristics = 0;
    uint16_t magic = 0;             // the optional header's; 0 when it is cut off
    uint64_t optionalHeaderEnd = 0; // the section table follows
    // Read for a PE32 or PE32+ magic only (0 for any other).
    uint64_t imageBase = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t numberOfRvaAndSizes = 0;
    uint64_t directoriesAt = 0; // file offset of DataDirectory[0]
    // DataDirectory[index] as {VirtualAddress, Size}; {0, 0} where NumberOfRvaAndSizes or
    // SizeOfOptionalHeader leaves it out.
    std::pair<uint32_t, uint32_t> directory(const ByteReader& file, uint32_t index) const;
};
// nullopt when the file header is cut before its Characteristics end.
std::optional<PeHeaders> readPeHeaders(const ByteReader& file, uint64_t pe);

struct PeSection {
    uint32_t virtualAddress = 0, virtualSize = 0, rawSize = 0, rawPointer = 0;
};
// The section table: NumberOfSections entries, as many of them as the file holds.
std::vector<PeSection> readPeSections(const ByteReader& file, const PeHeaders& headers);

struct ResourceEntry {
    uint16_t type = 0;     // numeric type (RT_*), 0 when the type is named
    QString typeName;      // the type's name when it has one
    uint16_t id = 0;       // numeric id, 0 when the resource is named
    QString name;          // the resource's name when it has one
    uint16_t language = 0; // PE language id; NE resources have none (0)
    uint64_t offset = 0;   // file offset of the data
    uint64_t size = 0;     // bytes of the data inside the file; 0 when none of it is there
};

// Caps that keep a hostile table from making the walk long or large. A PE tree is walked
// three levels deep (type, name, language) and no directory twice.
constexpr size_t kMaxResourceEntries = 16384;
constexpr size_t kMaxResourceNameChars = 256;

// The resources of the wanted numeric types (all types when `types` is empty), in table
// order. In a PE tree a type listed twice counts once, at its first entry. An LE module
// holds at most its one Windows resource, a version block. Empty when the file is no NE, PE
// or LE module, has no resources, or its NE table runs out before its end mark.
std::vector<ResourceEntry> listResources(const ByteReader& file, std::span<const uint16_t> types = {});
