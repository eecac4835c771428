// Code page 1252 (ANSI) and 437 (OEM) tables, written out from the published charts,
// and the conversions between them and Unicode.
#include "platform/Codepages.h"

#include <array>
#include <cstdint>

namespace {

// 1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined keep their own
// value as a C1 control, so that any byte read from a file can be written back.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98
};

// 437 bytes 0x80..0xFF. The low half is ASCII: the glyphs DOS drew for control bytes
// are not text, and file names and INI lines never hold them as such.
constexpr std::array<char16_t, 128> kOemHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

char16_t ansiChar(uint8_t b) {
    if (b >= 0x80 && b < 0xA0) return kAnsiHigh[b - 0x80];
    return b; // ASCII and 0xA0..0xFF coincide with Latin-1
}

char16_t oemChar(uint8_t b) {
    return b < 0x80 ? char16_t(b) : kOemHigh[b - 0x80];
}

// The 1252 byte of a Unicode character; 0 with ok=false when 1252 has none.
uint8_t ansiByte(char32_t c, bool& ok) {
    ok = true;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
    for (size_t i = 0; i < kAnsiHigh.size(); ++i)
        if (kAnsiHigh[i] == c) return uint8_t(0x80 + i);
    ok = false;
    return 0;
}

// For OEM characters that ANSI lacks: a look-alike where one is plain to see. Line
// drawing becomes the ASCII frame a DOS program would fall back to.
char oemFallback(char16_t c) {
    if (c == 0x2502 || c == 0x2551) return '|';
    if (c == 0x2500 || c == 0x2550) return '-';
    if (c >= 0x2500 && c <= 0x257F) return '+'; // corners, crossings and T pieces
    switch (c) {
    case 0x03B1:
        return 'a'; // alpha
    case 0x0393:
        return 'G'; // Gamma
    case 0x03C0:
        return 'p'; // pi
    case 0x03A3:
        return 'S'; // Sigma
    case 0x03C3:
        return 's'; // sigma
    case 0x03C4:
        return 't'; // tau
    case 0x03A6:
        return 'F'; // Phi
    case 0x0398:
        return 'T'; // Theta
    case 0x03A9:
        return 'O'; // Omega
    case 0x03B4:
        return 'd'; // delta
    case 0x03C6:
        return 'f'; // phi
    case 0x03B5:
        return 'e'; // epsilon
    case 0x20A7:
        return 'P'; // peseta
    case 0x2310:
        return char(0xAC); // reversed not sign -> not sign
    case 0x2219:
        return char(0xB7); // bullet operator -> middle dot
    case 0x221A:
        return 'v'; // square root
    case 0x207F:
        return 'n'; // superscript n
    case 0x2261:
        return '=';
    case 0x2265:
        return '>';
    case 0x2264:
        return '<';
    case 0x2248:
        return '~';
    default:
        return '_'; // shades, blocks, infinity, integral halves, square
    }
}

} // namespace

QString ansiToUnicode(const char* bytes, qsizetype n) {
    QString out;
    if (!bytes || n <= 0) return out;
    out.resize(n);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = QChar(ansiChar(uint8_t(bytes[i])));
    return out;
}

QString ansiToUnicode(const QByteArray& bytes) {
    return ansiToUnicode(bytes.constData(), bytes.size());
}

namespace {

template <typename Bytes> void appendAnsi(QStringView text, Bytes& out) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        // A character beyond the 16-bit plane is one character, so one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.push_back('?');
            ++i;
            continue;
        }
        bool ok = false;
        const uint8_t b = ansiByte(c, ok);
        out.push_back(ok ? char(b) : '?');
    }
}

} // namespace

QByteArray unicodeToAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    appendAnsi(text, out);
    return out;
}

void appendUnicodeAsAnsi(QStringView text, std::string& out) {
    appendAnsi(text, out);
}

void OemToAnsi(QByteArray& bytes) {
    const qsizetype n = bytes.size();
    char* p = bytes.data();
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(p[i]);
        if (b < 0x80) continue;
        const char16_t c = kOemHigh[b - 0x80];
        bool ok = false;
        const uint8_t a = ansiByte(c, ok);
        p[i] = ok ? char(a) : oemFallback(c);
    }
}

QString oemToUnicode(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(oemChar(uint8_t(bytes[i])));
    return out;
}

QString AnsiUpper(const QString& text) {
    QString out = text;
    const qsizetype n = out.size();
    QChar* p = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            if (c >= 'a' && c <= 'z') p[i] = QChar(char16_t(c - 0x20));
            continue;
        }
        if (c <= 0xFF) {
            // The Latin-1 half: à..þ have their capitals 0x20 below, except the
            // division sign; ÿ's capital is 1252's 0x9F. ß and µ have none.
            if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
                p[i] = QChar(char16_t(c - 0x20));
            else if (c == 0xFF)
                p[i] = QChar(char16_t(0x0178));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, p[i + 1].unicode());
            const char32_t up = QChar::toUpper(cp);
            if (QChar::requiresSurrogates(up)) {
                p[i] = QChar(QChar::highSurrogate(up));
                p[i + 1] = QChar(QChar::lowSurrogate(up));
            }
            ++i;
            continue;
        }
        bool ansi = false;
        ansiByte(c, ansi);
        if (ansi) {
            // š, œ, ž: the small letters of 1252's upper half have their capitals there.
            if (c == 0x0161)
                p[i] = QChar(char16_t(0x0160));
            else if (c == 0x0153)
                p[i] = QChar(char16_t(0x0152));
            else if (c == 0x017E)
                p[i] = QChar(char16_t(0x017D));
            continue;
        }
        const char32_t up = QChar::toUpper(char32_t(c));
        if (!QChar::requiresSurrogates(up)) p[i] = QChar(char16_t(up));
    }
    return out;
}
