// The pop-up menus of search patterns: one for the main list, one for the start dialog's
// free pattern field.
#include "listing/window/MainWindow.h"
#include "listing/window/StartDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace {

// Empty entries stand for separators.
const char* const listPatterns[] = {"*.EXE", "*.DLL", "*.DRV",   "*.386", "",         "*.CPL",
                                    "",      "*.TTF", "*.FON",   "*.FOT", "",         "*.*",
                                    "*.GRP", "*.SCR", "",        "*.OCA", "*.OCX",    "*.OLB",
                                    "*.VBX", "",      "VB*.DLL", "",      "--->  F5", "--->  F7"};

// Each entry is a real pattern, with no empty string and no "--->" item, because
// showFieldPatternMenu adds them all unchecked and puts the chosen one into the field as it
// stands.
const char* const fieldPatterns[] = {"*.3GR", "*.ACM", "*.CPL", "*.FON", "*.FOT", "*.GRP",
                                     "*.MOD", "*.SCR", "*.TLB", "*.TSK", "*.TTF", "*.*"};

// Both menus read the choice back from the action's data, so the stored string must be the exact
// pattern or command item.
void addPattern(QMenu& menu, const char* text) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setData(QString::fromLatin1(text));
}

} // namespace

void showListPatternMenu(MainWindow* main, const QPoint& globalPos) {
    if (!main) return;
    QMenu menu(main);
    menu.setObjectName(QStringLiteral("listPatternMenu"));
    for (const char* text : listPatterns) {
        if (*text == '\0')
            menu.addSeparator();
        else
            addPattern(menu, text);
    }
    QPointer<MainWindow> guard(main);
    // exec runs its own event loop until the menu closes, and gives null when nothing was chosen.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen || !guard) return;
    const QString item = chosen->data().toString();
    if (item.startsWith(QLatin1String("---"))) {
        // The item names the key of the main window's command that it stands for.
        const QString key = item.right(2);
        if (key == QLatin1String("F5"))
            main->showStartDialog();
        else if (key == QLatin1String("F7"))
            main->listFiles(true);
        // Command items end here, so "--->  F5" never becomes the search pattern.
        return;
    }
    // The pattern must be in place before the request, as the listing may start at once.
    main->setPattern(item);
    main->requestListing();
}

void showFieldPatternMenu(QLineEdit* field, const QPoint& globalPos) {
    if (!field) return;
    QMenu menu(field);
    menu.setObjectName(QStringLiteral("fieldPatternMenu"));
    for (const char* text : fieldPatterns)
        addPattern(menu, text);
    QPointer<QLineEdit> guard(field);
    QAction* chosen = menu.exec(globalPos);
    if (!chosen || !guard) return;
    // In the start dialog this setText fires textChanged, which also makes the free field the
    // pattern source.
    field->setText(chosen->data().toString());
    field->setFocus();
}
