// Tests of the language detection at start: the settings key before WIN.INI, WIN.INI
// before the desktop's locale, and "deu" in any case as the only way to German.
#include "common/Language.h"
#include "common/Settings.h"
#include "platform/Profile.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

namespace {

// A row passes through SetUp, which turns it into files and an environment variable, and then
// through Detects. An empty QByteArray writes no file at all, so a row about an existing but empty
// key has to spell it out, as "[intl]\r\nsLanguage=\r\n" does.
struct Case {
    const char* name;
    QByteArray settings; // NORLIGHT.INI, empty: none
    QByteArray winIni;   // WIN.INI, empty: none
    const char* lang;    // LANG of the desktop
    bool german;
};

// Wherever a settings or WIN.INI entry should decide, LANG points to the opposite answer, so the
// row cannot pass by falling through to the locale. Keep that up when adding rows.
const Case kCases[] = {
    {"WIN.INI deu", "", "[intl]\r\nsLanguage=deu\r\n", "en_US.UTF-8", true},
    {"WIN.INI enu", "", "[intl]\r\nsLanguage=enu\r\n", "de_DE.UTF-8", false},
    {"WIN.INI DEU upper case", "", "[intl]\r\nsLanguage=DEU\r\n", "en_US.UTF-8", true},
    {"WIN.INI only first three count", "", "[intl]\r\nsLanguage=deutsch\r\n", "en_US.UTF-8", true},
    {"settings DEU overrides WIN.INI", "[Quillmar]\r\nsLanguage=DEU\r\n", "[intl]\r\nsLanguage=enu\r\n",
     "en_US.UTF-8", true},
    {"settings enu overrides WIN.INI deu", "[Quillmar]\r\nsLanguage=enu\r\n", "[intl]\r\nsLanguage=deu\r\n",
     "de_DE.UTF-8", false},
    {"empty settings key falls to WIN.INI", "[Quillmar]\r\nsLanguage=\r\n", "[intl]\r\nsLanguage=deu\r\n",
     "en_US.UTF-8", true},
    {"settings key in another section is ignored", "[other]\r\nsLanguage=deu\r\n", "", "en_US.UTF-8", false},
    {"no WIN.INI entry: German desktop", "", "[intl]\r\niCountry=49\r\n", "de_DE.UTF-8", true},
    {"no WIN.INI entry: English desktop", "", "", "en_US.UTF-8", false},
    {"empty WIN.INI entry says English, also on a German desktop", "", "[intl]\r\nsLanguage=\r\n",
     "de_DE.UTF-8", false},
    {"WIN.INI entry in a file with a byte-order mark", "", "\xEF\xBB\xBF[intl]\r\nsLanguage=deu\r\n",
     "en_US.UTF-8", true},
    {"other language", "", "[intl]\r\nsLanguage=fra\r\n", "de_DE.UTF-8", false},
    {"de is not deu", "", "[intl]\r\nsLanguage=de\r\n", "de_DE.UTF-8", false},
};

class LanguageTest : public ::testing::TestWithParam<Case> {
  protected:
    fixture::TestPrefix prefix;
    QByteArray oldLang;
    void SetUp() override {
        oldLang = qgetenv("LANG");
        // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the shell
        // would hide the row's own.
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", GetParam().lang);
        if (!GetParam().settings.isEmpty()) prefix.writeC("WINDOWS/NORLIGHT.INI", GetParam().settings);
        if (!GetParam().winIni.isEmpty()) prefix.writeC("WINDOWS/WIN.INI", GetParam().winIni);
        buildSettingsPath();
        // Detection does not switch German off, as the last test here shows, so a row that expects
        // English has to start from false.
        setGermanLanguage(false);
    }
    void TearDown() override {
        qputenv("LANG", oldLang);
        setGermanLanguage(false);
    }
};

} // namespace

TEST_P(LanguageTest, Detects) {
    detectLanguage();
    EXPECT_EQ(germanLanguage(), GetParam().german);
    EXPECT_EQ(pick("Datei", "File"), GetParam().german ? "Datei" : "File");
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "WIN.INI deu"
// becomes "WIN_INI_deu". Names must still differ after that replacement.
INSTANTIATE_TEST_SUITE_P(Sources, LanguageTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(Language, DetectionNeverTurnsGermanOff) {
    fixture::TestPrefix prefix;
    prefix.writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsLanguage=enu\r\n"));
    buildSettingsPath();
    // Set before detection so that the "enu" entry has something to switch off; the flag must come
    // out still true.
    setGermanLanguage(true);
    detectLanguage();
    EXPECT_TRUE(germanLanguage());
    setGermanLanguage(false);
    EXPECT_FALSE(germanLanguage());
    EXPECT_EQ(pick("Größe", "Size"), "Size");
    setGermanLanguage(true);
    EXPECT_EQ(pick("Größe", "Size"), QString::fromUtf8("Größe"));
}
