// The interface language flag and its detection at start from the settings file,
// WIN.INI and, where WIN.INI says nothing, the desktop's locale.
#include "common/Language.h"

#include "common/Settings.h"
#include "platform/Profile.h"
#include "platform/Regional.h"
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
