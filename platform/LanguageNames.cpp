// English names of the Windows language ids that version resources declare, from the
// layer's own table.
#include "platform/Version.h"

#include <algorithm>
#include <iterator>

namespace {

// Turns a 16-bit language id into an English display name, cut to the length a caller's buffer
// would allow. The lookup is a binary search over a constant table, so it shares no mutable state
// and needs no call order. An id the table lacks yields a fixed fallback text instead of a
// failure, and that text is cut by the same rule as a found name.
struct LanguageName {
    uint16_t id;
    // UTF-8 text, since one entry holds a non-ASCII letter; it must be decoded as such before its
    // characters are counted.
    const char* name;
};

// Sorted by id for the binary search below.
constexpr LanguageName kLanguages[] = {
    {0x0000, "Language Neutral"},
    {0x0401, "Arabic"},
    {0x0402, "Bulgarian"},
    {0x0403, "Catalan"},
    {0x0404, "Chinese (Taiwan)"},
    {0x0405, "Czech"},
    {0x0406, "Danish"},
    {0x0407, "German"},
    {0x0408, "Greek"},
    {0x0409, "English (United States)"},
    {0x040A, "Spanish (Traditional Sort)"},
    {0x040B, "Finnish"},
    {0x040C, "French"},
    {0x040D, "Hebrew"},
    {0x040E, "Hungarian"},
    {0x040F, "Icelandic"},
    {0x0410, "Italian"},
    {0x0411, "Japanese"},
    {0x0412, "Korean"},
    {0x0413, "Dutch"},
    {0x0414, "Norwegian (Bokmål)"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0417, "Rhaeto-Romanic"},
    {0x0418, "Romanian"},
    {0x0419, "Russian"},
    {0x041A, "Croatian"},
    {0x041B, "Slovak"},
    {0x041C, "Albanian"},
    {0x041D, "Swedish"},
    {0x041E, "Thai"},
    {0x041F, "Turkish"},
    {0x0420, "Urdu"},
    {0x0421, "Indonesian"},
    {0x0422, "Ukrainian"},
    {0x0423, "Belarusian"},
    {0x0424, "Slovenian"},
    {0x0425, "Estonian"},
    {0x0426, "Latvian"},
    {0x0427, "Lithuanian"},
    {0x0429, "Farsi"},
    {0x042A, "Vietnamese"},
    {0x042D, "Basque"},
    {0x042F, "Macedonian"},
    {0x0436, "Afrikaans"},
    {0x0438, "Faeroese"},
    {0x0439, "Hindi"},
    {0x043E, "Malay"},
    {0x0804, "Chinese (PRC)"},
    {0x0807, "German (Switzerland)"},
    {0x0809, "English (United Kingdom)"},
    {0x080A, "Spanish (Mexico)"},
    {0x080C, "French (Belgium)"},
    {0x0810, "Italian (Switzerland)"},
    {0x0813, "Dutch (Belgium)"},
    {0x0814, "Norwegian (Nynorsk)"},
    {0x0816, "Portuguese (Portugal)"},
    {0x081A, "Serbian (Latin)"},
    {0x081D, "Swedish (Finland)"},
    {0x0C04, "Chinese (Hong Kong)"},
    {0x0C07, "German (Austria)"},
    {0x0C09, "English (Australia)"},
    {0x0C0A, "Spanish (Modern Sort)"},
    {0x0C0C, "French (Canada)"},
    {0x0C1A, "Serbian (Cyrillic)"},
    {0x1004, "Chinese (Singapore)"},
    {0x1007, "German (Luxembourg)"},
    {0x1009, "English (Canada)"},
    {0x100A, "Spanish (Guatemala)"},
    {0x100C, "French (Switzerland)"},
    {0x1407, "German (Liechtenstein)"},
    {0x1409, "English (New Zealand)"},
    {0x140A, "Spanish (Costa Rica)"},
    {0x140C, "French (Luxembourg)"},
    {0x1809, "English (Ireland)"},
    {0x1C09, "English (South Africa)"},
    {0x2C0A, "Spanish (Argentina)"},
};

} // namespace

// A size of 5 turns "German" into "Germ" and returns 4; a size of 1, 0 or below gives an empty
// string and 0.
int VerLanguageName(uint16_t langId, QString& out, int size) {
    const auto* end = std::end(kLanguages);
    // Finds the first entry whose id is not below langId, which need not be a match: 0x0428 lands
    // on 0x0429.
    const auto* it = std::lower_bound(std::begin(kLanguages), end, langId,
                                      [](const LanguageName& l, uint16_t id) { return l.id < id; });
    // The end test must come first, because an id above 0x2C0A leaves nothing to dereference. The
    // equality test then keeps 0x0428 from being reported as "Farsi".
    const QString name = QString::fromUtf8(it != end && it->id == langId ? it->name : "Unknown language");
    // Like a text copied into a buffer of size characters, with room for its terminator.
    out = size > 0 ? name.left(size - 1) : QString();
    // Counts UTF-16 units after the cut, without the terminator.
    return int(out.size());
}
