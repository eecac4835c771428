// The main window as the window tests start from: shown, active, and listing the system
// directory with *.*, in the language of the moment; and the details window it opens for
// a listed file.
#pragma once

#include "common/Paths.h"
#include "details/window/DetailsWindow.h"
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

// The details window the main window opens for its line of the file name (in delete mode
// with deleteMode); null, with a warning, when no line has that name.
inline DetailsWindow* detailsOfListedFile(MainWindow* main, const QString& name, bool deleteMode = false) {
    for (int row = 1; row <= main->listedFileCount(); ++row) {
        if (fileNamePart(main->listedFile(row).path) != name) continue;
        main->list()->setSelectedIndex(row);
        main->showDetails(deleteMode);
        return main->detailsWindow();
    }
    qWarning("no line for %s", qPrintable(name));
    return nullptr;
}
