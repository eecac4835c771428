// Texts by number from the system (Qt's translated button texts, the password database,
// the host name, /etc/os-release), each with its fallback.
#include "common/SystemTexts.h"

#include "common/Language.h"
#include "platform/ByteReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QSysInfo>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

namespace {

// Answers requests for numbered texts in two steps: first a lookup in the system, then a built-in
// German or English text when the lookup comes back empty. An empty string is the signal for "not
// available"; it passes from the helper that found nothing up to userText, which makes the choice.
// Two file-wide variables steer the lookup, one switching it off and one replacing the os-release
// path. The German button captions and the translation installed in the application share one
// translator, loaded at first need. The reasons for errno values stand apart and depend on neither
// variable.
bool systemTextsAvailable = true;
// While this is empty the two standard places are tried; a path set here replaces both, with no
// return to them when it can't be read.
QString osReleaseOverride;

// Qt's German translation of its own texts, loaded once.
QTranslator* qtGermanTranslator() {
    // The lambda runs on the first call alone and its result is kept even when null, so a failed
    // load is not tried again. The application object is the parent and deletes the translator, so
    // the pointer must not be used after the application is gone.
    static QTranslator* translator = [] {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (!t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete t;
            // The cast gives both returns of the lambda the same type, without which its return
            // type could not be deduced.
            return static_cast<QTranslator*>(nullptr);
        }
        return t;
    }();
    return translator;
}

// A standard button text as Qt shows it in the language of the moment; empty when the
// translation is missing.
QString qtButtonText(const char* source) {
    if (!germanLanguage()) return QString::fromLatin1(source);
    QTranslator* translator = qtGermanTranslator();
    // Qt files its standard button captions under this context, and the lookup finds them only
    // there. A text without a translation comes back as a null string, which userText treats as
    // empty.
    return translator ? translator->translate("QPlatformTheme", source) : QString();
}

QString fullUserName() {
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_gecos) return {};
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos);
    // The field is a comma-separated list with the name in front: "Full Name,Room 4" gives "Full
    // Name", while ",Room 4" gives an empty text and so leads to the fallback.
    return gecos.section(u',', 0, 0).trimmed();
}

QString loginName() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// The os-release value, with its quotes and backslash escapes removed.
QString unquoteOsReleaseValue(QString value) {
    value = value.trimmed();
    // Quotes go only as a matching pair, and the length test keeps a single quote character from
    // counting as both ends.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Steps over the backslash and takes the character after it unchanged, so a\"b becomes
        // a"b. A backslash at the very end has nothing to escape and stays.
        if (value[i] == u'\\' && i + 1 < value.size()) ++i;
        plain += value[i];
    }
    return plain;
}

QString systemName() {
    const QStringList candidates =
        osReleaseOverride.isEmpty()
            ? QStringList{QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}
            : QStringList{osReleaseOverride};
    for (const QString& path : candidates) {
        const ByteReader reader = ByteReader::openFile(path);
        if (!reader.valid()) continue;
        // A description file of a few lines; anything longer is not read past 64 KiB.
        QByteArray bytes(qsizetype(std::min<uint64_t>(reader.size(), 65536)), '\0');
        if (!reader.read(0, bytes.data(), size_t(bytes.size()))) continue;
        for (const QByteArray& line : bytes.split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            // The key with its equals sign is 12 characters long, so the rest of the line is the
            // value, still in its quotes. The first matching line wins.
            if (text.startsWith(QStringLiteral("PRETTY_NAME="))) return unquoteOsReleaseValue(text.mid(12));
        }
        // A file that could be read settles the matter even without the key: the next candidate is
        // not tried, and number 516 ends up as "?".
        return {};
    }
    return {};
}

QString systemUserText(int number) {
    switch (number) {
    case 84:
        return qtButtonText("OK");
    case 85:
        return qtButtonText("Cancel");
    case 86:
        return qtButtonText("Abort");
    case 88:
        return qtButtonText("Ignore");
    case 514:
        return fullUserName();
    case 515:
        return QSysInfo::machineHostName();
    case 516:
        return systemName();
    case 518:
        return loginName();
    // Numbers without a case, such as 282 and 286, have no system source and get their text from
    // userTextFallback.
    default:
        return {};
    }
}

QString userTextFallback(int number) {
    switch (number) {
    case 84:
        return pick("OK", "OK");
    case 85:
        return pick("Abbrechen", "Cancel");
    case 86:
        return pick("A&bbrechen", "&Abort");
    case 88:
        return pick("&Ignorieren", "&Ignore");
    case 282:
        return pick("Der Zugriff wird verweigert.", "Access denied.");
    case 286:
        return pick("Nicht genügend Arbeitsspeicher verfügbar.",
                    "There is no memory available.\rQuit one or more programs, and then try again.");
    case 514:
        return pick("Unbekannter Benutzer", "Unknown User");
    case 515:
        return pick("Unbekannte Firma", "Unknown Company");
    case 516:
        return pick("?", "?");
    // Number 518 has no built-in text, so a missing login name reaches the caller of userText as
    // an empty string.
    default:
        return {};
    }
}

} // namespace

QString userText(int number) {
    const QString system = systemTextsAvailable ? systemUserText(number) : QString();
    return system.isEmpty() ? userTextFallback(number) : system;
}

QString commonDialogText(int number) {
    // Linux has no common-dialog library with font-style names: the built-in names serve.
    switch (number) {
    case 1284:
        return pick("Standard", "Standard");
    case 1285:
        return pick("Fett", "Bold");
    case 1286:
        return pick("Kursiv", "Italic");
    case 1287:
        return pick("Fett Kursiv", "Bold Italic");
    default:
        return {};
    }
}

void setSystemTextsAvailable(bool available) {
    systemTextsAvailable = available;
}

void setOsReleasePath(const QString& path) {
    osReleaseOverride = path;
}

void syncQtTranslation() {
    // Leaving before the translator is touched also keeps an early call from creating it without a
    // parent.
    if (!QCoreApplication::instance()) return;
    QTranslator* translator = qtGermanTranslator();
    if (!translator) return;
    // The language is looked at only during this call, so it must be repeated after each change of
    // language.
    if (germanLanguage())
        QCoreApplication::installTranslator(translator);
    else
        QCoreApplication::removeTranslator(translator);
}

QString systemErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return pick("kein Platz mehr auf dem Datenträger", "no space left on the medium");
    case EDQUOT:
        return pick("das Speicherkontingent ist erschöpft", "the disk quota is used up");
    case EFBIG:
        return pick("die Datei wird zu groß", "the file grows too large");
    case EROFS:
        return pick("der Datenträger ist schreibgeschützt", "the medium is read-only");
    case EACCES:
    case EPERM:
        return pick("Zugriff verweigert (keine Berechtigung)", "access denied (no permission)");
    case ENOENT:
        return pick("der Ordner oder die Datei fehlt", "the folder or file is missing");
    case ENOTDIR:
        return pick("kein Ordner", "no folder");
    case EISDIR:
        return pick("das ist ein Ordner", "it is a folder");
    case EEXIST:
        return pick("ist schon vorhanden", "exists already");
    case ELOOP:
        return pick("der Pfad führt über eine Verknüpfung, der nicht gefolgt wird",
                    "the path leads through a link, which is not followed");
    case ENAMETOOLONG:
        return pick("der Name ist zu lang", "the name is too long");
    case EMFILE:
    case ENFILE:
        return pick("zu viele offene Dateien", "too many open files");
    case EPIPE:
        return pick("der Empfänger hat die Leitung geschlossen", "the reader closed the pipe");
    case EIO:
        return pick("Ein-/Ausgabefehler des Datenträgers", "input/output error of the medium");
    default:
        // The C library's words follow the locale of the process, not the program's language, and
        // arrive in its encoding. In the C locale on Linux, EINVAL gives "system error 22 (Invalid
        // argument)".
        return pick("Systemfehler ", "system error ") + QString::number(error) + QStringLiteral(" (") +
               QString::fromLocal8Bit(std::strerror(error)) + u')';
    }
}
