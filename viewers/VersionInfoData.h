// What the version information viewer shows, without a window: the block as read through
// the version services, the fixed-info lines, the translations, the string lines of one
// translation, the forced translation search, the Copy report, and the report of
// "quillmar --version-info".
#pragma once

#include "platform/FixedFileInfo.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The viewer keeps at most this much of a version block.
constexpr uint32_t kVersionDataLimit = 50000;

struct VersionViewData {
    bool present = false;      // GetFileVersionInfoSize gave a size
    uint32_t offset = 0;       // VersionOffset: the handle, the file offset of the resource
    std::vector<uint8_t> data; // VersionData, cut to kVersionDataLimit
    // VersionBlockHeader: the first two words of the block.
    uint16_t wLength = 0;
    uint16_t wValueLength = 0;
    // FixedFileInfo: what the query for "\" holds, the rest zero (readFixedFileInfo reads it).
    std::array<uint8_t, kFixedFileInfoSize> fixed{};
    // One entry per declared translation, in declaration order.
    std::vector<QString> translationCodes; // "040904E4"
    QStringList translationEntries;        // "English (United States) -- Windows, Multilingual"
};

// Reads the file's version block through GetFileVersionInfoSize and GetFileVersionInfo.
VersionViewData loadVersionView(const QString& path);
// The same from a block already in memory (the 16-bit layout), as the services hand it out.
VersionViewData versionViewFromBlock(std::vector<uint8_t> block, uint32_t offset);

// The tables of the fixed part.
QString fileFlagsText(uint32_t dwFileFlags);
QString fileOsText(uint32_t dwFileOS);
QString fileTypeText(uint32_t dwFileType);
QString fileSubtypeText(uint32_t dwFileType, uint32_t dwFileSubtype);
QString codePageName(uint16_t codePage);
// "0x" and the dword in eight upper-case hex digits (its four bytes from the last to the first).
QString fourBytesHex(uint32_t value);

// The fixed-info lines, "key<TAB>value"; none when there is no version data.
QStringList fixedInfoLines(const VersionViewData& view);

// The twelve standard keys in the order the string list shows them.
extern const char* const kVersionStringKeys[12];

struct VersionString {
    QString key;
    QString value; // cut at its NUL, trailing blanks removed; not empty
};
// The non-empty strings of a translation ("040904E4"), in key order, as the block holds them.
std::vector<VersionString> versionStrings(const VersionViewData& view, const QString& translation);
// The line a string shows as. A value may hold any byte: a line break or tab becomes a
// blank, every other control character "?", so that the line keeps its one tab.
QString versionStringLine(const VersionString& s);
QStringList stringInfoLines(const VersionViewData& view, const QString& translation);

// The forced search over code pages and languages for a string table that the block does
// not declare: the first translation whose "InternalName" is found.
struct ForcedTranslation {
    QString code;     // "040904E4"
    QString language; // its language name
    uint16_t codePage = 0;
    QString line; // "True Translation<TAB>[English (United States) -- Windows, Multilingual]"
};
std::optional<ForcedTranslation> forceTranslation(const VersionViewData& view);
// "Fo&rce..." shows when the fixed list has more than one line, the string list none, the
// block holds more than its fixed part, and fewer than two translations are declared.
bool forceOffered(const VersionViewData& view, int fixedLineCount, int stringLineCount, int translationCount);

// The Copy report: the two captions, then the three headings with their lines, CR LF
// after each line.
QString versionReport(const QString& mainCaption, const QString& path, const QStringList& fixedLines,
                      const QStringList& stringLines, const QStringList& translationEntries);

// "quillmar --version-info FILE [--json]": the report that Copy gives right after the
// viewer opens (the first translation's strings), or one JSON line (common/JsonLines.h)
// with the file, its host path, the fixed fields and every declared translation's strings;
// when none is declared, the one the forced search finds is given with "declared": false.
// Exit code 0
// with a version resource, 1 without, 2 when the file cannot be read.
struct VersionInfoCommandResult {
    int code = 2;
    QString out;
    QString err;
};
VersionInfoCommandResult versionInfoCommand(const QString& file, bool json);
// The version fields of that JSON line: "versionInfo", and with a version resource
// "fixed" and "translations".
void addVersionInfoJson(QJsonObject& object, const VersionViewData& view);
