// Where the fields of a 32- and 64-bit Windows (PE) module's headers lie, as far as the
// resource services and the reader of module references read them (readPeHeaders). The
// headers are read field by field at these offsets, so that a header cut off after the
// fields that are read is still taken.
#pragma once

#include <cstdint>

constexpr uint16_t kPeMagic = 0x4550; // "PE", followed by two zero bytes
// IMAGE_FILE_HEADER follows the 4-byte signature.
constexpr uint64_t kPeFileHeaderOffset = 4;

// IMAGE_FILE_HEADER, offsets from its start.
namespace pe_file_header {
constexpr uint64_t Machine = 0;
constexpr uint64_t NumberOfSections = 2;
constexpr uint64_t TimeDateStamp = 4;
constexpr uint64_t PointerToSymbolTable = 8;
constexpr uint64_t NumberOfSymbols = 12;
constexpr uint64_t SizeOfOptionalHeader = 16;
constexpr uint64_t Characteristics = 18;
constexpr uint64_t Size = 20; // the optional header follows
} // namespace pe_file_header

// IMAGE_OPTIONAL_HEADER32 and IMAGE_OPTIONAL_HEADER64, offsets from the start of the
// optional header.
namespace pe_optional_header {
constexpr uint64_t Magic = 0;
constexpr uint16_t kMagicPe32 = 0x10B;     // IMAGE_NT_OPTIONAL_HDR32_MAGIC
constexpr uint16_t kMagicPe32Plus = 0x20B; // IMAGE_NT_OPTIONAL_HDR64_MAGIC
constexpr uint64_t ImageBasePe32 = 28;     // 4 bytes
constexpr uint64_t ImageBasePe32Plus = 24; // 8 bytes
constexpr uint64_t SizeOfHeaders = 60;     // in both forms
// NumberOfRvaAndSizes; the data directories follow it.
constexpr uint64_t NumberOfRvaAndSizesPe32 = 92;
constexpr uint64_t NumberOfRvaAndSizesPe32Plus = 108;
constexpr uint64_t kDataDirectoriesAfterCount = 4;
} // namespace pe_optional_header

// IMAGE_DATA_DIRECTORY, offsets from its start.
namespace pe_data_directory {
constexpr uint64_t VirtualAddress = 0;
constexpr uint64_t Size = 4;
constexpr uint64_t kEntrySize = 8;
} // namespace pe_data_directory

constexpr uint32_t IMAGE_DIRECTORY_ENTRY_EXPORT = 0;
constexpr uint32_t IMAGE_DIRECTORY_ENTRY_IMPORT = 1;
constexpr uint32_t IMAGE_DIRECTORY_ENTRY_RESOURCE = 2;
constexpr uint32_t IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT = 13;

// IMAGE_SECTION_HEADER, offsets from its start.
namespace pe_section_header {
constexpr uint64_t Name = 0; // 8 bytes
constexpr uint64_t VirtualSize = 8;
constexpr uint64_t VirtualAddress = 12;
constexpr uint64_t SizeOfRawData = 16;
constexpr uint64_t PointerToRawData = 20;
constexpr uint64_t kSize = 40;
} // namespace pe_section_header
