// Tests of the text view: "View As Text..." and "View HTML..." from the details window
// (the 10,240-byte cut, the converted page, files that cannot be read), the corner square
// that starts the desktop's text editor, find and find next through the search window,
// and the keys.
#include "viewers/window/TextView.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "inspect/TextFile.h"
#include "listing/window/MainWindow.h"
#include "platform/Sound.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/TextBuilder.h"
#include "tests/ui/ListedMainWindow.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/WindowTestSetup.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Latin-1 turns each byte into one character, so a cut after 10,240 bytes is a cut after 10,240
// characters. The length is passed along so that a zero byte does not end the text.
QString text(const fixture::Bytes& b) {
    return QString::fromLatin1(reinterpret_cast<const char*>(b.data.data()), qsizetype(b.size()));
}

// Hidden search windows are passed over, since being a child of the owner does not mean being
// open. Returns null when none is visible.
QDialog* searchWindowOf(QWidget* owner) {
    for (QDialog* d : owner->findChildren<QDialog*>(QStringLiteral("searchDialog")))
        if (d->isVisible()) return d;
    return nullptr;
}

} // namespace

// Tests the text view in two ways: opened by a button of a details window, with a main window
// listing the prefix's system directory behind it, and constructed directly with a given text. In
// the first way the view is modal, so pressAndLook() runs the checks while the button's click is
// still waiting. Messages and program starts go to the recording seam, where the tests read them.
// cleanup() closes windows from the inside out before the prefix and the environment they were
// using are taken away.
class TextViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;
    // Filled by installEditor() and emptied by cleanup(), which gives the changed variables back.
    std::vector<std::unique_ptr<fixture::ScopedEnv>> editorEnv;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<MainWindow> other; // a second main window of its own
    QString editorBin;

    // The directory on the host, with its closing slash. Titles and messages name the same
    // directory by systemDirectory() instead, so the two must not be mixed up.
    QString systemHost() const { return prefix->driveC() + "/WINDOWS/SYSTEM/"; }
    void writeSystem(const QString& name, const fixture::Bytes& bytes) {
        QVERIFY(fixture::writeFile((systemHost() + name).toStdString(), bytes));
    }
    // The details window of a file of the system directory, listed with *.*.
    DetailsWindow* openDetails(const QString& name) {
        // Kept in the member so that the main window outlives this call. The result is null when
        // no main window could be had.
        main = mainWindowListingSystem();
        return main ? detailsOfListedFile(main.get(), name) : nullptr;
    }
    static void closeDetails(MainWindow* window) {
        // Takes a null window or one without a details window, so cleanup() can call it for both
        // main windows. The details window is deleted at once, before its main window is reset.
        if (DetailsWindow* w = window ? window->detailsWindow() : nullptr) {
            w->close();
            delete w;
        }
    }
    // Presses the button and hands the text view that opens to step.
    static void pressAndLook(DetailsWindow* w, const char* button, std::function<void(TextView*)> step) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY(b && b->isVisibleTo(w) && b->isEnabled());
        bool seen = false;
        // Has to be set up before the click, because click() does not return until the modal view
        // is closed.
        modal::whenShown(QStringLiteral("textView"), [&](QWidget* shown) {
            seen = true;
            auto* view = qobject_cast<TextView*>(shown);
            QVERIFY(view);
            // A QVERIFY that fails inside step returns from step alone, so the view is still
            // closed and the click comes back.
            step(view);
            view->close();
        });
        b->click();
        // Without this, a button that opens no view would pass, as none of the checks in step
        // would have run.
        QVERIFY(seen);
    }
    // An editor "fixedit" on an empty PATH, named by the desktop for text/plain.
    QString installEditor() {
        const QString root = prefix->root() + "/desktop";
        editorBin = root + "/bin";
        QDir().mkpath(editorBin);
        QDir().mkpath(root + "/data/applications");
        const QString program = editorBin + "/fixedit";
        QFile p(program);
        p.open(QIODevice::WriteOnly);
        p.write("#!/bin/sh\n");
        p.close();
        // The program must count as executable to be found along PATH. Its content hardly matters,
        // because the seam records starts.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile e(root + "/data/applications/fixedit.desktop");
        e.open(QIODevice::WriteOnly);
        // %F stands for the files to open, so one file gives two arguments: --standalone and its
        // path.
        e.write("[Desktop Entry]\nType=Application\nName=Fixedit\nExec=fixedit --standalone %F\n");
        e.close();
        QFile l(root + "/data/applications/mimeapps.list");
        l.open(QIODevice::WriteOnly);
        l.write("[Default Applications]\ntext/plain=fixedit.desktop\n");
        l.close();
        // PATH holds nothing but the editor's folder, and the XDG variables point below the
        // prefix, so the editors and defaults of the machine are out of reach. The config and
        // system folders are not created here, which leaves the files under data as the source.
        const std::pair<const char*, QString> values[] = {
            {"PATH", editorBin},
            {"XDG_CONFIG_HOME", root + "/config"},
            {"XDG_CONFIG_DIRS", root + "/config"},
            {"XDG_DATA_HOME", root + "/data"},
            {"XDG_DATA_DIRS", root + "/system"},
        };
        for (const auto& [name, value] : values)
            editorEnv.push_back(std::make_unique<fixture::ScopedEnv>(name, value.toUtf8()));
        // Unset as long as the entry lives, so that an editor named there by the machine does not
        // take part.
        editorEnv.push_back(std::make_unique<fixture::ScopedEnv>("VISUAL"));
        editorEnv.back()->unset();
        return program;
    }
    static QWidget* cornerOf(TextView* view) { return view->findChild<QWidget*>(QStringLiteral("editorCorner")); }

  private Q_SLOTS:
    void init() {
        startTestPrefix(noBus, prefix);
        useTestSettings(*prefix);
        // Answers that a file has no icons and hands out a null image, so the windows under test
        // work without any.
        iconSource() = IconSource{[](const QString&) { return 0; }, [](const QString&, int) { return QImage(); }};
        seam = std::make_unique<RecordingSeam>();
    }

    // The search window goes first, then the details windows, then the main windows that lead to
    // them. Environment, seam and prefix follow when no window of the test is left to use them.
    void cleanup() {
        closeSearchDialog();
        closeDetails(main.get());
        closeDetails(other.get());
        main.reset();
        other.reset();
        editorEnv.clear();
        seam.reset();
        prefix.reset();
        noBus.reset();
        setGermanLanguage(false);
    }

    // The marker belongs to a text that was really cut: 10,240 bytes fit whole and have none, one
    // byte more brings it.
    void viewAsTextShowsTheFirstTenKilobytes_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("marker");
        QTest::newRow("20,000 bytes") << 20000 << true;
        QTest::newRow("exactly 10,240 bytes") << 10240 << false;
        QTest::newRow("10,241 bytes") << 10241 << true;
        QTest::newRow("a few bytes") << 30 << false;
    }

    void viewAsTextShowsTheFirstTenKilobytes() {
        QFETCH(int, size);
        QFETCH(bool, marker);
        const fixture::Bytes file = fixture::numberedText(size_t(size));
        writeSystem("README.TXT", file);
        DetailsWindow* w = openDetails("README.TXT");
        QVERIFY(w);
        pressAndLook(w, "textButton", [&](TextView* view) {
            QCOMPARE(view->windowTitle(), systemDirectory() + "README.TXT");
            QVERIFY(view->isModal());
            QPlainTextEdit* box = view->textBox();
            QVERIFY(box->isReadOnly());
            QVERIFY(QFontInfo(box->font()).fixedPitch());
            QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
            // The text box covers the whole view, without margins.
            QCOMPARE(box->geometry(), view->rect());
            QString expected = text(file.truncated(10240));
            if (marker) expected += QStringLiteral("\r\n_________\r\n |<10k>|  ");
            // The box gives its line breaks back as single line feeds, so the expected text, which
            // has carriage returns too, is converted first.
            QCOMPARE(box->toPlainText(), withLineFeeds(expected));
            // Spelled out once more with plain line feeds, so that this check does not depend on
            // withLineFeeds().
            if (marker) QVERIFY(box->toPlainText().contains(QLatin1String("\n_________\n |<10k>|  ")));
            // The view opens at the top-left corner of the screen.
            QCOMPARE(view->pos(), view->screen()->availableGeometry().topLeft());
        });
        QVERIFY(seam->boxes.empty());
        // The details window is still there when the view closes.
        QVERIFY(main->detailsWindow() && main->detailsWindow()->isVisible());
    }

    void viewHtmlShowsTheConvertedPage() {
        writeSystem("INDEX.HTM", fixture::htmlPage({"<html><head><title>T</title></head>",
                                                    "<body><h1>Gr&ouml;&szlig;e &amp; Ma&szlig;</h1>",
                                                    "Zeile eins<BR>Zeile zwei &nbsp;&brvbar;&#65;&#065;",
                                                    "vor dem <a href=\"ziel.htm\"", "title=\"x\">Link</a> danach",
                                                    "<p>Absatz</p>&hellip;", "</body></html>"}));
        DetailsWindow* w = openDetails("INDEX.HTM");
        QVERIFY(w);
        pressAndLook(w, "htmlButton", [&](TextView* view) {
            QCOMPARE(view->windowTitle(), systemDirectory() + "INDEX.HTM");
            // Known names are replaced: &ouml; by ö, &brvbar; by |, and &#65; by A. Others lose
            // just the & and the semicolon, so &#065; stays as #065 and &hellip; as hellip. The
            // link's tag runs over a line end and still vanishes whole, leaving "Link" at the
            // start of its line.
            QCOMPARE(view->textBox()->toPlainText(),
                     QString::fromUtf8("\nT\nGröße & Maß\nZeile eins\nZeile zwei  |A#065\nvor dem\nLink "
                                       "danach\nAbsatz\nhellip"));
        });
        QVERIFY(seam->boxes.empty());
    }

    // Two rows cover both languages and both buttons, one of each per row.
    void aFileThatCannotBeReadIsNamedInAMessage_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("text, English") << false << "GONE.TXT" << "textButton"
                                       << "The file '" + systemDirectory() + "GONE.TXT' cannot be read.";
        QTest::newRow("page, German") << true << "GONE.HTM" << "htmlButton"
                                      << "Die Datei '" + systemDirectory() + "GONE.HTM' kann nicht gelesen werden.";
    }

    void aFileThatCannotBeReadIsNamedInAMessage() {
        QFETCH(bool, german);
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(QString, message);
        // The file has to exist while the directory is listed and the details window opens.
        writeSystem(name, fixture::numberedText(100));
        setGermanLanguage(german);
        DetailsWindow* w = openDetails(name);
        QVERIFY(w);
        // Removed behind the open window's back: the button is still enabled, and the failure
        // comes up only when the click tries to read.
        QVERIFY(QFile::remove(systemHost() + name));
        auto* b = w->findChild<QPushButton*>(button);
        QVERIFY(b->isEnabled());
        b->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].text, message);
        QCOMPARE(seam->boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        // The message takes the place of the view, so no modal window is left, and a wait cursor
        // must not remain either.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void theCornerSquareStartsTheTextEditorWithTheFile() {
        const QString editor = installEditor();
        writeSystem("PAGE.HTM", fixture::htmlPage({"<p>x</p>"}));
        DetailsWindow* w = openDetails("PAGE.HTM");
        QVERIFY(w);
        pressAndLook(w, "htmlButton", [&](TextView* view) {
            QWidget* corner = cornerOf(view);
            QVERIFY(corner && corner->isVisible());
            // Where the two scroll bars meet, in the box's bottom-right corner.
            QPlainTextEdit* box = view->textBox();
            // The corner's position is carried over into the text box's coordinates, because its
            // own parent may have another origin.
            const QRect inBox(corner->mapTo(box, QPoint(0, 0)), corner->size());
            QCOMPARE(inBox.right(), box->rect().right());
            QCOMPARE(inBox.bottom(), box->rect().bottom());
            QCOMPARE(inBox.width(), box->verticalScrollBar()->width());
            QCOMPARE(inBox.height(), box->horizontalScrollBar()->height());

            // Pressed, then let go outside: nothing is started.
            QTest::mousePress(corner, Qt::LeftButton, Qt::NoModifier, corner->rect().center());
            QTest::mouseRelease(corner, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
            QVERIFY(seam->starts.empty());
            // The right button does nothing either.
            QTest::mouseClick(corner, Qt::RightButton, Qt::NoModifier, corner->rect().center());
            QVERIFY(seam->starts.empty());
            // A click: the editor as a program with the file's host path, not the page's
            // association.
            QTest::mouseClick(corner, Qt::LeftButton, Qt::NoModifier, corner->rect().center());
            QCOMPARE(seam->starts.size(), size_t(1));
            QCOMPARE(seam->starts[0].program, editor);
            // The %F of the desktop entry has become the host path, not the DOS path in the view's
            // title. The editor is the one set for text/plain, although the file is a page.
            QCOMPARE(seam->starts[0].arguments, (QStringList{"--standalone", systemHost() + "PAGE.HTM"}));
            QVERIFY(view->isVisible());

            // Without any editor nothing happens, and the view stays.
            QFile::remove(editor);
            // Drops the start recorded by the click before, so that the empty lists below speak
            // for this click alone.
            seam->clearRecords();
            QTest::mouseClick(corner, Qt::LeftButton, Qt::NoModifier, corner->rect().center());
            QVERIFY(seam->starts.empty());
            QVERIFY(seam->boxes.empty());
            QVERIFY(view->isVisible());
        });
    }

    void findAndFindNextThroughTheSearchWindow() {
        // Declared before the view, which writes the text searched for back into it, so that it
        // outlives the view.
        QString lastSearch;
        TextView view(nullptr, QStringLiteral("C:\\NOTES.TXT"),
                      QStringLiteral("first line\r\nthe Word here\r\nno match\r\nanother word\r\n"),
                      lastSearch);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // F3 with nothing searched for yet opens the search window.
        QTest::keyClick(view.textBox(), Qt::Key_F3);
        QDialog* dialog = searchWindowOf(&view);
        QVERIFY(dialog);
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
        QTest::keyClicks(box, QStringLiteral("word"));
        QTest::keyClick(box, Qt::Key_Return);
        QTextCursor cursor = view.textBox()->textCursor();
        QCOMPARE(cursor.selectedText(), QStringLiteral("Word"));
        // Each line end counts as one character: "first line" and its end make 11, and "the " adds
        // 4, which gives 15. Typing "word" finds "Word", so case is ignored.
        QCOMPARE(cursor.selectionStart(), 15);
        // F3 goes on from the hit, then round to the first again.
        QTest::keyClick(view.textBox(), Qt::Key_F3);
        // The second line ends at 25 and the third at 34, and "another " adds 8: 42. After that
        // hit no other follows, so the next F3 starts again from the top.
        QCOMPARE(view.textBox()->textCursor().selectionStart(), 42);
        QTest::keyClick(view.textBox(), Qt::Key_F3);
        QCOMPARE(view.textBox()->textCursor().selectionStart(), 15);
        QVERIFY(seam->boxes.empty());

        // A text that is not there: the message of the main window's search.
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        dialog = searchWindowOf(&view);
        QVERIFY(dialog);
        box = dialog->findChild<QLineEdit*>(QStringLiteral("searchText"));
        QCOMPARE(box->text(), QStringLiteral("word"));
        box->setText(QStringLiteral("absent"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].text, QStringLiteral("\"absent\" can not be found."));
        QCOMPARE(seam->boxes[0].title, QStringLiteral("Text search"));
        QCOMPARE(seam->boxes[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
        // A search without a hit leaves the selection where it was.
        QCOMPARE(view.textBox()->textCursor().selectionStart(), 15);

        // The search window goes with the view; the text searched for stays for the next.
        view.close();
        // The search window must not stay behind without the view it searches.
        QVERIFY(!searchDialogIsOpen());
        QCOMPARE(lastSearch, QStringLiteral("absent"));
        TextView next(nullptr, QStringLiteral("C:\\OTHER.TXT"), QStringLiteral("absent"), lastSearch);
        QCOMPARE(next.searchText(), QStringLiteral("absent"));
    }

    // The main window keeps the text searched for last in a text view: the view of the
    // next details window it opens finds it with F3. Another main window has its own.
    void theMainWindowKeepsTheLastSearchForItsNextView_data() {
        QTest::addColumn<bool>("sameOwner");
        QTest::newRow("the same main window") << true;
        QTest::newRow("another main window") << false;
    }

    void theMainWindowKeepsTheLastSearchForItsNextView() {
        QFETCH(bool, sameOwner);
        prefix->writeC("WINDOWS/SYSTEM/FIRST.TXT", QByteArray("one needle\r\n"));
        prefix->writeC("WINDOWS/SYSTEM/SECOND.TXT", QByteArray("abc\r\nxx needle yy\r\n"));
        DetailsWindow* w = openDetails("FIRST.TXT");
        QVERIFY(w);
        pressAndLook(w, "textButton", [&](TextView* view) {
            QCOMPARE(view->searchText(), QString());
            view->searchFor(QStringLiteral("needle"));
            QCOMPARE(view->textBox()->textCursor().selectedText(), QStringLiteral("needle"));
        });
        // The first details window is closed before the next one is opened, so the text can
        // survive only in the main window.
        closeDetails(main.get());
        // Lets events still pending from the closed windows run before the next window is made.
        QCoreApplication::processEvents();

        MainWindow* owner = main.get();
        if (!sameOwner) {
            // The first main window stays alive beside it, so the test shows that the two do not
            // share the text.
            other = mainWindowListingSystem();
            QVERIFY(other);
            owner = other.get();
        }
        w = detailsOfListedFile(owner, QStringLiteral("SECOND.TXT"));
        QVERIFY(w);
        pressAndLook(w, "textButton", [&](TextView* view) {
            QTest::keyClick(view->textBox(), Qt::Key_F3);
            const QTextCursor cursor = view->textBox()->textCursor();
            // "abc" and its line end make 4, and "xx " adds 3, so the hit begins at 7. No search
            // window may open, because F3 already has a text to look for.
            if (sameOwner) {
                QCOMPARE(view->searchText(), QStringLiteral("needle"));
                QCOMPARE(cursor.selectedText(), QStringLiteral("needle"));
                QCOMPARE(cursor.selectionStart(), 7);
                QVERIFY(!searchWindowOf(view));
            } else {
                // Nothing searched for in this window's views: F3 opens the search window.
                QCOMPARE(view->searchText(), QString());
                QVERIFY(!cursor.hasSelection());
                QVERIFY(searchWindowOf(view));
            }
        });
        QVERIFY(seam->boxes.empty());
        // Holds in both rows: what happens in the second main window does not change the text kept
        // by the first.
        QCOMPARE(main->lastTextSearch(), QStringLiteral("needle"));
    }

    void escapeClosesAndTheTextStaysReadOnly() {
        QString lastSearch;
        TextView view(nullptr, QStringLiteral("C:\\A.TXT"), QStringLiteral("keep\r\nme"), lastSearch);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Typing and deleting are sent as real key presses, since a read-only box can still be
        // changed from code.
        QTest::keyClicks(view.textBox(), QStringLiteral("typed"));
        QTest::keyClick(view.textBox(), Qt::Key_Delete);
        QCOMPARE(view.textBox()->toPlainText(), QStringLiteral("keep\nme"));
        // The key goes to the text box, which has to let it through to the view around it.
        QTest::keyClick(view.textBox(), Qt::Key_Escape);
        QVERIFY(!view.isVisible());
    }
};

QTEST_MAIN(TextViewTest)
#include "TextViewTest.moc"
