// Tests of find-next over the main list (wrap-around, the header line, the not-found
// message) and of the text search window (OK button, keys, window menu, layout).
#include "viewers/window/SearchDialog.h"
#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "listing/window/MainWindow.h"
#include "tests/ui/RecordingSeam.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Header line first; "hit" stands in lines 1 and 3, "Titel" only in the header.
QStringList sampleLines() {
    return {QStringLiteral("\t\t|Titel|Name|Version|hit in the header|"),
            QStringLiteral("   1\t×\t000,000,512\tONE.DLL\t1.0\tONE\tFirst Hit"),
            QStringLiteral("   2\t  \t000,000,512\tTWO.DLL\t1.0\tTWO\tnothing here"),
            QStringLiteral("   3\to\t000,000,512\tTHREE.DLL\t1.0\tTHREE\tanother HIT"),
            QStringLiteral("   4\t  \t000,000,512\tFOUR.DLL\t1.0\tFOUR\tthe last line")};
}

// The shown search window; a closed one may linger until Qt deletes it.
QDialog* searchWindow(MainWindow* main) {
    // The search goes through the children instead of taking the first one, because a closed
    // window and its successor can both be there under the same name.
    for (QDialog* d : main->findChildren<QDialog*>(QStringLiteral("searchDialog")))
        if (d->isVisible()) return d;
    // A window hidden by setSearchDialogHidden gives null here as well, though it still counts as
    // open.
    return nullptr;
}

// Counts closed and hidden windows too, so tests can wait on it until Qt has really deleted the
// closed one.
bool anySearchWindow(MainWindow* main) {
    return main->findChild<QDialog*>(QStringLiteral("searchDialog"));
}

// A target of a window of the test's own, as a text viewer gives one.
struct RecordingTarget : SearchTarget {
    // The text the window puts in its box when it opens; searched collects what OK hands over, in
    // order.
    QString offered;
    QStringList searched;
    QString searchText() const override { return offered; }
    void searchFor(const QString& text) override { searched << text; }
};

} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so no test sees the
// windows, records or language of another. The findNext tests use a list of their own, and the
// others open the search window through the main window's Find action or openSearchDialog. Message
// boxes land in the recorder instead of stopping the run.
class SearchDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();

    void findNextSteps_data();
    void findNextSteps();
    void foundLineBecomesTopLine();
    void notFoundMessage_data();
    void notFoundMessage();
    void emptyListReportsAtOnce();

    void captionsInBothLanguages_data();
    void captionsInBothLanguages();
    void okFollowsTheBox();
    void theBoxHasTheEditMenu();
    void okSearchesTheMainList();
    void closingKeysClearTheOpenFlag_data();
    void closingKeysClearTheOpenFlag();
    void windowMenuOffersMoveAndClose();
    void keyboardMoveWithArrows();
    void hiddenWhileDetailsOpen();
    void anotherWindowGivesItsOwnTarget();

  private:
    // Edit - Find of the main window.
    void openFromMainWindow() { main->findChild<QAction*>(QStringLiteral("find"))->trigger(); }

    // Owned by the test between init and cleanup. The recorder has to outlive the main window,
    // whose calls may still reach it.
    RecordingSeam* recorder = nullptr;
    MainWindow* main = nullptr;
};

void SearchDialogTest::init() {
    setGermanLanguage(false);
    // Installed before the main window exists, so that calls made while it is being built are
    // recorded too.
    recorder = new RecordingSeam;
    main = new MainWindow(QStringList{QStringLiteral("quillmar")});
}

// Runs after a failed test as well, where a QVERIFY may have left the search window open or the
// language German. The search window goes before its owner, and the main window before the seam it
// may call.
void SearchDialogTest::cleanup() {
    closeSearchDialog();
    delete main;
    main = nullptr;
    delete recorder;
    recorder = nullptr;
    setGermanLanguage(false);
}

void SearchDialogTest::findNextSteps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<int>("selectedAfter"); // -1: not found
    QTest::newRow("nothing selected finds the first match") << "hit" << -1 << 1;
    QTest::newRow("the search goes on after the selection") << "hit" << 1 << 3;
    QTest::newRow("the search wraps to the first match") << "hit" << 3 << 1;
    QTest::newRow("case does not matter") << "tHrEe.dll" << -1 << 3;
    QTest::newRow("the only match is the selected line itself") << "first" << 1 << 1;
    QTest::newRow("the last line selected starts again at line 1") << "last line" << 4 << 4;
    QTest::newRow("header selected: search starts after it") << "ONE" << 0 << 1;
    QTest::newRow("a match in the header alone is not found") << "Titel" << -1 << -1;
    QTest::newRow("the header does not match on the wrapped pass either") << "Titel" << 2 << -1;
    QTest::newRow("no line holds the text") << "missing" << 2 << -1;
}

void SearchDialogTest::findNextSteps() {
    QFETCH(QString, text);
    QFETCH(int, selectedBefore);
    QFETCH(int, selectedAfter);
    TabListBox list;
    list.setLines(sampleLines());
    // -1 stands for no selection, both here and in the expected result.
    list.setSelectedIndex(selectedBefore);
    const bool found = findNext(&list, text);

    QCOMPARE(found, selectedAfter >= 0);
    QCOMPARE(list.selectedIndex(), selectedAfter);
    // A failed search shows exactly one message and a successful one shows none. The cast is there
    // because QCOMPARE wants the same type on both sides.
    QCOMPARE(recorder->boxes.size(), size_t(selectedAfter < 0 ? 1 : 0));
    // No override cursor may be left behind, whether the search succeeded or not.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void SearchDialogTest::foundLineBecomesTopLine() {
    TabListBox list;
    QStringList lines{QStringLiteral("\t\t|header|")};
    // The header takes index 0, so the line with FILE120 has index 120 and the number can be
    // compared directly.
    for (int i = 1; i < 200; ++i)
        lines << QStringLiteral("%1\t \t0\tFILE%1.DLL").arg(i);
    list.setLines(lines);
    list.resize(300, 150);
    list.show();
    // Row positions are reliable only once the list is really shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    findNext(&list, QStringLiteral("FILE120."));

    QCOMPARE(list.selectedIndex(), 120);
    // A point just inside the top left corner falls on the first visible row, so this checks where
    // the line stands and not merely that it is visible.
    QCOMPARE(list.indexAt(QPoint(2, 2)).row(), 120);
}

// The searched word has an umlaut, which shows that text outside ASCII reaches the message
// unharmed.
void SearchDialogTest::notFoundMessage_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("German") << true << QString::fromUtf8("\"Zürich\" kann nicht gefunden werden.")
                            << "Textsuche";
    QTest::newRow("English") << false << QString::fromUtf8("\"Zürich\" can not be found.") << "Text search";
}

void SearchDialogTest::notFoundMessage() {
    QFETCH(bool, german);
    QFETCH(QString, text);
    QFETCH(QString, title);
    setGermanLanguage(german);
    TabListBox list;
    list.setLines(sampleLines());
    QVERIFY(!findNext(&list, QString::fromUtf8("Zürich")));

    // Comparing the whole vector checks the number of beeps along with the type.
    QCOMPARE(recorder->beeps, std::vector<unsigned>{64});
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text, text);
    QCOMPARE(recorder->boxes[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
    QCOMPARE(recorder->boxes[0].title, title);
}

// The list has not even a header line here, so the search must cope with having no line to start
// from or wrap to.
void SearchDialogTest::emptyListReportsAtOnce() {
    TabListBox list;
    QVERIFY(!findNext(&list, QStringLiteral("anything")));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text, QStringLiteral("\"anything\" can not be found."));
    QCOMPARE(list.selectedIndex(), -1);
}

void SearchDialogTest::captionsInBothLanguages_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::newRow("German") << true << "Textsuche";
    QTest::newRow("English") << false << "Text search";
}

void SearchDialogTest::captionsInBothLanguages() {
    QFETCH(bool, german);
    QFETCH(QString, title);
    // The window is opened in the other language on purpose: the right captions can then come only
    // from applySearchDialogLanguage, not from the building of the window.
    setGermanLanguage(!german);
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    QVERIFY(dialog);
    // The switch renews the captions of the open window.
    setGermanLanguage(german);
    applySearchDialogLanguage();

    QCOMPARE(dialog->windowTitle(), title);
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    // userText is asked after the switch, so the same comparison serves both languages.
    QCOMPARE(ok->text(), userText(84));
    QCOMPARE(cancel->text(), userText(86));
    QVERIFY(ok->isDefault());
    QVERIFY(dialog->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(dialog->parentWidget(), main);

    // Nothing cut off or overlapping, whatever the captions' widths.
    for (QWidget* control :
         {static_cast<QWidget*>(box), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)}) {
        // A child's geometry is given in its parent's coordinates, which is why it is held against
        // the dialog's rect and not its geometry. The object name tells which control failed.
        QVERIFY2(dialog->rect().contains(control->geometry()), qPrintable(control->objectName()));
        QVERIFY(control->height() >= control->sizeHint().height());
    }
    QVERIFY(ok->width() >= ok->sizeHint().width());
    QVERIFY(cancel->width() >= cancel->sizeHint().width());
    // right() is the last column inside a widget, so a strict less-than means that the two share
    // no column.
    QVERIFY(box->geometry().right() < ok->geometry().left());
    QVERIFY(ok->geometry().right() < cancel->geometry().left());
    // A lower bound only, as the window may be wider than this.
    QVERIFY(dialog->width() >= twipsToPixelsX(5355));
}

// OK is enabled only while the box holds text. One letter typed and taken back checks the change
// in both directions.
void SearchDialogTest::okFollowsTheBox() {
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok"));
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    QCOMPARE(box->text(), QString());
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(box, Qt::Key_X);
    QVERIFY(ok->isEnabled());
    QTest::keyClick(box, Qt::Key_Backspace);
    QVERIFY(!ok->isEnabled());
    closeSearchDialog();

    // The box shows the search text that outlived the last window, also when the window
    // is opened again before the closed one is gone.
    main->setSearchText(QStringLiteral("kept"));
    // No event loop has run since the close, so the old window may still exist; searchWindow picks
    // the visible one.
    openFromMainWindow();
    dialog = searchWindow(main);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("searchText"))->text(), QStringLiteral("kept"));
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("ok"))->isEnabled());
}

// A right click in the search box opens the edit menu, and its items act on the box.
void SearchDialogTest::theBoxHasTheEditMenu() {
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    QTest::keyClicks(box, QStringLiteral("abc"));
    QStringList items;
    // A menu that runs its own event loop keeps sendEvent from returning, so the timer looks at
    // the menu from within that loop.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No menu is up yet; the next tick tries again.
        if (!menu) return;
        // Stopped before the items are read, or another tick could list them twice.
        watch.stop();
        QAction* selectAll = nullptr;
        for (QAction* a : menu->actions()) {
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == QLatin1String("&Select All")) selectAll = a;
        }
        // Closing the menu lets its event loop end. Select All is triggered afterwards, directly
        // through its action.
        menu->close();
        if (selectAll) selectAll->trigger();
    });
    watch.start();
    // Nothing is selected before the menu opens, so the selection checked at the end must come
    // from Select All.
    box->deselect();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box, &event);
    // Gives the timer a few ticks in case the menu opened without holding up sendEvent.
    QTest::qWait(30);
    watch.stop();
    // The order, the separators and the shortcut letters marked by "&" are all part of the
    // comparison.
    QCOMPARE(items, (QStringList{"&Undo", "-", "&Cut", "C&opy", "&Paste", "Cl&ear", "-", "&Select All"}));
    QCOMPARE(box->selectedText(), QStringLiteral("abc"));
}

void SearchDialogTest::okSearchesTheMainList() {
    main->list()->setLines(sampleLines());
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    QTest::keyClicks(box, QStringLiteral("hit"));
    QTest::keyClick(box, Qt::Key_Return); // the default button
    QCOMPARE(main->searchText(), QStringLiteral("hit"));
    QCOMPARE(main->list()->selectedIndex(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    QCOMPARE(main->list()->selectedIndex(), 3);
    QVERIFY(dialog->isVisible()); // modeless: stays open for the next search
    // Both searches found a line, so no not-found message may have come up.
    QVERIFY(recorder->boxes.empty());
}

// Key and modifiers travel as plain ints and are cast back for keyClick.
void SearchDialogTest::closingKeysClearTheOpenFlag_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onButton");
    QTest::newRow("Alt+F4 in the box") << int(Qt::Key_F4) << int(Qt::AltModifier) << false;
    QTest::newRow("Alt+F4 on a button") << int(Qt::Key_F4) << int(Qt::AltModifier) << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
}

void SearchDialogTest::closingKeysClearTheOpenFlag() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onButton);
    openFromMainWindow();
    QVERIFY(searchDialogIsOpen());
    QDialog* dialog = searchWindow(main);
    // The key goes to the control that would have the focus, since a line edit or button sees it
    // first and must not swallow it.
    QWidget* target =
        onButton ? static_cast<QWidget*>(dialog->findChild<QPushButton*>(QStringLiteral("cancel")))
                 : static_cast<QWidget*>(dialog->findChild<QLineEdit*>(QStringLiteral("searchText")));
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The flag has to fall at once, while the window itself is deleted later from the event loop;
    // only the second check may wait.
    QVERIFY(!searchDialogIsOpen());
    QTRY_VERIFY(!anySearchWindow(main)); // closed windows are deleted
}

void SearchDialogTest::windowMenuOffersMoveAndClose() {
    setGermanLanguage(true);
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    // Alt+Space is sent to the box, where a blank would show up if the key were taken as typing.
    QTest::keyClick(box, Qt::Key_Space, Qt::AltModifier);
    QCOMPARE(box->text(), QString()); // the key opens the menu instead of typing a blank
    auto* menu = dialog->findChild<QMenu*>(QStringLiteral("searchDialogMenu"));
    QVERIFY(menu);
    // The menu may appear only after the event loop has run, so the check is repeated for a while.
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("&Verschieben"));
    QCOMPARE(actions[1]->text(), QString::fromUtf8("&Schließen"));
    // The menu is put away first and its action triggered directly, so the test needs no mouse
    // position.
    menu->hide();
    actions[1]->trigger();
    QVERIFY(!searchDialogIsOpen());
}

void SearchDialogTest::keyboardMoveWithArrows() {
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    // The menu exists as soon as the window does, so its actions can be used without popping it
    // up.
    auto* menu = dialog->findChild<QMenu*>(QStringLiteral("searchDialogMenu"));
    const QPoint start = dialog->pos();
    // The first action is Move. It starts a mode in which the arrow keys shift the window until
    // Return or Escape ends it.
    menu->actions()[0]->trigger();
    QTest::keyClick(dialog, Qt::Key_Right);
    QTest::keyClick(dialog, Qt::Key_Down);
    QTest::keyClick(dialog, Qt::Key_Return);
    const QPoint moved = dialog->pos();
    // Only the direction is checked, so the step of one key press may change without breaking the
    // test.
    QVERIFY(moved.x() > start.x());
    QVERIFY(moved.y() > start.y());
    // After the move ends, arrows no longer move the window.
    QTest::keyClick(dialog, Qt::Key_Right);
    QCOMPARE(dialog->pos(), moved);

    // Escape puts the window back where the move began and leaves it open.
    menu->actions()[0]->trigger();
    QTest::keyClick(dialog, Qt::Key_Left);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The move began at the place reached by the first one, so Escape must lead back there and not
    // to the original start. Outside a move the same key closes the window, as
    // closingKeysClearTheOpenFlag shows.
    QCOMPARE(dialog->pos(), moved);
    QVERIFY(searchDialogIsOpen());
}

void SearchDialogTest::hiddenWhileDetailsOpen() {
    main->setSearchText(QStringLiteral("typed"));
    openFromMainWindow();
    QDialog* dialog = searchWindow(main);
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    // Changed in the box but never searched for, so the main window still holds "typed". If
    // showing the window again refilled the box, "changed" would be lost.
    box->setText(QStringLiteral("changed"));
    setSearchDialogHidden(true);
    QVERIFY(!dialog->isVisible());
    // Hiding is not closing: the open flag stays set, which lets the later call bring the window
    // back.
    QVERIFY(searchDialogIsOpen());
    setSearchDialogHidden(false);
    QVERIFY(dialog->isVisible());
    QCOMPARE(box->text(), QStringLiteral("changed"));

    // A closed window stays closed when the details window goes.
    closeSearchDialog();
    // Unhiding must act only on a window that is still open, even while the closed one waits to be
    // deleted.
    setSearchDialogHidden(false);
    QVERIFY(!searchWindow(main));
    QTRY_VERIFY(!anySearchWindow(main));
}

void SearchDialogTest::anotherWindowGivesItsOwnTarget() {
    main->list()->setLines(sampleLines());
    main->setSearchText(QStringLiteral("hit"));
    openFromMainWindow();
    QDialog* forMain = searchWindow(main);
    QVERIFY(forMain);

    // A viewer opens the window for its own text: the main window's one closes, the new
    // one offers the viewer's text, and OK goes to the viewer alone.
    QWidget viewer;
    viewer.show();
    RecordingTarget target;
    target.offered = QStringLiteral("in the text");
    // There is one search window at a time, so opening it for another owner closes the main
    // window's, and searchDialogIsOpen now speaks for the new one.
    openSearchDialog(&viewer, &target);
    QVERIFY(searchDialogIsOpen());
    QVERIFY(!searchWindow(main));
    auto* dialog = viewer.findChild<QDialog*>(QStringLiteral("searchDialog"));
    QVERIFY(dialog && dialog->isVisible());
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
    QCOMPARE(box->text(), QStringLiteral("in the text"));
    box->setText(QStringLiteral("word"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    // Exactly one search, with the text as edited and not as offered. The main window's search
    // text and selection must be untouched.
    QCOMPARE(target.searched, QStringList{QStringLiteral("word")});
    QCOMPARE(main->searchText(), QStringLiteral("hit"));
    QCOMPARE(main->list()->selectedIndex(), -1);

    // Opening it again for the same owner and target brings back the same window.
    openSearchDialog(&viewer, &target);
    // The same pointer proves that no second window was made. The box keeps "word" and is not
    // filled again with the target's "in the text".
    QCOMPARE(viewer.findChild<QDialog*>(QStringLiteral("searchDialog")), dialog);
    QCOMPARE(box->text(), QStringLiteral("word"));
    // Closed while the viewer and the target, both locals of this test, still exist.
    closeSearchDialog();
    QVERIFY(!searchDialogIsOpen());
    // Nothing to search in: nothing opens.
    openSearchDialog(&viewer, nullptr);
    QVERIFY(!searchDialogIsOpen());
}

// Provides the QApplication that the widgets need before any test function runs.
QTEST_MAIN(SearchDialogTest)
#include "SearchDialogTest.moc"
