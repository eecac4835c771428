// Version resources of NE (16-bit), PE32, PE32+ and LE files, located through the file's
// own resource table. The block is handed out in the 16-bit layout (2-byte length,
// 2-byte value length, ANSI key, 4-byte alignment): a 32-bit block is converted to it.
// The handle is the file offset of the resource.
#pragma once

#include <QString>

#include <cstdint>

// 0 when the file has no readable version resource.
uint32_t GetFileVersionInfoSize(const QString& path, uint32_t* handle);
// Copies at most len bytes of the converted block into data. False when it cannot. The
// block is found again by path (usually from the kept block); handle is not needed.
bool GetFileVersionInfo(const QString& path, uint32_t handle, uint32_t len, void* data);
// Unlike Windows, the caller passes the size of the buffer that holds the block, so that
// a block cut short by the caller is never read past its end. Paths compare without
// regard to case: "\", "\VarFileInfo\Translation", "\StringFileInfo\040904E4\Key".
// For string values *len counts the bytes including the terminating NUL.
bool VerQueryValue(const void* block, uint32_t blockSize, const QString& subBlock, const void** value,
                   uint32_t* len);
// English name of a language id from the layer's own table; returns its length.
int VerLanguageName(uint16_t langId, QString& out, int size = 256);

// Which language of a PE file's version resource the layer prefers: primary language
// 0x07 (German) while the interface is German, 0x09 (English) otherwise.
void setVersionInterfaceGerman(bool german);
// Forget the kept parsed block (tests).
void clearVersionCache();
