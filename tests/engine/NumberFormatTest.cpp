// Tests of the number pictures with English and German separators, taken from WIN.INI
// [intl] and from the host locale.
#include "common/NumberFormat.h"
#include "platform/Profile.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Checks the number formatting functions under separators from WIN.INI and from the host locale.
// Each parameter row sets the environment and, if it has one, a WIN.INI; SetUp then clears the
// profile cache so that the formatter reads the new settings. The parameterised tests write their
// expectations once in English, and expect turns them into the German form where the row asks for
// it. Regions whose separators are no mere swap of comma and dot have a test of their own, which
// repeats the same setup for each case.
struct Separators {
    const char* name;
    QByteArray winIni; // empty: no [intl] entries, the host locale decides
    const char* lang;
    bool german;
};

const Separators kSeparators[] = {
    {"WIN.INI English", "[intl]\r\nsThousand=,\r\nsDecimal=.\r\n", "de_DE.UTF-8", false},
    {"WIN.INI German", "[intl]\r\nsThousand=.\r\nsDecimal=,\r\n", "en_US.UTF-8", true},
    {"host English", "", "en_US.UTF-8", false},
    {"host German", "", "de_DE.UTF-8", true},
};

class NumberFormatTest : public ::testing::TestWithParam<Separators> {
  protected:
    fixture::TestPrefix prefix;
    QByteArray oldLang, oldAll;

    void SetUp() override {
        oldLang = qgetenv("LANG");
        oldAll = qgetenv("LC_ALL");
        // LC_ALL and LC_NUMERIC outrank LANG, so either would hide the language this row sets.
        qunsetenv("LC_ALL");
        qunsetenv("LC_NUMERIC");
        qputenv("LANG", GetParam().lang);
        if (!GetParam().winIni.isEmpty()) prefix.writeC("WINDOWS/WIN.INI", GetParam().winIni);
        // Must follow the writing of WIN.INI, or values cached for an earlier row could still be
        // used.
        clearProfileCache();
    }
    void TearDown() override {
        qputenv("LANG", oldLang);
        // An unset LC_ALL reads as empty and stays unset, as setting it to nothing is not the
        // same.
        if (!oldAll.isEmpty()) qputenv("LC_ALL", oldAll);
    }
    // Writes the expectation in English and swaps the separators for German.
    QString expect(const char* english) const {
        QString s = QString::fromUtf8(english);
        if (!GetParam().german) return s;
        // Each character is changed once, so 1,234.50 becomes 1.234,50. Two replacements in a row
        // would turn both separators into the same one.
        for (QChar& c : s) {
            if (c == u',')
                c = u'.';
            else if (c == u'.')
                c = u',';
        }
        return s;
    }
};

} // namespace

TEST_P(NumberFormatTest, Grouped) {
    // The zeros set a minimum of nine digits and no maximum: 7 is padded to 000,000,007, while
    // 4294967295 keeps all its ten digits.
    struct Case {
        uint64_t value;
        const char* zeros;   // "000,000,000"
        const char* grouped; // "###,###,###" and "###,##0"
    } cases[] = {
        {0, "000,000,000", "0"},
        {7, "000,000,007", "7"},
        {999, "000,000,999", "999"},
        {1000, "000,001,000", "1,000"},
        {123456, "000,123,456", "123,456"},
        {1234567, "001,234,567", "1,234,567"},
        {999999999, "999,999,999", "999,999,999"},
        {4294967295u, "4,294,967,295", "4,294,967,295"},
        {UINT64_MAX, "18,446,744,073,709,551,615", "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatGrouped(c.value, true), expect(c.zeros));
        EXPECT_EQ(formatGrouped(c.value, false), expect(c.grouped));
        // Doubles hold whole numbers exactly up to 2^53. UINT64_MAX would be rounded to 2^64 and
        // print other digits, so it goes through formatGrouped only.
        if (c.value < (uint64_t(1) << 53)) {
            EXPECT_EQ(formatNumber(double(c.value), "000,000,000"), expect(c.zeros));
            EXPECT_EQ(formatNumber(double(c.value), "###,###,###"), expect(c.grouped));
            EXPECT_EQ(formatNumber(double(c.value), "###,##0"), expect(c.grouped));
        }
    }
    EXPECT_EQ(formatNumber(-1234.4, "###,##0"), expect("-1,234"));
    // Half rounds away from zero; rounding to even would give 1,234.
    EXPECT_EQ(formatNumber(1234.5, "###,##0"), expect("1,235"));
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(formatNumber(-0.2, "###,###,###"), "0");
}

TEST_P(NumberFormatTest, TwoDecimals) {
    // The doubles nearest to 1.005 and 2.675 lie just below those numbers, so rounding their exact
    // binary value would give 1.00 and 2.67. The expected 1.01 and 2.68 need rounding by the
    // decimal digits as written.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.00"},       {1.5, "1.50"},       {0.05, "0.05"},
        {12.345, "12.35"}, // half away from zero
        {1.005, "1.01"},   {2.675, "2.68"},     {0.994, "0.99"},
        {0.995, "1.00"},   {9.999, "10.00"},    {1234567.1, "1234567.10"}, // no grouping in this picture
        {-1.5, "-1.50"},   {-12.345, "-12.35"}, {-0.001, "0.00"},
        {1e-300, "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatTwoDecimals(c.value), expect(c.text));
        EXPECT_EQ(formatNumber(c.value, "###0.00"), expect(c.text));
    }
}

TEST_P(NumberFormatTest, UpToThreeDecimals) {
    // The optional decimals drop their trailing zeros but the separator stays: 1.9996 rounds to
    // 2.000 and prints as 2. with the point.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2, "2."},      {0, "0."},       {0.5, "0.5"},           {1.23456, "1.235"}, {5.08, "5.08"},
        {2.54, "2.54"}, {0.0004, "0."},  {0.0005, "0.001"},      {1.9996, "2."},     {1440, "1440."},
        {-2.5, "-2.5"}, {-0.0001, "0."}, {123456.7, "123456.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatUpToThreeDecimals(c.value), expect(c.text));
        EXPECT_EQ(formatNumber(c.value, "#0.###"), expect(c.text));
    }
    // The metafile example: 2880 x 1440 units at 1440 per inch.
    EXPECT_EQ(formatUpToThreeDecimals(2880.0 / 1440) + "x" + formatUpToThreeDecimals(1440.0 / 1440),
              expect("2.x1."));
    // The same 2 inches in centimetres; no trace of the binary arithmetic may show behind 5.08.
    EXPECT_EQ(formatUpToThreeDecimals(2.54 * 2880 / 1440), expect("5.08"));
}

TEST_P(NumberFormatTest, NoNumberGivesNoText) {
    // Infinity has no digits to print any more than NaN has, so all three give an empty text in
    // every picture.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        EXPECT_EQ(formatTwoDecimals(v), QString());
        EXPECT_EQ(formatUpToThreeDecimals(v), QString());
        EXPECT_EQ(formatNumber(v, "###,###,###"), QString());
    }
    // The largest doubles still come out whole.
    EXPECT_EQ(formatTwoDecimals(1e300).size(), 301 + 3);
    // The double nearest to 1e25 is exactly this number, so its true digits are printed, not a one
    // followed by zeros.
    EXPECT_EQ(formatNumber(1e25, "###,##0"), expect("10,000,000,000,000,000,905,969,664"));
}

TEST(NumberFormat, PicturesTakeEachRegionsOwnSeparators) {
    const QString nbsp(QChar(0x00A0));
    const QString apostrophe(QChar(0x2019));
    // An empty sThousand is a setting of its own and turns grouping off, while the missing
    // sDecimal still comes from the German host. A sThousand of ten megabytes is passed over, and
    // the host's dot groups the digits.
    struct Case {
        const char* name;
        QByteArray winIni; // empty: none
        const char* lang;
        QString grouped, zeros, twoDecimals;
    } cases[] = {
        {"Swiss host", "", "de_CH.UTF-8", "1" + apostrophe + "234" + apostrophe + "567",
         "001" + apostrophe + "234" + apostrophe + "567", "1234.50"},
        {"French host", "", "fr_FR.UTF-8", "1" + nbsp + "234" + nbsp + "567",
         "001" + nbsp + "234" + nbsp + "567", "1234,50"},
        {"empty sThousand in WIN.INI", "[intl]\r\nsThousand=\r\n", "de_DE.UTF-8", "1234567", "001234567",
         "1234,50"},
        {"ten megabytes of sThousand", "[intl]\r\nsThousand=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n",
         "de_DE.UTF-8", "1.234.567", "001.234.567", "1234,50"},
    };
    fixture::ScopedEnv all("LC_ALL"), numeric("LC_NUMERIC"), lang("LANG");
    all.unset();
    numeric.unset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prefix for each case, so that no WIN.INI of an earlier case is found by a later
        // one.
        fixture::TestPrefix prefix;
        lang.set(c.lang);
        if (!c.winIni.isEmpty()) prefix.writeC("WINDOWS/WIN.INI", c.winIni);
        clearProfileCache();
        EXPECT_EQ(formatGrouped(1234567, false), c.grouped);
        EXPECT_EQ(formatGrouped(1234567, true), c.zeros);
        EXPECT_EQ(formatTwoDecimals(1234.5), c.twoDecimals);
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, NumberFormatTest, ::testing::ValuesIn(kSeparators),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Test names may hold only letters, digits and underscores: "WIN.INI
                             // English" becomes WIN_INI_English.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
