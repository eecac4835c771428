// The version information viewer's decoding: the fixed part, the translation table and
// the string tables of a version block, all looked up through VerQueryValue.
#include "viewers/VersionInfoData.h"

#include "common/JsonLines.h"
#include "common/Language.h"
#include "inspect/ModuleOrigin.h"
#include "platform/Codepages.h"
#include "platform/DllOverrides.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/FixedFileInfo.h"
#include "platform/HostNames.h"
#include "platform/ShownText.h"
#include "platform/Version.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

// Turns a version block into text lines, a report or JSON. Loading cuts the block to the limit and
// fills a VersionViewData with its header words, a copy of the fixed part and the declared
// translations; the later steps read only that view. String lookups go back to the kept block,
// with a translation code as part of the query path. When no translation is declared, the JSON
// output falls back on a search through likely codes. The command checks the file first, then
// loads the view and formats it one way or the other. This key order is also the order of the
// string lines.
const char* const kVersionStringKeys[12] = {"Comments",        "CompanyName",      "FileDescription",
                                            "FileVersion",     "InternalName",     "LegalCopyright",
                                            "LegalTrademarks", "OriginalFilename", "PrivateBuild",
                                            "ProductName",     "ProductVersion",   "SpecialBuild"};

namespace {

// The fixed part as the viewer copied it: always whole, the rest of what the block held zero.
FixedFileInfo fixedInfo(const VersionViewData& v) {
    // When the reader yields nothing, a default FixedFileInfo stands in, so callers can use the
    // fields without a check.
    return readFixedFileInfo(ByteReader(v.fixed.data(), v.fixed.size())).value_or(FixedFileInfo{});
}

// The four parts of a version or date: high and low word of the MS dword, then of the LS.
QString fourParts(uint32_t ms, uint32_t ls) {
    // For example MS 0x00060001 and LS 0x1DB10000 give "6.1.7601.0".
    return QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFFu).arg(ls >> 16).arg(ls & 0xFFFFu);
}

// Pads with zeros to four digits but does not cut a larger value; the callers here pass 16-bit
// words, so four digits always come out.
QString hex4(unsigned value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Language first, then code page, the way string tables are named: 0x0409 and 1252 (0x04E4) give
// "040904E4".
QString translationCode(uint16_t language, uint16_t codePage) {
    return hex4(language) + hex4(codePage);
}

// The count returned by the lookup decides how much of the name is kept; a count of 0 gives an
// empty name.
QString languageName(uint16_t language) {
    QString name;
    const int n = VerLanguageName(language, name, 49);
    return name.left(n);
}

// One value of a string table: the bytes up to the first NUL in code page 1252, without
// trailing blanks. Empty when the key is missing.
QString stringValue(const VersionViewData& view, const QString& translation, const char* key) {
    const void* value = nullptr;
    uint32_t len = 0;
    // Builds a path such as \StringFileInfo\040904E4\CompanyName.
    const QString path = QStringLiteral("\\StringFileInfo\\") + translation + QLatin1Char('\\') +
                         QLatin1String(key);
    // The empty test comes first so that no query runs on a block without bytes; a key that is
    // found but has no value pointer counts as missing too.
    if (view.data.empty() ||
        !VerQueryValue(view.data.data(), uint32_t(view.data.size()), path, &value, &len) || !value)
        return QString();
    const auto* bytes = static_cast<const char*>(value);
    // Bounded by len, so a value without a NUL ends at its stated length instead of running on
    // into the block.
    const size_t n = strnlen(bytes, len);
    QString text = ansiToUnicode(bytes, qsizetype(n));
    qsizetype end = text.size();
    // Only blanks at the end go, leading ones stay. A value made of blanks alone becomes empty,
    // and versionStrings then leaves it out.
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// Asks only whether the key exists, so an InternalName with an empty value still counts as a hit.
// The caller must make sure the block is not empty; forceTranslation does so before its loops.
bool hasInternalName(const VersionViewData& view, const QString& translation) {
    const void* value = nullptr;
    uint32_t len = 0;
    return VerQueryValue(view.data.data(), uint32_t(view.data.size()),
                         QStringLiteral("\\StringFileInfo\\") + translation + QStringLiteral("\\InternalName"),
                         &value, &len);
}

// The code pages and languages of the forced search, in the order they are tried.
constexpr uint16_t kForcedCodePages[] = {1252, 0, 932, 949, 950, 1200, 1250, 1251, 1253, 1254, 1255, 1256};

// Language identifiers with sublanguage 1 (33 of them), then sublanguage 2 (23), then two further
// French ones: 58 in all. With the twelve code pages the search makes at most 696 queries.
std::vector<uint16_t> forcedLanguages() {
    std::vector<uint16_t> languages;
    for (uint16_t l = 0x0401; l <= 0x0421; ++l)
        languages.push_back(l);
    for (uint16_t l = 0x0804; l <= 0x081A; ++l)
        languages.push_back(l);
    languages.push_back(0x0C0C);
    languages.push_back(0x100C);
    return languages;
}

} // namespace

// Marks the view present whatever the block holds, even when it is empty or too short for its
// header words; what cannot be read stays zero or empty.
VersionViewData versionViewFromBlock(std::vector<uint8_t> block, uint32_t offset) {
    VersionViewData v;
    v.present = true;
    v.offset = offset;
    // Cut before anything is read, so every later query is limited to the kept bytes. The header's
    // wLength is not adjusted and can therefore exceed data.size().
    if (block.size() > kVersionDataLimit) block.resize(kVersionDataLimit);
    v.data = std::move(block);
    if (v.data.size() >= 4) {
        // The words are stored low byte first: bytes 34 03 give 0x0334, which is 820.
        v.wLength = uint16_t(v.data[0] | v.data[1] << 8);
        v.wValueLength = uint16_t(v.data[2] | v.data[3] << 8);
    }
    // No bytes means nothing to query; the fixed part stays zero and no translation is listed.
    if (v.data.empty()) return v;
    const auto size = uint32_t(v.data.size());
    const void* value = nullptr;
    uint32_t len = 0;
    // The copy is bounded by the smaller of the value's length and the array, so a long value
    // cannot overrun it and a short one leaves the zeros behind it in place.
    if (VerQueryValue(v.data.data(), size, QStringLiteral("\\"), &value, &len) && value)
        std::memcpy(v.fixed.data(), value, std::min(len, kFixedFileInfoSize));

    // Reset so that the second query cannot be judged by what the first one left behind.
    value = nullptr;
    len = 0;
    if (VerQueryValue(v.data.data(), size, QStringLiteral("\\VarFileInfo\\Translation"), &value, &len) && value) {
        const auto* p = static_cast<const uint8_t*>(value);
        // Each entry takes four bytes, and an incomplete one at the end is ignored: a length of 10
        // gives the entries at 0 and 4. Bytes 09 04 E4 04 read as language 0x0409 and code page
        // 1252.
        for (uint32_t i = 0; i + 4 <= len; i += 4) {
            const auto language = uint16_t(p[i] | p[i + 1] << 8);
            const auto codePage = uint16_t(p[i + 2] | p[i + 3] << 8);
            // Both lists grow together, so one index serves a code and its entry;
            // addVersionInfoJson relies on this. A code page without a name leaves the entry
            // ending after the dashes.
            v.translationCodes.push_back(translationCode(language, codePage));
            v.translationEntries << languageName(language) + QStringLiteral(" -- ") + codePageName(codePage);
        }
    }
    return v;
}

// A size of 0 is the one case that gives a view with present false; the handle is passed on as the
// offset to show.
VersionViewData loadVersionView(const QString& path) {
    uint32_t handle = 0;
    uint32_t size = GetFileVersionInfoSize(path, &handle);
    if (size == 0) return VersionViewData{};
    // Limits the allocation and the size asked for alike, so a huge resource costs no more than
    // the limit.
    size = std::min(size, kVersionDataLimit);
    std::vector<uint8_t> block(size, 0);
    // The block starts out as zeros, so bytes the call does not write read as zero. Whether the
    // view is present depends on the size alone.
    GetFileVersionInfo(path, handle, size, block.data());
    return versionViewFromBlock(std::move(block), handle);
}

// The position of a word in the table is its bit number. Bits above 5 have no word, so 0x40 alone
// reads "No File Flags".
QString fileFlagsText(uint32_t flags) {
    static const char* const words[] = {"Debug", "PreReleased", "Patched", "PrivateBuild", "InfoInferred",
                                        "SpecialBuild"};
    QStringList set;
    for (int bit = 0; bit < 6; ++bit)
        if (flags & (1u << bit)) set << QLatin1String(words[bit]);
    if (set.isEmpty()) return QStringLiteral("No File Flags");
    // Each word ends with a blank but SpecialBuild, the last of the table.
    QString text;
    // Flags 0x03 give "Debug PreReleased " with the blank at the end, while 0x21 gives "Debug
    // SpecialBuild" without one.
    for (const QString& w : set)
        text += w == QLatin1String("SpecialBuild") ? w : w + QLatin1Char(' ');
    return text;
}

// The high word names the base system and the low word the windowing system on it. Only exact
// values match, so a pairing not listed, such as 0x20001, is "Private".
QString fileOsText(uint32_t os) {
    switch (os) {
    case 0: return QStringLiteral("undefined or unknown");
    case 0x10000: return QStringLiteral("MS-DOS");
    case 0x20000: return QStringLiteral("OS/2 16");
    case 0x30000: return QStringLiteral("OS/2 32");
    case 0x40000: return QStringLiteral("Windows NT");
    case 1: return QStringLiteral("Windows (16 bit)");
    case 2: return QStringLiteral("PM 16");
    case 3: return QStringLiteral("PM 32");
    case 4: return QStringLiteral("Windows (32 bit)");
    case 0x10001: return QStringLiteral("Windows (16 bit) running with DOS");
    case 0x10004: return QStringLiteral("Windows (32 bit) running with DOS");
    case 0x20002: return QStringLiteral("OS/2 (16 bit) running with PM 16");
    case 0x30003: return QStringLiteral("OS/2 (32 bit) running with PM 32");
    case 0x40004: return QStringLiteral("Windows (32 bit) running with Windows NT");
    default: return QStringLiteral("Private");
    }
}

// Type 0 gives an empty text, not "Private"; 6 is not in the table and falls to the default.
QString fileTypeText(uint32_t type) {
    switch (type) {
    case 0: return QString();
    case 1: return QStringLiteral("Application");
    case 2: return QStringLiteral("Dynamic Link Library");
    case 3: return QStringLiteral("Device Driver");
    case 4: return QStringLiteral("Font");
    case 5: return QStringLiteral("Virtual Device Driver");
    case 7: return QStringLiteral("Static Link Library");
    default: return QStringLiteral("Private");
    }
}

// The subtype's meaning depends on the type: 1 is "Raster" for a font (type 4) but "Printer
// Driver" otherwise. Types that are neither font nor driver use the driver table too, so an
// application with subtype 0 shows "unknown".
QString fileSubtypeText(uint32_t type, uint32_t subtype) {
    if (type == 4) {
        switch (subtype) {
        case 1: return QStringLiteral("Raster");
        case 2: return QStringLiteral("Vector");
        case 3: return QStringLiteral("True Type");
        default: return QStringLiteral("Private");
        }
    }
    static const char* const drivers[] = {"unknown",          "Printer Driver",      "Keyboard Driver",
                                          "Language Driver",  "Display Driver",      "Mouse Driver",
                                          "Network Driver",   "System Driver",       "Installable Driver",
                                          "Sound Driver",     "Communications Driver"};
    // The bound keeps the index inside the eleven entries: 10 is the last name, 11 and up are
    // "Private".
    return subtype < std::size(drivers) ? QLatin1String(drivers[subtype]) : QStringLiteral("Private");
}

// Names each code page that the forced search tries, so a forced result always has a name here;
// other code pages give an empty text.
QString codePageName(uint16_t codePage) {
    switch (codePage) {
    case 0: return QStringLiteral("7-bit ASCII");
    case 932: return QStringLiteral("Windows, Japan (Shift - JIS X-0208)");
    case 949: return QStringLiteral("Windows, Korea (Shift - KSC 5601)");
    case 950: return QStringLiteral("Windows, Taiwan (GB5)");
    case 1200: return QStringLiteral("Unicode");
    case 1250: return QStringLiteral("Windows, Latin-2 (Eastern European)");
    case 1251: return QStringLiteral("Windows, Cyrillic");
    case 1252: return QStringLiteral("Windows, Multilingual");
    case 1253: return QStringLiteral("Windows, Greek");
    case 1254: return QStringLiteral("Windows, Turkish");
    case 1255: return QStringLiteral("Windows, Hebrew");
    case 1256: return QStringLiteral("Windows, Arabic");
    default: return QString();
    }
}

// Upper case is applied to the digits alone, so the prefix keeps its small x: 0x10000 gives
// "0x00010000".
QString fourBytesHex(uint32_t value) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// A present block always gives thirteen lines, with zeros where it has no fixed part. An absent
// one gives none, which also keeps forceOffered false.
QStringList fixedInfoLines(const VersionViewData& v) {
    if (!v.present) return {};
    const QString tab = QStringLiteral("\t");
    const FixedFileInfo f = fixedInfo(v);
    const uint32_t type = f.dwFileType;
    // The offset appears in hex and decimal: 6720 shows as "0x00001A40 (6720)".
    return {
        QStringLiteral("Offset\t0x") + QStringLiteral("%1").arg(v.offset, 8, 16, QLatin1Char('0')).toUpper() +
            QStringLiteral(" (%1)").arg(v.offset),
        QStringLiteral("Total Length\t%1 Bytes").arg(v.wLength),
        QStringLiteral("Fixed Length\t%1 Bytes").arg(v.wValueLength),
        QStringLiteral("Signature") + tab + fourBytesHex(f.dwSignature),
        QStringLiteral("Structure Version") + tab + fourBytesHex(f.dwStrucVersion),
        QStringLiteral("File Version") + tab + fourParts(f.dwFileVersionMS, f.dwFileVersionLS),
        QStringLiteral("Product Version") + tab + fourParts(f.dwProductVersionMS, f.dwProductVersionLS),
        QStringLiteral("File Flags Mask") + tab + fourBytesHex(f.dwFileFlagsMask),
        QStringLiteral("File Flags") + tab + fileFlagsText(f.dwFileFlags),
        QStringLiteral("File OS") + tab + fileOsText(f.dwFileOS),
        QStringLiteral("File Type") + tab + fileTypeText(type),
        QStringLiteral("File Subtype") + tab + fileSubtypeText(type, f.dwFileSubtype),
        QStringLiteral("File Date") + tab + fourParts(f.dwFileDateMS, f.dwFileDateLS),
    };
}

// Queries the twelve standard keys one by one instead of walking the table, so a string under
// another key is not listed. Missing and blank values are skipped alike.
std::vector<VersionString> versionStrings(const VersionViewData& view, const QString& translation) {
    std::vector<VersionString> strings;
    for (const char* key : kVersionStringKeys) {
        QString value = stringValue(view, translation, key);
        if (!value.isEmpty()) strings.push_back({QLatin1String(key), std::move(value)});
    }
    return strings;
}

// Control characters are replaced here and not in versionStrings, whose callers get the value as
// decoded.
QString versionStringLine(const VersionString& s) {
    return s.key + QLatin1Char('\t') + textWithoutControls(s.value);
}

// Empty when the translation has no string table or only blank values, a state that forceOffered
// tests through the line count.
QStringList stringInfoLines(const VersionViewData& view, const QString& translation) {
    QStringList lines;
    for (const VersionString& s : versionStrings(view, translation))
        lines << versionStringLine(s);
    return lines;
}

// Code pages are the outer loop, so every language is tried with 1252 before the next code page. A
// block with 040904E4 is found at the ninth query, after 0x0401 to 0x0408. The early return on an
// empty block is what hasInternalName depends on.
std::optional<ForcedTranslation> forceTranslation(const VersionViewData& view) {
    if (view.data.empty()) return std::nullopt;
    const std::vector<uint16_t> languages = forcedLanguages();
    for (const uint16_t codePage : kForcedCodePages) {
        for (const uint16_t language : languages) {
            const QString code = translationCode(language, codePage);
            if (!hasInternalName(view, code)) continue;
            ForcedTranslation found;
            found.code = code;
            found.language = languageName(language);
            found.codePage = codePage;
            found.line = QStringLiteral("True Translation\t[") + found.language + QStringLiteral(" -- ") +
                         codePageName(codePage) + QLatin1Char(']');
            return found;
        }
    }
    return std::nullopt;
}

// The lengths compared are the block's own header words, not the size of the kept data, so cutting
// the block does not change the answer.
bool forceOffered(const VersionViewData& view, int fixedLineCount, int stringLineCount, int translationCount) {
    return fixedLineCount > 1 && stringLineCount == 0 && view.wLength > view.wValueLength && translationCount < 2;
}

// Joins the given lines unchanged. An empty list still leaves its heading, so the three sections
// are always present.
QString versionReport(const QString& mainCaption, const QString& path, const QStringList& fixedLines,
                      const QStringList& stringLines, const QStringList& translationEntries) {
    const QString crlf = QStringLiteral("\r\n");
    QString text = mainCaption + crlf + crlf + path + crlf + crlf;
    text += QStringLiteral("FIXED_FILE_INFO") + crlf;
    for (const QString& line : fixedLines)
        text += line + crlf;
    text += crlf + QStringLiteral("STRING_FILE_INFO") + crlf;
    for (const QString& line : stringLines)
        text += line + crlf;
    text += crlf + QStringLiteral("TRANSLATION_TABLES") + crlf;
    for (const QString& entry : translationEntries)
        text += entry + crlf;
    return text;
}

namespace {

// Uses the same lookup as the text lines, but as key and value; a translation without strings
// gives an empty object.
QJsonObject stringsObject(const VersionViewData& view, const QString& code) {
    QJsonObject strings;
    for (const VersionString& s : versionStrings(view, code))
        strings.insert(withoutControls(s.key), textWithoutControls(s.value));
    return strings;
}

// Type, subtype, system and flags go out as number and text, since different numbers can share the
// text "Private". The 32-bit fields are widened to qint64 so that values from 0x80000000 up do not
// turn negative.
QJsonObject fixedObject(const VersionViewData& v) {
    const FixedFileInfo f = fixedInfo(v);
    const uint32_t type = f.dwFileType;
    QJsonObject o;
    o.insert(QStringLiteral("offset"), qint64(v.offset));
    o.insert(QStringLiteral("totalLength"), v.wLength);
    o.insert(QStringLiteral("fixedLength"), v.wValueLength);
    o.insert(QStringLiteral("signature"), fourBytesHex(f.dwSignature));
    o.insert(QStringLiteral("structureVersion"), fourBytesHex(f.dwStrucVersion));
    o.insert(QStringLiteral("fileVersion"), fourParts(f.dwFileVersionMS, f.dwFileVersionLS));
    o.insert(QStringLiteral("productVersion"), fourParts(f.dwProductVersionMS, f.dwProductVersionLS));
    o.insert(QStringLiteral("fileFlagsMask"), fourBytesHex(f.dwFileFlagsMask));
    o.insert(QStringLiteral("fileFlags"), qint64(f.dwFileFlags));
    o.insert(QStringLiteral("fileFlagsText"), fileFlagsText(f.dwFileFlags));
    o.insert(QStringLiteral("fileOS"), qint64(f.dwFileOS));
    o.insert(QStringLiteral("fileOSText"), fileOsText(f.dwFileOS));
    o.insert(QStringLiteral("fileType"), qint64(type));
    o.insert(QStringLiteral("fileTypeText"), fileTypeText(type));
    o.insert(QStringLiteral("fileSubtype"), qint64(f.dwFileSubtype));
    o.insert(QStringLiteral("fileSubtypeText"), fileSubtypeText(type, f.dwFileSubtype));
    o.insert(QStringLiteral("fileDate"), fourParts(f.dwFileDateMS, f.dwFileDateLS));
    return o;
}

} // namespace

// "versionInfo" is written even without a resource, so a reader can test it before looking for the
// other two fields.
void addVersionInfoJson(QJsonObject& object, const VersionViewData& view) {
    object.insert(QStringLiteral("versionInfo"), view.present);
    if (view.present) {
        object.insert(QStringLiteral("fixed"), fixedObject(view));
        QJsonArray translations;
        // Shared by declared and forced translations, so both have the same four fields and differ
        // in "declared".
        const auto add = [&](const QString& code, const QString& name, bool declared) {
            QJsonObject t;
            t.insert(QStringLiteral("code"), code);
            t.insert(QStringLiteral("name"), name);
            t.insert(QStringLiteral("declared"), declared);
            t.insert(QStringLiteral("strings"), stringsObject(view, code));
            translations.append(t);
        };
        // value() returns an empty string for an index out of range, so a missing entry would not
        // stop the output.
        for (size_t i = 0; i < view.translationCodes.size(); ++i)
            add(view.translationCodes[i], view.translationEntries.value(qsizetype(i)), true);
        // The search runs only when nothing is declared, so a forced translation never stands
        // beside declared ones.
        if (view.translationCodes.empty())
            if (const auto forced = forceTranslation(view))
                add(forced->code, forced->language + QStringLiteral(" -- ") + codePageName(forced->codePage),
                    false);
        object.insert(QStringLiteral("translations"), translations);
    }
}

// The result starts with code 2, so the early returns for a missing, irregular or unreadable file
// need only set the message. The messages name the file as the user gave it, while the report uses
// the resolved path.
VersionInfoCommandResult versionInfoCommand(const QString& file, bool json) {
    VersionInfoCommandResult r;
    // The file as the details window names it: its DOS path where a drive reaches it.
    QString path = file;
    if (!isDosPath(file)) {
        // Made absolute before the drive lookup; when no drive reaches the file, the host path is
        // used instead.
        const QString host = absoluteHostPath(file);
        const QString dos = dosPathOf(host);
        path = dos.isEmpty() ? host : dos;
    }
    const FileStat st = statPath(path);
    if (!st.exists || !st.isRegular) {
        r.err = pick("quillmar: die Datei '", "quillmar: the file '") + file +
                (st.exists ? pick("' ist keine gewöhnliche Datei\n", "' is not a regular file\n")
                           : pick("' existiert nicht\n", "' does not exist\n"));
        return r;
    }
    // Opened only to test reading. Without this an unreadable file could end as "no version
    // information" with code 1 instead of 2.
    if (!openFileReader(path).valid()) {
        r.err = pick("quillmar: die Datei '", "quillmar: the file '") + file +
                pick("' kann nicht gelesen werden\n", "' cannot be read\n");
        return r;
    }

    const VersionViewData view = loadVersionView(path);
    // No return here: without a version resource the message goes to err, and the report or JSON
    // line is still produced with code 1.
    r.code = view.present ? 0 : 1;
    if (!view.present)
        r.err = pick("quillmar: '", "quillmar: '") + file +
                pick("' enthält keine Versionsinformation\n", "' holds no version information\n");
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("file"), withoutControls(path));
        hostPathJson(o, hostPathOf(path).value_or(path));
        const ModuleOriginFacts origin = moduleOriginOf(path);
        // The path may be DOS or host style, so the later of the two separators counts. In
        // C:\WIN\A.DLL it is at 6 and the name starts at 7; with no separator, -1 + 1 gives 0, the
        // whole path.
        const qsizetype nameAt =
            std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1;
        addOriginJson(o, origin,
                      libraryOverride(origin, QStringView(path).mid(nameAt), *prefixDllOverrides()));
        addVersionInfoJson(o, view);
        r.out = jsonLine(o);
        return r;
    }
    // front() needs a declared translation, hence the test. The text report shows the first
    // translation's strings only, and unlike the JSON it does not run the forced search.
    const QStringList strings =
        view.translationCodes.empty() ? QStringList() : stringInfoLines(view, view.translationCodes.front());
    QString text = versionReport(windowTitleText(), path, fixedInfoLines(view), strings, view.translationEntries);
    // Must come before the loop below, which would otherwise turn the CR of each line end into
    // "?".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Captions and box entries come from the program; the path may hold any byte.
    for (QChar& c : text)
        if (c != QLatin1Char('\n') && c != QLatin1Char('\t') && isControlCharacter(c.unicode())) c = QLatin1Char('?');
    // By now LF and tab are the only control characters left in the text.
    r.out = text;
    return r;
}
