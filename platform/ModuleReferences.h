// The names of the other modules a module refers to: the module-reference table of a
// 16-bit (NE) module, the import and delay-import tables and the export forwarders of a
// PE32 or PE32+ module; with them whether the file is a library and the module name it
// gives itself.
#pragma once

#include "platform/ByteReader.h"

#include <QString>
#include <QStringList>

#include <cstddef>

// Caps that keep a hostile table short: names per table, export entries looked at, bytes
// of one name.
constexpr size_t kMaxModuleReferences = 4096;
constexpr size_t kMaxExportEntriesRead = 65536;
constexpr size_t kMaxModuleNameBytes = 256;

struct ModuleReferences {
    enum class Kind { None, Ne, Pe };
    Kind kind = Kind::None;
    bool pe32plus = false;
    // NE: the library flag of ne_flags (0x8000); PE: IMAGE_FILE_DLL (0x2000).
    bool library = false;
    // NE: the first entry of the resident-name table; PE: the name of the export
    // directory ("FOO.dll"), empty without one.
    QString moduleName;
    // The names as the tables spell them, each once in the order first met (one table's
    // duplicates dropped by exact spelling).
    QStringList neModules;    // the NE module-reference table
    QStringList imports;      // the PE import descriptors ("KERNEL32.dll")
    QStringList delayImports; // the PE delay-import descriptors, RVA and VA forms
    QStringList forwarders;   // the module part of each export forwarder ("NTDLL")
    // A table was longer than its cap, or a name ran past its cap.
    bool capped = false;
    // Every module named by any of the tables.
    QStringList all() const;
};

// Reads the file's tables; Kind::None for a file that is neither an NE nor a PE module.
// Names are decoded from the ANSI code page byte for byte. What the file does not hold
// (a table cut off, an RVA no section maps) is left out, never guessed.
ModuleReferences readModuleReferences(const ByteReader& file);

// The name a reference matches by: upper case, without the part from the last dot on
// ("KERNEL32.dll" and "kernel32" both give "KERNEL32"; "NTDLL.RtlAllocateHeap" is split
// before this, at the forwarder's last dot). Surrounding blanks are dropped.
QString moduleKey(const QString& name);
