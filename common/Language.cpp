// The interface language flag and its detection at start from the settings file,
// WIN.INI and, where WIN.INI says nothing, the desktop's locale.
#include "common/Language.h"

#include "common/Settings.h"
#include "platform/Profile.h"
#include "platform/Regional.h"
#include "platform/ShownText.h"
#include "platform/Version.h"

namespace {

bool interfaceGerman = false;

} // namespace

bool germanLanguage() {
    return interfaceGerman;
}

void setGermanLanguage(bool german) {
    interfaceGerman = german;
    setVersionInterfaceGerman(german);
}

void useDesktopLanguage() {
    const RegionalSettings host = hostRegionalSettings(
        qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_NUMERIC"), qEnvironmentVariable("LC_TIME"),
        qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
    setGermanLanguage(host.sLanguage == QLatin1String("deu"));
}

QString prefixMissingText(const QString& prefix) {
    return pick("quillmar: der Präfix-Ordner '", "quillmar: the prefix folder '") + withoutControls(prefix) +
           pick("' existiert nicht\n", "' does not exist\n");
}

void detectLanguage() {
    QString language = readSetting("sLanguage");
    if (language.isEmpty()) GetProfileString("intl", "sLanguage", "", language, 10);
    // Without an entry in WIN.INI the desktop's locale speaks, so that a German
    // desktop starts in German; an entry that is there but empty says English.
    if (language.isEmpty()) language = regionalSettings().sLanguage;
    qsizetype from = 0;
    while (from < language.size() && language[from] == u' ')
        ++from;
    if (language.mid(from, 3).toLower() == u"deu") setGermanLanguage(true);
}
