// Tests of the regional settings: which locale variable decides each value, the host
// locale's own separators, and WIN.INI [intl] entries taking precedence over the host
// locale where they hold a sensible value.
#include "platform/Regional.h"
#include "listing/Listing.h"
#include "platform/Profile.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks how number, date, time and language settings are put together from locale names and from
// WIN.INI. hostRegionalSettings gets the locale names as arguments, while regionalSettings reads
// the process environment and the prefix's WIN.INI on top of it. Tests of the latter therefore set
// up a prefix and a LocaleEnv first, and call clearProfileCache after writing WIN.INI, before they
// ask for values. One test follows the separators on into a listing's size texts and sum.
const RegionalSettings kGerman{".", ",", "dd.MM.yyyy", "HH:mm:ss", "deu"};
const RegionalSettings kEnglish{",", ".", "M/d/yyyy", "HH:mm:ss", "enu"};
// Has a place in code page 1252, so it can be kept as a separator.
const QString kNoBreakSpace(QChar(0x00A0));
const QString kSwissApostrophe(QChar(0x2019)); // 0x92 in code page 1252

// Compares field by field, so that a failure names the setting that differs.
void expectSame(const RegionalSettings& got, const RegionalSettings& want) {
    EXPECT_EQ(got.sThousand, want.sThousand);
    EXPECT_EQ(got.sDecimal, want.sDecimal);
    EXPECT_EQ(got.sShortDate, want.sShortDate);
    EXPECT_EQ(got.sTimeFormat, want.sTimeFormat);
    EXPECT_EQ(got.sLanguage, want.sLanguage);
}

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnv {
  public:
    // A null pointer unsets the variable. All five are given each time, so nothing from the locale
    // of the test run can leak in.
    LocaleEnv(const char* lcAll, const char* lcNumeric, const char* lcTime, const char* lcMessages,
              const char* lang) {
        set("LC_ALL", lcAll);
        set("LC_NUMERIC", lcNumeric);
        set("LC_TIME", lcTime);
        set("LC_MESSAGES", lcMessages);
        set("LANG", lang);
    }
    ~LocaleEnv() {
        // A null array means the variable was not set before and is unset again. One that was set
        // but empty was saved as empty, not null, and gets its empty value back.
        for (auto& [name, value] : saved_) {
            if (value.isNull())
                ::unsetenv(name);
            else
                ::setenv(name, value.constData(), 1);
        }
    }

  private:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Copied before the variable changes, since setenv may invalidate the pointer that getenv
        // returned.
        saved_.push_back({name, old ? QByteArray(old) : QByteArray()});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

} // namespace

// For each category LC_ALL comes first, then the category's own variable, then LANG; an empty
// string counts as not set. Separators follow the exact locale, but date and language know only
// German and everything else: de_AT gets a no-break space with German dates, fr_FR its own
// separators with English dates. The language code must be exactly "de", so dexx_XX is not German.
TEST(Regional, HostLocaleDecidesEachCategory) {
    struct Case {
        const char* name;
        QString lcAll, lcNumeric, lcTime, lcMessages, lang;
        RegionalSettings want;
    } cases[] = {
        {"German LANG", "", "", "", "", "de_DE.UTF-8", kGerman},
        {"Austrian with modifier", "", "", "", "", "de_AT@euro",
         RegionalSettings{kNoBreakSpace, ",", "dd.MM.yyyy", "HH:mm:ss", "deu"}},
        {"language only", "", "", "", "", "de", kGerman},
        {"English LANG", "", "", "", "", "en_US.UTF-8", kEnglish},
        {"British", "", "", "", "", "en_GB.UTF-8", kEnglish},
        {"French counts as English texts", "", "", "", "", "fr_FR.UTF-8",
         RegionalSettings{kNoBreakSpace, ",", "M/d/yyyy", "HH:mm:ss", "enu"}},
        {"C locale", "", "", "", "", "C", kEnglish},
        {"nothing set", "", "", "", "", "", kEnglish},
        {"not German that starts with de", "", "", "", "", "dexx_XX", kEnglish},
        {"LC_ALL beats everything", "en_US.UTF-8", "de_DE", "de_DE", "de_DE", "de_DE", kEnglish},
        {"LC_ALL German beats English rest", "de_DE", "en_US", "en_US", "en_US", "en_US", kGerman},
        {"categories beat LANG", "", "de_DE", "de_DE", "de_DE", "en_US", kGerman},
        {"only numbers German", "", "de_DE", "", "", "en_US",
         RegionalSettings{".", ",", "M/d/yyyy", "HH:mm:ss", "enu"}},
        {"only time German", "", "", "de_DE.UTF-8", "", "C",
         RegionalSettings{",", ".", "dd.MM.yyyy", "HH:mm:ss", "enu"}},
        {"only messages German", "", "", "", "de_DE.UTF-8", "en_US",
         RegionalSettings{",", ".", "M/d/yyyy", "HH:mm:ss", "deu"}},
        {"English messages on a German desktop", "", "", "", "C.UTF-8", "de_DE.UTF-8",
         RegionalSettings{".", ",", "dd.MM.yyyy", "HH:mm:ss", "enu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(hostRegionalSettings(c.lcAll, c.lcNumeric, c.lcTime, c.lcMessages, c.lang), c.want);
    }
}

TEST(Regional, HostLocaleGivesItsOwnSeparatorsAsAnsi) {
    struct Case {
        const char* locale;
        QString thousand, decimal;
    } cases[] = {
        {"de_CH.UTF-8", kSwissApostrophe, "."}, // in code page 1252: kept
        {"it_CH", kSwissApostrophe, "."},
        {"fr_FR.UTF-8", kNoBreakSpace, ","}, // the narrow no-break space U+202F is not
        {"fr_CH", kNoBreakSpace, ","},
        {"sv_SE.UTF-8", kNoBreakSpace, ","},
        {"de_DE.UTF-8", ".", ","},
        {"pt_BR", ".", ","},
        {"en_US.UTF-8", ",", "."},
        {"ar_EG.UTF-8", ",", "."}, // Arabic separators have no ANSI form
        {"C.UTF-8", ",", "."},
        {"POSIX", ",", "."},
        {"xx_YY", ",", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Only the numeric category is given, so the separators cannot come from another one.
        const RegionalSettings r = hostRegionalSettings("", c.locale, "", "", "");
        EXPECT_EQ(r.sThousand, c.thousand);
        EXPECT_EQ(r.sDecimal, c.decimal);
    }
}

TEST(Regional, WinIniIntlEntriesWin) {
    fixture::TestPrefix prefix;
    LocaleEnv env(nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8");
    // Also loads the state without a WIN.INI, which the file written next has to replace.
    expectSame(regionalSettings(), kGerman); // no WIN.INI yet

    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[windows]\r\nsThousand=x\r\n"
                                                "[intl]\r\n"
                                                "sThousand=,\r\n"
                                                "sDecimal=.\r\n"
                                                "sShortDate=M/d/yy\r\n"
                                                "sTimeFormat=h:mm:ss tt\r\n"
                                                "sLanguage=enu\r\n"));
    // Profile contents are cached; without this the new file might go unnoticed. The sThousand=x
    // under [windows] must not count, as only [intl] is read.
    clearProfileCache();
    expectSame(regionalSettings(), RegionalSettings{",", ".", "M/d/yy", "h:mm:ss tt", "enu"});
}

TEST(Regional, PresentWinIniKeysAreTheValueUnlessNotSensible) {
    fixture::TestPrefix prefix;
    LocaleEnv env(nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8");
    struct Case {
        const char* name;
        QByteArray intl;
        RegionalSettings want;
    } cases[] = {
        {"missing keys: the host", "iCountry=49\r\n", kGerman},
        {"empty keys are the value", "sThousand=\r\nsShortDate=\r\nsTimeFormat=\r\nsLanguage=\r\n",
         RegionalSettings{"", ",", "", "", ""}},
        {"an empty decimal sign would join the digits", "sDecimal=\r\n", kGerman},
        {"three characters are a separator", "sThousand=abc\r\nsDecimal=' '\r\n",
         RegionalSettings{"abc", "' '", "dd.MM.yyyy", "HH:mm:ss", "deu"}},
        {"four are not", "sThousand=abcd\r\nsDecimal=;;;;\r\nsLanguage=deut\r\n", kGerman},
        {"pictures up to eighty characters", "sShortDate=" + QByteArray(80, 'd') + "\r\n",
         RegionalSettings{".", ",", QString(80, u'd'), "HH:mm:ss", "deu"}},
        {"a longer picture is none", "sShortDate=" + QByteArray(81, 'd') + "\r\n", kGerman},
        {"a digit is no separator", "sThousand=1\r\nsDecimal=0\r\n", kGerman},
        {"a control character splits list lines", "sThousand=\x01\r\nsDecimal=,\x1B\r\nsTimeFormat=H\x07\r\n",
         kGerman},
        {"ANSI separators", "sThousand=\x92\r\nsDecimal=\xB7\r\n",
         RegionalSettings{kSwissApostrophe, QString(QChar(0xB7)), "dd.MM.yyyy", "HH:mm:ss", "deu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefix.writeC("WINDOWS/WIN.INI", "[intl]\r\n" + c.intl);
        // Every case rewrites the same WIN.INI, so the previous case's entries must be dropped
        // first.
        clearProfileCache();
        expectSame(regionalSettings(), c.want);
    }
}

TEST(Regional, HugeSeparatorLeavesTheListingsNumbersSane) {
    fixture::TestPrefix prefix;
    LocaleEnv env(nullptr, nullptr, nullptr, nullptr, "en_US.UTF-8");
    // Ten million characters are far above the limit of three, so the host's comma remains.
    // Otherwise each size text below would carry the separator twice.
    prefix.writeC("WINDOWS/WIN.INI",
                  "[intl]\r\nsThousand=" + QByteArray(10 * 1024 * 1024, '#') + "\r\nsDecimal=,\r\n");
    clearProfileCache();
    constexpr int kFiles = 100;
    // Sizes run from 1000 to 1099 bytes. The zero-padded names sort in number order, so entry i of
    // the listing is file i.
    for (int i = 0; i < kFiles; ++i)
        prefix.writeC(QString("DATA/F%1.DLL").arg(i, 3, 10, QChar(u'0')), QByteArray(1000 + i, 'x'));
    ListingEngine engine;
    ListingRequest rq;
    rq.directory = "C:\\DATA";
    rq.pattern = "*.DLL";
    const ListingResult r = engine.run(rq);
    // Stops here if entries are missing, as the loop below indexes the facts up to kFiles.
    ASSERT_EQ(r.entryCount(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        // Sizes are padded to nine digits in groups of three: file 7 has 1007 bytes and shows as
        // 000,001,007.
        EXPECT_EQ(r.facts[size_t(i)].sizeText, QString("000,001,%1").arg(i, 3, 10, QChar(u'0')));
    }
    // 100 * 1000 plus the sum of 0 to 99, which is 4950, gives 104950.
    EXPECT_TRUE(r.summaryEnglish.endsWith("(104,950 Bytes)")) << r.summaryEnglish.toStdString();
    // Allows 200 characters per file, 20000 in all; a single huge separator would exceed that many
    // times over.
    EXPECT_LT(r.exportText.size(), 100 * 200);
}

TEST(Regional, EnvironmentIsReadOnEveryCall) {
    fixture::TestPrefix prefix;
    {
        // The block ends this environment before the next begins, so the second call sees other
        // variables in the same process. A value kept from the first call would show up there.
        LocaleEnv env("de_DE.UTF-8", nullptr, nullptr, nullptr, "en_US.UTF-8");
        expectSame(regionalSettings(), kGerman);
    }
    {
        LocaleEnv env(nullptr, nullptr, nullptr, "de_DE", "en_US.UTF-8");
        EXPECT_EQ(regionalSettings().sLanguage, "deu");
        // Only the messages are German now, so the decimal sign has to follow LANG and be English
        // again.
        EXPECT_EQ(regionalSettings().sDecimal, ".");
    }
}
