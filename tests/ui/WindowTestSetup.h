// The set-up every window test starts from: no session bus (nothing of the desktop is
// asked), a fresh prefix whose WIN.INI gives "," as the thousands separator, and the
// program's settings, single-instance name, language and screen measures fixed for it.
#pragma once

#include "common/Language.h"
#include "common/Settings.h"
#include "common/window/WindowServices.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"

#include <QByteArray>

#include <memory>

// The session bus unset for as long as noBus lives, and a new prefix with its WIN.INI.
inline void startTestPrefix(std::unique_ptr<fixture::ScopedEnv>& noBus,
                            std::unique_ptr<fixture::TestPrefix>& prefix) {
    noBus = std::make_unique<fixture::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS");
    noBus->unset();
    prefix = std::make_unique<fixture::TestPrefix>();
    prefix->writeC("WINDOWS/WIN.INI", QByteArray("[intl]\r\nsThousand=,\r\n"));
}

// The settings and the single-instance name in the prefix, English, 15 mm screen
// measures; called once the prefix holds the test's files.
inline void useTestSettings(const fixture::TestPrefix& prefix) {
    buildSettingsPath();
    setSingleInstanceName(prefix.root() + "/instance");
    setGermanLanguage(false);
    setScreenMeasures({15.0, 15.0});
}
