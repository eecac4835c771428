// Regional settings: WIN.INI [intl] where it says something, else what the host's
// locale variables say, reduced to the two regions the program's texts know.
#include "platform/Regional.h"

#include "platform/Profile.h"

#include <QtGlobal>

namespace {

// The locale variable that decides one category: LC_ALL, else the category's own
// variable, else LANG; empty values count as unset, as for the C library.
QString effectiveLocale(const QString& lcAll, const QString& category, const QString& lang) {
    if (!lcAll.isEmpty()) return lcAll;
    if (!category.isEmpty()) return category;
    return lang;
}

// "de", "de_DE", "de_AT.UTF-8", "de_CH@euro" are German; "C", "POSIX" and the rest are not.
bool isGerman(const QString& locale) {
    QString language = locale;
    for (QChar sep : {u'_', u'.', u'@', u'-'}) {
        const qsizetype at = language.indexOf(sep);
        if (at >= 0) language.truncate(at);
    }
    return language.compare(u"de", Qt::CaseInsensitive) == 0;
}

} // namespace

RegionalSettings hostRegionalSettings(const QString& lcAll, const QString& lcNumeric, const QString& lcTime,
                                      const QString& lcMessages, const QString& lang) {
    RegionalSettings r;
    const bool germanNumbers = isGerman(effectiveLocale(lcAll, lcNumeric, lang));
    r.sThousand = germanNumbers ? "." : ",";
    r.sDecimal = germanNumbers ? "," : ".";
    const bool germanTime = isGerman(effectiveLocale(lcAll, lcTime, lang));
    r.sShortDate = germanTime ? "dd.MM.yyyy" : "M/d/yyyy";
    // 24-hour time for every region: the lists line up, and a Linux desktop outside the
    // USA shows it that way too.
    r.sTimeFormat = "HH:mm:ss";
    r.sLanguage = isGerman(effectiveLocale(lcAll, lcMessages, lang)) ? "deu" : "enu";
    return r;
}

namespace {
// Set while a RegionalSettingsScope is alive.
const RegionalSettings* frozenSettings = nullptr;
} // namespace

RegionalSettingsScope::RegionalSettingsScope() : settings_(regionalSettings()), outer_(frozenSettings) {
    frozenSettings = &settings_;
}

RegionalSettingsScope::~RegionalSettingsScope() {
    frozenSettings = outer_;
}

RegionalSettings regionalSettings() {
    if (frozenSettings) return *frozenSettings;
    RegionalSettings r = hostRegionalSettings(
        qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_NUMERIC"), qEnvironmentVariable("LC_TIME"),
        qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
    // An empty entry in WIN.INI says nothing; the host's value stands then.
    QString* fields[] = {&r.sThousand, &r.sDecimal, &r.sShortDate, &r.sTimeFormat, &r.sLanguage};
    const auto values = readProfileValues(
        "intl", {"sThousand", "sDecimal", "sShortDate", "sTimeFormat", "sLanguage"}, "WIN.INI");
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] && !values[i]->isEmpty()) *fields[i] = *values[i];
    return r;
}
