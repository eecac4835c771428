// Tests of the regional settings: which locale variable decides each value, and
// WIN.INI [intl] entries taking precedence over the host locale.
#include "platform/Regional.h"
#include "platform/Profile.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const RegionalSettings kGerman{".", ",", "dd.MM.yyyy", "HH:mm:ss", "deu"};
const RegionalSettings kEnglish{",", ".", "M/d/yyyy", "HH:mm:ss", "enu"};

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
    LocaleEnv(const char* lcAll, const char* lcNumeric, const char* lcTime, const char* lcMessages,
              const char* lang) {
        set("LC_ALL", lcAll);
        set("LC_NUMERIC", lcNumeric);
        set("LC_TIME", lcTime);
        set("LC_MESSAGES", lcMessages);
        set("LANG", lang);
    }
    ~LocaleEnv() {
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
        saved_.push_back({name, old ? QByteArray(old) : QByteArray()});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

} // namespace

TEST(Regional, HostLocaleDecidesEachCategory) {
    struct Case {
        const char* name;
        QString lcAll, lcNumeric, lcTime, lcMessages, lang;
        RegionalSettings want;
    } cases[] = {
        {"German LANG", "", "", "", "", "de_DE.UTF-8", kGerman},
        {"Austrian with modifier", "", "", "", "", "de_AT@euro", kGerman},
        {"language only", "", "", "", "", "de", kGerman},
        {"English LANG", "", "", "", "", "en_US.UTF-8", kEnglish},
        {"British", "", "", "", "", "en_GB.UTF-8", kEnglish},
        {"French counts as English texts", "", "", "", "", "fr_FR.UTF-8", kEnglish},
        {"C locale", "", "", "", "", "C", kEnglish},
        {"nothing set", "", "", "", "", "", kEnglish},
        {"not German that starts with de", "", "", "", "", "dexx_XX", kEnglish},
        {"LC_ALL beats everything", "en_US.UTF-8", "de_DE", "de_DE", "de_DE", "de_DE", kEnglish},
        {"LC_ALL German beats English rest", "de_DE", "en_US", "en_US", "en_US", "en_US", kGerman},
        {"categories beat LANG", "", "de_DE", "de_DE", "de_DE", "en_US", kGerman},
        {"only numbers German", "", "de_DE", "", "", "en_US",
         RegionalSettings{".", ",", "M/d/yyyy", "HH:mm:ss", "enu"}},
        {"only time German", "", "", "de_CH.UTF-8", "", "C",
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

TEST(Regional, WinIniIntlEntriesWin) {
    fixture::TestPrefix prefix;
    LocaleEnv env(nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8");
    expectSame(regionalSettings(), kGerman); // no WIN.INI yet

    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[windows]\r\nsThousand=x\r\n"
                                                "[intl]\r\n"
                                                "sThousand=,\r\n"
                                                "sDecimal=.\r\n"
                                                "sShortDate=M/d/yy\r\n"
                                                "sTimeFormat=h:mm:ss tt\r\n"
                                                "sLanguage=enu\r\n"));
    clearProfileCache();
    expectSame(regionalSettings(), RegionalSettings{",", ".", "M/d/yy", "h:mm:ss tt", "enu"});
}

TEST(Regional, MissingOrEmptyWinIniKeysFallBackToHost) {
    fixture::TestPrefix prefix;
    LocaleEnv env(nullptr, nullptr, nullptr, nullptr, "en_US.UTF-8");
    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsDecimal=,\r\nsThousand=\r\n"));
    clearProfileCache();
    const RegionalSettings r = regionalSettings();
    EXPECT_EQ(r.sDecimal, ",");
    EXPECT_EQ(r.sThousand, ",");
    EXPECT_EQ(r.sShortDate, "M/d/yyyy");
    EXPECT_EQ(r.sLanguage, "enu");
}

TEST(Regional, EnvironmentIsReadOnEveryCall) {
    fixture::TestPrefix prefix;
    {
        LocaleEnv env("de_DE.UTF-8", nullptr, nullptr, nullptr, "en_US.UTF-8");
        expectSame(regionalSettings(), kGerman);
    }
    {
        LocaleEnv env(nullptr, nullptr, nullptr, "de_DE", "en_US.UTF-8");
        EXPECT_EQ(regionalSettings().sLanguage, "deu");
        EXPECT_EQ(regionalSettings().sDecimal, ".");
    }
}
