// The DLL overrides of a Wine prefix: the string values of the key
// [Software\\Wine\\DllOverrides] in the prefix's user.reg ("native,builtin", "builtin",
// "" for disabled ...), by module name.
//
// user.reg is the text Wine's registry writes: the line "WINE REGISTRY Version 2", then
// sections "[Key\\Path] timestamp" whose lines are `"name"="value"`, `@=...` (the default
// value), `"name"=dword:...`, `"name"=hex:...` or `"name"=str(2):"..."`, with
// comment and option lines (";", "#") between them. Names, keys and strings are UTF-8
// with the C escapes \\ \" \n \r \t \a \b \e \f \v, up to three octal digits ("\1") and
// \x with up to four hex digits, one UTF-16 unit ("\xe4", "\xd83d\xde00"). A line that
// ends in "\" goes on on the next one (long hex values). Key names and value names
// compare without regard to case.
//
// The file comes from outside: it is read in pieces of 64 KiB, at most 64 MiB of it,
// a line of more than 64 KiB is skipped, and at most 65,536 names are kept. A file that
// does not start with the header line holds no overrides; a line that cannot be parsed
// is skipped.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class DllOverrides {
  public:
    // The override of a module file ("COMCTL32.DLL", "winex11.drv"), found without regard
    // to case: the entry of its name, else (for a name ending in ".dll") of its name
    // without ".dll", else the same names with a leading "*". nullopt when none of them
    // has an entry; an empty value is the module disabled.
    std::optional<QString> overrideFor(QStringView fileName) const;
    // The entries as read: the name case-folded (a leading "*" kept), its value.
    const QHash<QString, QString>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }

    static constexpr qsizetype kMaxEntries = 65536;

  private:
    friend class UserRegReader;
    QHash<QString, QString> entries_;
};

// The overrides in the text of a user.reg.
DllOverrides parseDllOverrides(QByteArrayView text);
// The overrides in the user.reg at a host path; none when it is missing or unreadable.
DllOverrides readDllOverrides(const QString& hostPath);
// The overrides of the prefix in use (prefixDirectory() + "/user.reg"): read at the first
// call, and again only when the prefix or the file (device, inode, size, modification
// time) changed since. A run of the program asks for it once and looks up each file in it.
std::shared_ptr<const DllOverrides> prefixDllOverrides();
