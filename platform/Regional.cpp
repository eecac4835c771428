// Regional settings: WIN.INI [intl] where it holds a sensible value, else the host
// locale's own separators and, for dates and texts, the two regions the program knows.
#include "platform/Regional.h"

#include "platform/Codepages.h"
#include "platform/Profile.h"
#include "platform/ShownText.h"

#include <QLocale>
#include <QtGlobal>

namespace {

// The locale variable that decides one category: LC_ALL, else the category's own
// variable, else LANG; empty values count as unset, as for the C library.
QString effectiveLocale(const QString& lcAll, const QString& category, const QString& lang) {
    if (!lcAll.isEmpty()) return lcAll;
    if (!category.isEmpty()) return category;
    return lang;
}

// "de_CH.UTF-8@euro" -> "de_CH"; the code set and modifier say nothing about numbers.
QString languageAndTerritory(const QString& locale) {
    QString name = locale;
    for (QChar sep : {u'.', u'@'}) {
        const qsizetype at = name.indexOf(sep);
        if (at >= 0) name.truncate(at);
    }
    return name;
}

// "de", "de_DE", "de_AT.UTF-8", "de_CH@euro" are German; "C", "POSIX" and the rest are not.
bool isGerman(const QString& locale) {
    QString language = languageAndTerritory(locale);
    for (QChar sep : {u'_', u'-'}) {
        const qsizetype at = language.indexOf(sep);
        if (at >= 0) language.truncate(at);
    }
    return language.compare(u"de", Qt::CaseInsensitive) == 0;
}

bool isAnsi(QChar c) {
    return c == u'?' || unicodeToAnsi(QString(c)) != "?";
}

// A locale's separator as the ANSI text the number pictures write: characters of code
// page 1252 stay (de_CH's U+2019 is 0x92 there), any blank outside it becomes the
// no-break space U+00A0 (fr_FR's narrow no-break space U+202F), and anything else
// (the Arabic separators U+066B and U+066C) gives the English separator.
QString ansiSeparator(const QString& separator, const QString& english) {
    if (separator.isEmpty() || separator.size() > 3) return english;
    QString out;
    for (QChar c : separator) {
        if (isControlCharacter(c.unicode()) || c.isDigit()) return english;
        if (isAnsi(c))
            out += c;
        else if (c.category() == QChar::Separator_Space)
            out += QChar(0x00A0);
        else
            return english;
    }
    return out;
}

struct Entry {
    const char* key;
    qsizetype maxLength;
    bool separator; // no digits, and the decimal one may not be empty either
    bool mayBeEmpty;
};

// Windows keeps separators and the language abbreviation to three characters and
// pictures to eighty; a longer value is no setting but damage.
constexpr Entry kEntries[] = {
    {"sThousand", 3, true, true},     {"sDecimal", 3, true, false},  {"sShortDate", 80, false, true},
    {"sTimeFormat", 80, false, true}, {"sLanguage", 3, false, true},
};

bool sensible(const QString& value, const Entry& entry) {
    if (value.size() > entry.maxLength || (value.isEmpty() && !entry.mayBeEmpty)) return false;
    for (QChar c : value)
        if (isControlCharacter(c.unicode()) || (entry.separator && c.isDigit())) return false;
    return true;
}

} // namespace

RegionalSettings hostRegionalSettings(const QString& lcAll, const QString& lcNumeric, const QString& lcTime,
                                      const QString& lcMessages, const QString& lang) {
    RegionalSettings r;
    const QString numeric = languageAndTerritory(effectiveLocale(lcAll, lcNumeric, lang));
    // QLocale reads "C" and "POSIX" (and names it does not know) as the C locale: "," and ".".
    const QLocale locale(numeric.isEmpty() ? QStringLiteral("C") : numeric);
    r.sThousand = ansiSeparator(locale.groupSeparator(), ",");
    r.sDecimal = ansiSeparator(locale.decimalPoint(), ".");
    if (r.sThousand == r.sDecimal) {
        r.sThousand = ",";
        r.sDecimal = ".";
    }
    const bool germanTime = isGerman(effectiveLocale(lcAll, lcTime, lang));
    r.sShortDate = germanTime ? "dd.MM.yyyy" : "M/d/yyyy";
    // 24-hour time for every region: the lists line up, and a Linux desktop outside the
    // USA shows it that way too.
    r.sTimeFormat = "HH:mm:ss";
    r.sLanguage = isGerman(effectiveLocale(lcAll, lcMessages, lang)) ? "deu" : "enu";
    return r;
}

namespace {
// Set while a RegionalSettingsScope of this thread is alive.
thread_local const RegionalSettings* frozenSettings = nullptr;
} // namespace

RegionalSettingsScope::RegionalSettingsScope() : settings_(regionalSettings()), outer_(frozenSettings) {
    frozenSettings = &settings_;
}

RegionalSettingsScope::RegionalSettingsScope(const RegionalSettings& given)
    : settings_(given), outer_(frozenSettings) {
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
    QString* fields[] = {&r.sThousand, &r.sDecimal, &r.sShortDate, &r.sTimeFormat, &r.sLanguage};
    QStringList keys;
    for (const Entry& e : kEntries)
        keys << QString::fromLatin1(e.key);
    // Room for one character more than the longest sensible value, so that a longer one
    // shows as such, and no more: a value of megabytes is never turned into text.
    constexpr int kBufferSize = 80 + 2;
    const auto values = readProfileValues("intl", keys, "WIN.INI", kBufferSize);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] && sensible(*values[i], kEntries[i])) *fields[i] = *values[i];
    return r;
}

QString regionalPictureText(const QString& picture, const QDate& date, const QTime& time) {
    QString out;
    const qsizetype n = picture.size();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = picture[i];
        if (c == '\'') {
            const qsizetype end = picture.indexOf('\'', i + 1);
            out += picture.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && picture[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            out += run >= 2 ? two(date.day()) : QString::number(date.day());
            break;
        case 'M':
            out += run >= 2 ? two(date.month()) : QString::number(date.month());
            break;
        case 'y':
            out += run >= 3 ? QString::number(date.year()) : two(date.year() % 100);
            break;
        case 'H':
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
            break;
        case 'h': {
            const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
            out += run >= 2 ? two(h12) : QString::number(h12);
            break;
        }
        case 'm':
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        case 't': {
            const QString marker = time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            out += run >= 2 ? marker : marker.left(1);
            break;
        }
        default:
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString shortDateText(const QDate& date) {
    const QString picture = regionalSettings().sShortDate;
    return regionalPictureText(picture.isEmpty() ? QStringLiteral("M/d/yyyy") : picture, date, {});
}

QString longTimeText(const QTime& time) {
    const QString picture = regionalSettings().sTimeFormat;
    return regionalPictureText(picture.isEmpty() ? QStringLiteral("HH:mm:ss") : picture, {}, time);
}
