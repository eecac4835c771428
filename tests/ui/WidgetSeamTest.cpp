// Tests of the widget seam: message boxes get the Windows buttons, captions, icon and
// default button and answer with the Windows codes; Windows file filters become Qt's.
#include "platform/window/WidgetSeam.h"
#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "platform/Seam.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>

namespace {

// The timer in showAndAnswer fills this while the box is open. The fields are copies, so a test
// can compare them after the call has returned. When the timer never meets a QMessageBox, opened
// stays false and the other fields keep these defaults.
struct BoxSeen {
    bool opened = false;
    QStringList buttons; // in the order they were added
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString title;
    Qt::TextFormat format = Qt::AutoText;
    // Not owned. The test compares it while both windows it could point to still stand on that
    // test's stack.
    QWidget* parent = nullptr;
};

// Shows a box through the seam, records it and presses the button with caption press
// (empty: Enter on the default button, "<esc>": Escape). Returns the answer.
int showAndAnswer(const QString& text, unsigned type, BoxSeen& seen, const QString& press = {},
                  QWidget* owner = nullptr) {
    // MessageBox returns only once the box is answered, so the answer has to come from inside its
    // event loop. The timer is therefore started before the call and fires while the box is up.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet at a tick; the timer then simply tries again 10 ms later.
        if (!box) return;
        // Stopped before any button is pressed: a second tick on the same box would append its
        // captions to seen.buttons again and press once more.
        timer.stop();
        seen.opened = true;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.parent = box->parentWidget();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // Captions are compared whole, with their ampersand, so press has to be "&Yes" and not
            // "Yes".
            seen.buttons << button->text();
            if (button->text() == press) target = button;
        }
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        // A matching caption wins, then "<esc>", and whatever is left presses Enter. A press that
        // matches no caption, such as "Yes" in a Yes/No box, therefore gives the answer of the
        // default button.
        if (target)
            target->click();
        else if (press == "<esc>")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    // Without an owner the overload that takes none is called, so both ways into the seam are
    // tested.
    return owner ? MessageBox(owner, text, type, QStringLiteral("Title"))
                 : MessageBox(text, type, QStringLiteral("Title"));
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once for each
// row that one adds. The slots share no members, only the program-wide seam and language.
class WidgetSeamTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void buttonsAndDefaults_data();
    void buttonsAndDefaults();
    void pressedButtonsAnswer_data();
    void pressedButtonsAnswer();
    void textIsShownAsPlainText();
    void theBoxBelongsToItsOwnersWindow_data();
    void theBoxBelongsToItsOwnersWindow();
    void nameFilters_data();
    void nameFilters();
    void boxIsWideEnoughForItsTitle_data();
    void boxIsWideEnoughForItsTitle();
    void saveDialogShowsFiltersAsWrittenAndMatchesAnyCase();
    void documentShownInOneReadOnlyWindow();
    void watchedStartTellsAFailure_data();
    void watchedStartTellsAFailure();
};

void WidgetSeamTest::initTestCase() {
    setSystemTextsAvailable(false); // the captions below are the built-in ones
    // Qt Test runs initTestCase before the other slots; those that call MessageBox or seam()
    // depend on the seam installed here.
    installWidgetSeam();
}

// Each row gives the Windows type and what the box must show for it. The column enterAnswer holds
// the code that Enter returns, which proves that the default button also acts as one and is not
// merely marked.
void WidgetSeamTest::buttonsAndDefaults_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("enterAnswer");
    // The type is a plain number here and in the next row. 48 is the exclamation icon alone, since
    // the OK-only button set has the value 0; 17 is 16 for the stop icon plus 1 for OK/Cancel.
    QTest::newRow("OK, exclamation") << 48u << false << QStringList{"OK"} << "OK" << int(QMessageBox::Warning)
                                     << int(IDOK);
    QTest::newRow("OK/Cancel, stop") << 17u << false << QStringList{"OK", "Cancel"} << "OK"
                                     << int(QMessageBox::Critical) << int(IDOK);
    // The second default counts in the Windows order of the buttons, Yes then No, so Enter must
    // answer IDNO.
    QTest::newRow("Yes/No, question, second default")
        << unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << false << QStringList{"&Yes", "&No"}
        << "&No" << int(QMessageBox::Question) << int(IDNO);
    // The captions follow the language but the answer does not: "Abbrechen" still returns
    // IDCANCEL.
    QTest::newRow("Ja/Nein/Abbrechen, third default")
        << unsigned(MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3) << true
        << QStringList{"&Ja", "&Nein", "Abbrechen"} << "Abbrechen" << int(QMessageBox::Information)
        << int(IDCANCEL);
    // With no icon flag the box has no icon, and with no default flag the first button is the
    // default.
    QTest::newRow("Abort/Retry/Ignore")
        << unsigned(MB_ABORTRETRYIGNORE) << false << QStringList{"&Abort", "&Retry", "&Ignore"} << "&Abort"
        << int(QMessageBox::NoIcon) << int(IDABORT);
    // The box has two buttons and the type asks for the third as default; the first one is
    // expected instead, so Enter answers IDRETRY.
    QTest::newRow("Retry/Cancel, default past the end")
        << unsigned(MB_RETRYCANCEL | MB_DEFBUTTON3) << false << QStringList{"&Retry", "Cancel"} << "&Retry"
        << int(QMessageBox::NoIcon) << int(IDRETRY);
}

void WidgetSeamTest::buttonsAndDefaults() {
    QFETCH(unsigned, type);
    QFETCH(bool, german);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(int, icon);
    QFETCH(int, enterAnswer);
    // The language is set before the box is built, because its captions are expected in that
    // language.
    setGermanLanguage(german);
    BoxSeen seen;
    const int answer = showAndAnswer("Question?", type, seen);
    QVERIFY(seen.opened);
    // Both lists are sorted first, so the comparison checks which buttons there are and not their
    // order. The order counts only through the default button, which is compared next.
    QStringList sortedSeen = seen.buttons, sortedWanted = buttons;
    sortedSeen.sort();
    sortedWanted.sort();
    QCOMPARE(sortedSeen, sortedWanted);
    QCOMPARE(seen.defaultButton, defaultButton);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.title, QStringLiteral("Title"));
    QCOMPARE(answer, enterAnswer);
    // Later rows of other tests press buttons by their English captions, such as "&Yes", so the
    // language goes back to English.
    setGermanLanguage(false);
}

void WidgetSeamTest::pressedButtonsAnswer_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << unsigned(MB_OKCANCEL) << "OK" << int(IDOK);
    QTest::newRow("Cancel") << unsigned(MB_OKCANCEL) << "Cancel" << int(IDCANCEL);
    // OK is the default of this box, so Enter would answer IDOK; IDCANCEL shows that Escape itself
    // was understood.
    QTest::newRow("Escape is Cancel") << unsigned(MB_OKCANCEL) << "<esc>" << int(IDCANCEL);
    // An OK box has no Cancel button to stand for Escape, and the answer must still be a code that
    // the box offers: IDOK.
    QTest::newRow("Escape in an OK box") << unsigned(MB_OK) << "<esc>" << int(IDOK);
    // The default is moved to No here, so IDYES can only come from the click on Yes.
    QTest::newRow("Yes") << unsigned(MB_YESNO | MB_DEFBUTTON2) << "&Yes" << int(IDYES);
    QTest::newRow("No") << unsigned(MB_YESNOCANCEL) << "&No" << int(IDNO);
    QTest::newRow("Ignore") << unsigned(MB_ABORTRETRYIGNORE) << "&Ignore" << int(IDIGNORE);
    QTest::newRow("Retry") << unsigned(MB_ABORTRETRYIGNORE) << "&Retry" << int(IDRETRY);
}

void WidgetSeamTest::pressedButtonsAnswer() {
    QFETCH(unsigned, type);
    QFETCH(QString, press);
    QFETCH(int, answer);
    BoxSeen seen;
    QCOMPARE(showAndAnswer("Sure?", type, seen, press), answer);
}

void WidgetSeamTest::textIsShownAsPlainText() {
    BoxSeen seen;
    // The text holds what markup would swallow, a tag and an ampersand, and both must come through
    // unchanged. It also has a lone carriage return before "Again", which must arrive as a line
    // feed, while the two line feeds before it stay two.
    showAndAnswer("'<b>C:\\A&B.TXT</b>'\n\ncould not be found.\rAgain", MB_OK, seen);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, QStringLiteral("'<b>C:\\A&B.TXT</b>'\n\ncould not be found.\nAgain"));
}

void WidgetSeamTest::theBoxBelongsToItsOwnersWindow_data() {
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<bool>("ownerEnabled");
    QTest::addColumn<bool>("ownerShown");
    QTest::addColumn<bool>("overOwner"); // else over the active window
    // Both windows can take the box in this row, and the other one is active, so only the owner
    // that was passed can lead to ownerWindow.
    QTest::newRow("the owner's window, though another is active") << true << true << true << true;
    QTest::newRow("no owner: the active window") << false << true << true << false;
    // A box over a disabled or hidden window would be disabled or hidden with it.
    QTest::newRow("a disabled owner: the active window") << true << false << true << false;
    // The owner is enabled and only hidden here, so this row and the one before each test one
    // reason alone for passing over the owner.
    QTest::newRow("a hidden owner: the active window") << true << true << false << false;
}

void WidgetSeamTest::theBoxBelongsToItsOwnersWindow() {
    QFETCH(bool, withOwner);
    QFETCH(bool, ownerEnabled);
    QFETCH(bool, ownerShown);
    QFETCH(bool, overOwner);
    QWidget ownerWindow;
    // The owner handed to MessageBox is this button and not a window. The box must find the window
    // the button stands in, which is why ownerWindow is the parent expected below. The button is
    // deleted with ownerWindow.
    auto* control = new QPushButton(QStringLiteral("Delete"), &ownerWindow);
    if (ownerShown) {
        ownerWindow.show();
        // The owner's window is fully up before the other one is shown and activated, so the order
        // of activation does not depend on the window manager's speed.
        QVERIFY(QTest::qWaitForWindowExposed(&ownerWindow));
    }
    ownerWindow.setEnabled(ownerEnabled);
    QWidget active;
    active.show();
    active.activateWindow();
    // Three of the rows expect the box over the active window, so the test must not go on before
    // the activation has taken effect.
    QVERIFY(QTest::qWaitForWindowActive(&active));
    BoxSeen seen;
    showAndAnswer("Sure?", MB_OK, seen, {}, withOwner ? control : nullptr);
    QVERIFY(seen.opened);
    QCOMPARE(seen.parent, overOwner ? &ownerWindow : &active);
}

// A Windows filter is a row of description and pattern pairs, all parted by "|". Qt wants one
// string for each pair, with the patterns in parentheses and parted by spaces.
void WidgetSeamTest::nameFilters_data() {
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QStringList>("qt");
    // The descriptions already end in a pattern in parentheses, so they are kept letter for
    // letter: "(*.TXT)" stays in capitals although the pattern beside it is "*.txt".
    QTest::newRow("text and all, as written") << "Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*"
                                              << QStringList{"Textdateien (*.TXT)", "Alle Dateien (*.*)"};
    // The three patterns are parted by semicolons, one of them followed by a space. The space must
    // vanish, giving "(*.EXE *.DLL *.drv)" with single spaces.
    QTest::newRow("patterns added where the description has none")
        << "Programme|*.EXE;*.DLL; *.drv" << QStringList{"Programme (*.EXE *.DLL *.drv)"};
    // Three parts make one pair and a description without a pattern; the leftover "Odd" is
    // dropped.
    QTest::newRow("dangling description") << "Text (*.txt)|*.txt|Odd" << QStringList{"Text (*.txt)"};
    // No filter gives an empty list, not a list with one empty name.
    QTest::newRow("empty") << "" << QStringList{};
}

void WidgetSeamTest::nameFilters() {
    QFETCH(QString, windows);
    QFETCH(QStringList, qt);
    QCOMPARE(qtNameFilters(windows), qt);
}

void WidgetSeamTest::boxIsWideEnoughForItsTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("long title") << "A title much longer than the short text of the box it stands above";
    QTest::newRow("German title") << QString::fromUtf8(
        "Ein Titel, der viel länger ist als der kurze Text darunter");
    // This title cannot fit, so the row tests that the box stops growing at the screen's width.
    QTest::newRow("title wider than the screen") << QString(400, QLatin1Char('W'));
}

void WidgetSeamTest::boxIsWideEnoughForItsTitle() {
    QFETCH(QString, title);
    int width = 0, titleWidth = 0, screenWidth = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer.stop();
        // The measures are taken here because the box is on screen only while MessageBox runs.
        // They go to locals, which are checked after the call.
        width = box->width();
        titleWidth = messageBoxWidthForTitle(*box, box->windowTitle());
        screenWidth = box->screen()->availableGeometry().width();
        QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    MessageBox(QStringLiteral("OK?"), MB_OK, title);
    // A width of 0 means that the timer never met a box, and the comparisons below would then say
    // nothing.
    QVERIFY(width > 0);
    // The bold title of a window manager beside its icon and three buttons, at least
    // 20 pixels each, fits.
    QVERIFY(titleWidth >= QFontMetrics(QApplication::font()).horizontalAdvance(title) + 80);
    // The box needs the title's width or, for a title too long, the screen less 40 pixels. On a
    // screen 1920 wide, a title needing 5000 asks for at least 1880, and the last check allows at
    // most 1920.
    QVERIFY2(width >= std::min(titleWidth, screenWidth - 40),
             qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleWidth)));
    QVERIFY(width <= screenWidth);
}

// The dialog's own list of names, once the folder has been read (or a second has passed).
QStringList shownNames(QFileDialog* dialog, int expected) {
    // The list is found by the object name it has in Qt's own dialog. Without it the result is
    // empty, and the caller's comparison fails.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view) return {};
    QStringList names;
    // QFileDialog reads a folder in the background, so the rows arrive after the dialog has
    // opened. The wait runs the event loop and asks again until enough names are there.
    const bool complete = QTest::qWaitFor(
        [&] {
            // Each try starts afresh; otherwise names from earlier tries would be counted twice.
            names.clear();
            // The root is asked for at each try, since the index of the folder can change while
            // the model is still filling.
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                names << view->model()->index(row, 0, root).data().toString();
            // Reaching the number is enough to stop. Surplus names are returned as well and make
            // the caller's comparison fail.
            return names.size() >= expected;
        },
        1000);
    // A wait that ran out is only a warning here; the incomplete list goes back, and the caller's
    // comparison reports it.
    if (!complete) qWarning("the dialog shows %d names", int(names.size()));
    // The model's order depends on the view, so the names are sorted without regard to case:
    // a.txt, B.TXT, c.log, README. A sort by character code would put B.TXT and README before
    // a.txt.
    names.sort(Qt::CaseInsensitive);
    return names;
}

void WidgetSeamTest::saveDialogShowsFiltersAsWrittenAndMatchesAnyCase() {
    QTemporaryDir dir;
    // Two names differ in the case of the same extension, one has another extension and one has no
    // dot at all, so each filter has something to take and "*.txt" something to leave out.
    for (const char* name : {"a.txt", "B.TXT", "c.log", "README"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList shownFilters, textNames, allNames;
    QTimer timer;
    timer.setInterval(10);
    // saveFileName blocks like a message box, so the dialog is examined and closed from a timer
    // inside its event loop.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer.stop();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; types && i < types->count(); ++i)
            shownFilters << types->itemText(i);
        // The first filter is in force when the dialog opens, so the two text files are awaited
        // before the filter is changed.
        textNames = shownNames(dialog, 2);
        if (types) {
            // The next filter is chosen by key and not by setCurrentIndex, because QComboBox sends
            // its activated signal only for a choice made by the user.
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
        }
        allNames = shownNames(dialog, 4);
        // Rejecting the dialog ends the blocking call below, which must then return an empty name.
        dialog->reject();
    });
    timer.start();
    FileDialogRequest request;
    request.title = QStringLiteral("Save List To File");
    request.filter = QStringLiteral("Textfiles (*.TXT)|*.txt|All Files (*.*)|*.*");
    request.initialDirectory = dir.path();
    QCOMPARE(seam().saveFileName(request), QString());
    // The extra parentheses keep the comma in the braced list from splitting the macro's
    // arguments.
    QCOMPARE(shownFilters, (QStringList{"Textfiles (*.TXT)", "All Files (*.*)"}));
    QCOMPARE(textNames, (QStringList{"a.txt", "B.TXT"}));
    // "*.*" takes every name, with or without a dot, as on Windows.
    QCOMPARE(allNames, (QStringList{"a.txt", "B.TXT", "c.log", "README"}));
}

// The help page where no browser shows it: one read-only window of the program's own, the
// page's title on it (else the one given), the same window for the next page; an
// unreadable page is no window.
void WidgetSeamTest::documentShownInOneReadOnlyWindow() {
    QTemporaryDir dir;
    // The file is closed when the helper's local goes out of scope, so each page is completely on
    // disk before it is shown.
    const auto write = [&](const char* name, const QByteArray& html) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(html);
    };
    write("titled.html", "<html><head><title>Quillmar Help</title></head><body><h1>F1</h1>"
                         "<p>The <b>details</b> window &amp; its copies.</p></body></html>");
    write("plain.html", "<html><body><p>Second page</p></body></html>");
    // Visible top-level browsers are counted afresh at each call, so a second window for the
    // second page would show up as a size of 2.
    const auto browsers = [] {
        QList<QTextBrowser*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible()) found << b;
        return found;
    };

    QVERIFY(seam().showDocument(dir.filePath("titled.html"), "Help - Quillmar"));
    QCOMPARE(browsers().size(), 1);
    QTextBrowser* browser = browsers().first();
    QVERIFY(browser->isReadOnly());
    QVERIFY(!browser->openExternalLinks());
    QCOMPARE(browser->windowTitle(), QStringLiteral("Quillmar Help"));
    // In plain text the bold tags are gone and "&amp;" has become "&", which shows that the page
    // was read as HTML.
    QVERIFY2(browser->toPlainText().contains("The details window & its copies."),
             qPrintable(browser->toPlainText()));

    QVERIFY(seam().showDocument(dir.filePath("plain.html"), "Help - Quillmar"));
    QCOMPARE(browsers().size(), 1);
    // The same pointer as before proves that the window was reused and not closed and replaced by
    // another.
    QCOMPARE(browsers().first(), browser);
    // The second page has no title element, so the title that was passed must replace the one left
    // from the first page.
    QCOMPARE(browser->windowTitle(), QStringLiteral("Help - Quillmar"));
    QVERIFY(browser->toPlainText().contains("Second page"));

    QVERIFY(!seam().showDocument(dir.filePath("missing.html"), "Help - Quillmar"));
    browser->close();
    // The window may need a turn of the event loop to disappear, so this tries again instead of
    // looking once.
    QTRY_VERIFY(browsers().isEmpty());
}

void WidgetSeamTest::watchedStartTellsAFailure_data() {
    QTest::addColumn<QByteArray>("script"); // empty: no such program
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("failed");
    QTest::newRow("ends well") << QByteArray("exit 0") << true << false;
    QTest::newRow("ends with an error") << QByteArray("echo 'no method' >&2; exit 3") << true << true;
    // The failure comes a second after the start has been reported as good, so it can only be told
    // by watching the process.
    QTest::newRow("fails after a while") << QByteArray("sleep 1; exit 4") << true << true;
    // In a shell $$ is its own process number, so the script ends itself by a signal and never
    // reaches an exit code.
    QTest::newRow("ended by a signal") << QByteArray("kill -TERM $$") << true << true;
    QTest::newRow("no such program") << QByteArray() << false << false;
}

// The start of an opener whose exit status is watched: `failed` is called for an error or a
// signal, never for a good end, and a program that cannot start is refused at once.
void WidgetSeamTest::watchedStartTellsAFailure() {
    QFETCH(QByteArray, script);
    QFETCH(bool, starts);
    QFETCH(bool, failed);
    QTemporaryDir dir;
    const QString program = dir.filePath("opener");
    const QString marker = dir.filePath("ran");
    // For an empty script no file is written, so the program's path names nothing and the start
    // has to fail.
    if (!script.isEmpty()) {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line before the script's own creates the file named by the first argument. It runs
        // even in scripts that then fail, so the marker shows that the program ran with its
        // argument.
        f.write("#!/bin/sh\n: > \"$1\"\n" + script + "\n");
        // Closed before the start: the text has to be on disk, and Linux refuses to run a file
        // that is still open for writing.
        f.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int calls = 0;
    // The return value tells only whether the program could be started; how it ended comes later
    // through the callback, which counts its calls.
    QCOMPARE(seam().startWatchedProcess(program, {marker}, [&] { ++calls; }), starts);
    if (!starts) return;
    QTRY_VERIFY(QFile::exists(marker)); // the argument reached it
    if (failed) {
        // The count must be exactly 1. The limit of ten seconds leaves room for the script that
        // sleeps for a second before failing.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    } else {
        // That a call does not come cannot be polled for, so the test gives a wrong one 300 ms to
        // arrive and then looks.
        QTest::qWait(300);
        QCOMPARE(calls, 0);
    }
}

// The macro writes the main function, with the QApplication that widgets need. The .moc include
// after it is required because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(WidgetSeamTest)
#include "WidgetSeamTest.moc"
