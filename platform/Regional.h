// Regional settings: the [intl] section of WIN.INI when it holds the key with a sensible
// value, else the host locale (LC_ALL, then LC_NUMERIC / LC_TIME / LC_MESSAGES, then LANG).
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

struct RegionalSettings {
    QString sThousand;   // thousands separator: ",", ".", U+2019, U+00A0, or "" for none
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

// Choices of this layer:
// - A WIN.INI entry that is present is the value, as Windows reads it, also when it is
//   empty (an empty sThousand writes numbers without grouping) - unless it is no
//   sensible value, which falls back as a missing one would: longer than Windows allows
//   (three characters for sThousand, sDecimal and sLanguage, eighty for the pictures), a
//   control character (a tab would split list lines), a digit in a separator, or an
//   empty sDecimal (1.50 would read 150).
// - The host locale's separators are the locale's own, as Qt's QLocale knows them for
//   its language and territory (de_CH U+2019 and ".", fr_FR U+202F and ",", de_AT
//   U+00A0 and ","), turned into ANSI text: a character of code page 1252 stays, any
//   other blank becomes the no-break space U+00A0 (0xA0), and any other character gives
//   the English separator ("," or "."); so does a locale whose two separators would be
//   the same. "C", "POSIX", no locale and unknown locales give "," and ".".
// - The host locale gives 24-hour time ("HH:mm:ss") for every region, also en_US, so
//   that lists line up; the date is "dd.MM.yyyy" for German locales and "M/d/yyyy" for
//   all others. A locale is German when its language part (before "_", ".", "@" or "-")
//   is "de".

// While a scope is alive, regionalSettings() answers with the values read when the scope
// began, so that a long run (a listing formats a size per file) looks at WIN.INI once.
// Scopes nest; the innermost values stand. A scope holds for its own thread only, so a
// walk on a worker thread opens one with the values its caller read for it.
class RegionalSettingsScope {
  public:
    RegionalSettingsScope();
    explicit RegionalSettingsScope(const RegionalSettings& given);
    ~RegionalSettingsScope();
    RegionalSettingsScope(const RegionalSettingsScope&) = delete;
    RegionalSettingsScope& operator=(const RegionalSettingsScope&) = delete;

  private:
    RegionalSettings settings_;
    const RegionalSettings* outer_;
};

// A date or time written with a Windows picture ("dd.MM.yyyy", "h:mm:ss tt"): d, dd day;
// M, MM month; yy, yyyy year; H, HH 24-hour and h, hh 12-hour hour; m, mm minute; s, ss
// second; t, tt "A"/"AM" or "P"/"PM"; text in single quotes as it stands; any other
// character is copied.
QString regionalPictureText(const QString& picture, const QDate& date, const QTime& time);
// The short date and the long time of regionalSettings(), as the lists show them.
QString shortDateText(const QDate& date);
QString longTimeText(const QTime& time);
