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
