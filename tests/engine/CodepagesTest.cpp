// Tests of the code page conversions: every ANSI byte round-trips, the charts' special
// rows come out right, and OEM text turns into the ANSI bytes a German user expects.
#include "platform/Codepages.h"
#include "tests/fixtures/QtPrinters.h"

#include <gtest/gtest.h>

TEST(Codepages, EveryAnsiByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = ansiToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(unicodeToAnsi(text), all);
}

TEST(Codepages, AnsiChartRows) {
    struct Case {
        uint8_t byte;
        char16_t unicode;
    } cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x84, 0x201E}, {0x8A, 0x0160},
        {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x96, 0x2013},
        {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC4, 0x00C4},
        {0xDF, 0x00DF}, {0xE4, 0x00E4}, {0xFF, 0x00FF}, {0x00, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        const char b = char(c.byte);
        const QString s = ansiToUnicode(&b, 1);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s.at(0).unicode(), c.unicode);
        EXPECT_EQ(unicodeToAnsi(QString(QChar(c.unicode))), QByteArray(1, b));
    }
}

TEST(Codepages, CharactersOutsideAnsiBecomeQuestionMarks) {
    EXPECT_EQ(unicodeToAnsi(QString::fromUtf8("a\u03A9b")), QByteArray("a?b"));
    EXPECT_EQ(unicodeToAnsi(QString(QChar(0x0080))), QByteArray("?"));
    // A character beyond the 16-bit plane is one character, not two.
    EXPECT_EQ(unicodeToAnsi(QString::fromUtf8("x\U0001F600y")), QByteArray("x?y"));
    EXPECT_EQ(unicodeToAnsi(QString::fromUtf8("Gr\u00FC\u00DFe \u20AC")), QByteArray("Gr\xFC\xDF"
                                                                                     "e \x80"));
}

TEST(Codepages, AnsiToUnicodeOfNothing) {
    EXPECT_TRUE(ansiToUnicode(QByteArray()).isEmpty());
    EXPECT_TRUE(ansiToUnicode(nullptr, 5).isEmpty());
    // Embedded NULs are bytes like any other.
    EXPECT_EQ(ansiToUnicode(QByteArray("a\0b", 3)).size(), 3);
}

TEST(Codepages, OemToAnsiInPlace) {
    struct Case {
        const char* name;
        QByteArray oem;
        QByteArray ansi;
    } cases[] = {
        {"ASCII unchanged", "C:\\WINDOWS\\x.ini", "C:\\WINDOWS\\x.ini"},
        {"German umlauts and sharp s", "\x84\x94\x81\x8E\x99\x9A\xE1", "\xE4\xF6\xFC\xC4\xD6\xDC\xDF"},
        {"accented letters", "\x82\x85\x87\xA4\xA5", "\xE9\xE0\xE7\xF1\xD1"},
        {"signs ANSI has", "\x9B\x9C\x9D\xF8\xF1\xFD\xAB\xAC\xE6\xFF",
         "\xA2\xA3\xA5\xB0\xB1\xB2\xBD\xBC\xB5\xA0"},
        {"florin", "\x9F", "\x83"},
        {"line drawing", "\xDA\xC4\xBF\xB3\xC0\xD9\xCD\xBA\xC5", "+-+|++-|+"},
        {"look-alikes", "\xE0\xE3\xF2\xF3\xF0\xF7\xFA\xA9", "ap><=~\xB7\xAC"},
        {"no counterpart", "\xB0\xDB\xEC\xFE", "____"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.oem;
        OemToAnsi(bytes);
        EXPECT_EQ(bytes, c.ansi);
        EXPECT_EQ(bytes.size(), c.oem.size());
    }
}

TEST(Codepages, OemToAnsiMapsEveryHighByteToSomething) {
    for (int b = 0x80; b < 0x100; ++b) {
        QByteArray one(1, char(b));
        OemToAnsi(one);
        ASSERT_EQ(one.size(), 1);
        EXPECT_NE(uint8_t(one[0]), 0) << b;
        // Where the OEM character exists in ANSI, the result is that very character.
        const QString u = oemToUnicode(QByteArray(1, char(b)));
        const QByteArray exact = unicodeToAnsi(u);
        if (exact != "?") {
            EXPECT_EQ(one, exact) << b;
        }
    }
}

TEST(Codepages, OemToUnicode) {
    EXPECT_EQ(oemToUnicode("Gr\x81\xE1"
                           "e"),
              QString::fromUtf8("Grüße"));
    EXPECT_EQ(oemToUnicode("\xC9\xCD\xBB"), QString::fromUtf8("╔═╗"));
    EXPECT_EQ(oemToUnicode("\xE3\xEC\xFB"), QString::fromUtf8("π∞√"));
    EXPECT_EQ(oemToUnicode("\x9E\xFF"), QString::fromUtf8("₧\u00A0"));
    EXPECT_EQ(oemToUnicode(QByteArray()), QString());
}

TEST(Codepages, AnsiUpperKeepsTheLengthAndTheLettersWithoutCapital) {
    struct Case {
        const char* text;
        const char* upper;
    };
    const std::vector<Case> cases = {
        {"user.exe", "USER.EXE"}, {"straße.dll", "STRAßE.DLL"}, // no "SS": the shown name must still name the
                                                                // file
        {"µ.dll", "µ.DLL"},                                     // the micro sign, not a Greek capital
        {"*ß*", "*ß*"},           {"àéîõüþ÷", "ÀÉÎÕÜÞ÷"},       {"ÿšœž", "ŸŠŒŽ"},
        {"ªº¹²", "ªº¹²"},         {"αβγ.ttf", "ΑΒΓ.TTF"}, // outside 1252: the simple capital
        {"ﬁ.dll", "ﬁ.DLL"},                               // a ligature has no one-character capital
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString upper = AnsiUpper(text);
        EXPECT_EQ(upper, QString::fromUtf8(c.upper));
        EXPECT_EQ(upper.size(), text.size());
    }
    // Every byte's character keeps a byte of 1252 when upper-cased, so a shown name can
    // be written back in the file's own code page.
    for (int b = 1; b < 0x100; ++b) {
        const QString one = ansiToUnicode(QByteArray(1, char(b)));
        EXPECT_EQ(ansiToUnicode(unicodeToAnsi(AnsiUpper(one))), AnsiUpper(one)) << b;
    }
}
