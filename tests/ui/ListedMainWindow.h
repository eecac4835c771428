// The main window as the window tests start from: shown, active, and listing the system
// directory with *.*, in the language of the moment.
#pragma once

#include "common/Paths.h"
#include "listing/window/MainWindow.h"

#include <QTest>

#include <memory>

// Null when the window did not become active.
inline std::unique_ptr<MainWindow> mainWindowListingSystem() {
    auto main = std::make_unique<MainWindow>(QStringList{});
    main->resize(900, 600);
    main->show();
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main.get())) return nullptr;
    main->setCurrentPath(systemDirectory());
    main->setPattern(QStringLiteral("*.*"));
    main->listFiles(false);
    return main;
}
