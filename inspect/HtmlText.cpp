// The HTML-to-text scan: tags, line breaks, paragraph ends and entities, line by line.
#include "inspect/HtmlText.h"

#include "inspect/TextFile.h"
#include "platform/ByteReader.h"
#include "platform/Codepages.h"

#include <array>
#include <utility>

namespace {

struct Entity {
    const char* name;
    uint8_t code; // code page 1252 (the Latin-1 code points, but for nbsp and brvbar)
};

// The names the scan knows, case-sensitive. nbsp is a plain blank and brvbar the
// vertical bar, so that the text stays readable in any font; "div" is the division sign.
constexpr std::array<Entity, 84> entities = {{
    {"nbsp", 32},     {"quot", 34},     {"amp", 38},      {"lt", 60},       {"gt", 62},
    {"iexcl", 161},   {"cent", 162},    {"pound", 163},   {"curren", 164},  {"yen", 165},
    {"sect", 167},    {"copy", 169},    {"brvbar", 124},  {"laquo", 171},   {"shy", 173},
    {"reg", 174},     {"macr", 175},    {"deg", 176},     {"plusmn", 177},  {"sup2", 178},
    {"sup3", 179},    {"acute", 180},   {"micro", 181},   {"middot", 183},  {"cedil", 184},
    {"sup1", 185},    {"raquo", 187},   {"frac14", 188},  {"frac12", 189},  {"frac34", 190},
    {"iquest", 191},  {"times", 215},   {"szlig", 223},   {"Aacute", 193},  {"aacute", 225},
    {"Acirc", 194},   {"acirc", 226},   {"Ograve", 210},  {"ograve", 242},  {"Oacute", 211},
    {"oacute", 243},  {"Ocirc", 212},   {"ocirc", 244},   {"agrave", 224},  {"Agrave", 192},
    {"AElig", 198},   {"aelig", 230},   {"Atilde", 195},  {"atilde", 227},  {"Aring", 197},
    {"aring", 229},   {"Ccedil", 199},  {"ccedil", 231},  {"Egrave", 200},  {"egrave", 232},
    {"Eacute", 201},  {"eacute", 233},  {"Ecirc", 202},   {"ecirc", 234},   {"Igrave", 204},
    {"igrave", 236},  {"Iacute", 205},  {"iacute", 237},  {"Icirc", 206},   {"icirc", 238},
    {"Ntilde", 209},  {"ntilde", 241},  {"Otilde", 213},  {"otilde", 245},  {"Oslash", 216},
    {"oslash", 248},  {"Ugrave", 217},  {"ugrave", 249},  {"Uacute", 218},  {"uacute", 250},
    {"Ucirc", 219},   {"ucirc", 251},   {"Yacute", 221},  {"yacute", 253},  {"div", 247},
}};

// Letters with a diaeresis, by the first letter of a name containing "uml".
constexpr std::array<std::pair<char, uint8_t>, 11> umlauts = {{
    {'a', 228}, {'o', 246}, {'u', 252}, {'A', 196}, {'O', 214}, {'U', 220},
    {'e', 235}, {'E', 203}, {'i', 239}, {'I', 207}, {'y', 255},
}};

// Takes a byte of code page 1252, not a code point, so 128 gives the euro sign instead of a
// control character.
QString ansiCharacter(uint8_t code) {
    const char byte = char(code);
    return ansiToUnicode(&byte, 1);
}

// A plain decimal number: digits only, no sign, no leading zero (but "0" itself).
bool plainNumber(QStringView digits, unsigned& value) {
    if (digits.isEmpty() || (digits.size() > 1 && digits[0] == u'0')) return false;
    value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return false;
        // "65" runs through 6 to 65. htmlLineToText passes names of at most six characters, so
        // after the "#" at most five digits arrive and the value stays within 99999.
        value = value * 10 + unsigned(c.unicode() - u'0');
    }
    return true;
}

} // namespace

QString htmlEntityText(QStringView name) {
    unsigned code = 0;
    // A "#" name that is no plain number, such as "#065" or "#x41", falls through to the lookups
    // below, matches nothing there and comes back as it is.
    if (name.startsWith(u'#') && plainNumber(name.mid(1), code)) {
        if (code <= 0xFF) return ansiCharacter(uint8_t(code));
        // A surrogate is no character on its own.
        if (code < 0xD800 || code > 0xDFFF) {
            const char32_t point = code;
            // Codes above 0xFFFF become two UTF-16 units, so the result can be longer than one
            // QChar.
            return QString::fromUcs4(&point, 1);
        }
        return name.toString();
    }
    if (name.contains(u"uml", Qt::CaseInsensitive)) {
        // The bare name "uml" is the diaeresis on its own. Any longer name is decided by its first
        // letter alone: "ouml" finds 'o' and gives 246.
        if (name.size() == 3) return ansiCharacter(168);
        for (const auto& [letter, umlaut] : umlauts)
            if (name[0] == QLatin1Char(letter)) return ansiCharacter(umlaut);
        return name.toString();
    }
    // Case decides between capital and small letters: "Aacute" is 193, "aacute" 225. The names are
    // two to six characters long, the range htmlLineToText accepts; a longer one added to the
    // table would not be found from there.
    for (const Entity& e : entities)
        if (name == QLatin1String(e.name)) return ansiCharacter(e.code);
    return name.toString();
}

QString htmlLineToText(QStringView line, bool& insideTag) {
    QString out;
    out.reserve(line.size());
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        // The first '>' ends the tag, wherever it stands. Without one the rest of the line is
        // dropped and insideTag stays set for the next call.
        if (insideTag) {
            const qsizetype close = line.indexOf(u'>', i);
            if (close < 0) break;
            insideTag = false;
            i = close + 1;
            continue;
        }
        const QChar c = line[i];
        if (c == u'&') {
            const qsizetype semicolon = line.indexOf(u';', i + 1);
            const qsizetype length = semicolon < 0 ? -1 : semicolon - i - 1;
            // The length bounds keep an ordinary ampersand in the text: in "A & B" no semicolon
            // follows, so the "&" is copied and the scan moves on by one. An unknown name in range
            // loses its "&" and ";", so "&foo;" becomes "foo".
            if (length >= 2 && length <= 6) {
                out += htmlEntityText(line.mid(i + 1, length));
                i = semicolon + 1;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (c == u'<') {
            const QStringView four = line.mid(i, 4);
            // Exactly four characters are compared, so a form with attributes or blanks is dropped
            // below like any other tag, without a line break.
            if (four.compare(u"<br>", Qt::CaseInsensitive) == 0 || four.compare(u"</p>", Qt::CaseInsensitive) == 0) {
                out += QLatin1String("\r\n");
                i += 4;
                continue;
            }
            const qsizetype close = line.indexOf(u'>', i + 1);
            if (close < 0) {
                // The tag goes on in a later line; what stood before it on this one stays.
                insideTag = true;
                break;
            }
            i = close + 1;
            continue;
        }
        if (c == u'\n' || c == u'\r')
            out += QLatin1String("\r\n");
        else
            out += c;
        ++i;
    }
    // As "&nbsp;" has already become a plain blank, a line holding nothing else ends up empty here
    // and htmlBytesToText drops it. Blanks before a converted line break stay.
    qsizetype end = out.size();
    while (end > 0 && out[end - 1] == u' ')
        --end;
    out.truncate(end);
    return out;
}

QString htmlBytesToText(const QByteArray& page, bool cutAtEnd) {
    const QString text = decodeFileText(page, cutAtEnd);
    QString out;
    // Lives outside the loop so that a tag opened on one line still swallows text on the following
    // ones.
    bool insideTag = false;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString converted = htmlLineToText(QStringView(text).mid(start, end - start), insideTag);
        if (!converted.isEmpty()) {
            out += QLatin1String("\r\n");
            out += converted;
        }
        // Stepping over the LF makes CR LF one line end. In "a\r\n\r\nb" the lines start at 0, 3
        // and 5; the middle one is empty and dropped, which gives "\r\na\r\nb".
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    return out;
}

PageText htmlToText(const QString& hostPath) {
    PageText out;
    const ByteReader reader = ByteReader::openFile(hostPath);
    if (!reader.valid()) return out;
    const uint64_t wanted = std::min(reader.size(), htmlPageBytes);
    const QByteArray bytes = reader.bytesAvailable(0, wanted);
    // A short read counts as unreadable, so no partial text is returned as if it were the whole
    // page. An empty file that opens passes, with empty text.
    if (uint64_t(bytes.size()) != wanted) return out;
    out.readable = true;
    out.cut = reader.size() > htmlPageBytes;
    out.text = htmlBytesToText(bytes, out.cut);
    // Appended after the conversion because the scan would drop the marker's "<16M>" as a tag, or
    // all of it if the cut fell inside one.
    if (out.cut) out.text += QString::fromLatin1(htmlCutMarker);
    return out;
}
