// Regional settings: the [intl] section of WIN.INI when it holds the key, else the
// host locale (LC_ALL, then LC_NUMERIC / LC_TIME / LC_MESSAGES, then LANG).
#pragma once

#include <QString>

struct RegionalSettings {
    QString sThousand;   // thousands separator, "," or "."
    QString sDecimal;    // decimal separator
    QString sShortDate;  // Windows picture, e.g. "M/d/yyyy" or "dd.MM.yyyy"
    QString sTimeFormat; // long time picture, e.g. "HH:mm:ss"
    QString sLanguage;   // "deu" for a German host locale, else "enu"
};

// Read anew on every call (WIN.INI may change while the program runs); cheap enough,
// the profile reader keeps the parsed WIN.INI while its size and time stay the same.
RegionalSettings regionalSettings();
// The host locale's values alone (no WIN.INI), from the given environment values.
RegionalSettings hostRegionalSettings(const QString& lcAll, const QString& lcNumeric, const QString& lcTime,
                                      const QString& lcMessages, const QString& lang);

// Choices of this layer: a WIN.INI entry that is present but empty counts as absent
// (an empty separator would run numbers together); the host locale gives 24-hour time
// ("HH:mm:ss") for every region, also en_US, so that lists line up; the date is
// "dd.MM.yyyy" for German locales and "M/d/yyyy" for all others. A locale is German
// when its language part (before "_", ".", "@" or "-") is "de"; "C" and "POSIX" are not.

// While a scope is alive, regionalSettings() answers with the values read when the scope
// began, so that a long run (a listing formats a size per file) looks at WIN.INI once.
// Scopes nest; the innermost values stand.
class RegionalSettingsScope {
  public:
    RegionalSettingsScope();
    ~RegionalSettingsScope();
    RegionalSettingsScope(const RegionalSettingsScope&) = delete;
    RegionalSettingsScope& operator=(const RegionalSettingsScope&) = delete;

  private:
    RegionalSettings settings_;
    const RegionalSettings* outer_;
};
