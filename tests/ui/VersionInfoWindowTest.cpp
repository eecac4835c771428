// Tests of the version information window: opened from the details window's button, its
// lists, switching translations, the forced search for an undeclared translation, lines
// shown in full through the seam, the Copy report, a file without version data, German.
#include "viewers/window/VersionInfoWindow.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "listing/window/MainWindow.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"
#include "tests/ui/WindowTestSetup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Three declared translations, each with its own strings.
fixture::VersionInfo severalTranslations() {
    // The table keys and translations below must agree: "040904E4" is language 0409 followed by
    // code page 04E4 in hex, which is 1252, so it belongs to the pair {0x0409, 1252}.
    fixture::VersionInfo v;
    v.fileVersionMS = 0x30001;
    v.fileVersionLS = 0x67;
    v.fileOS = 1;
    v.fileType = 2;
    v.tables.push_back({"040904E4",
                        {{"CompanyName", "Norlight"}, {"FileDescription", "Quill library"}, {"InternalName", "QUILL"}}});
    v.tables.push_back({"040704E4", {{"CompanyName", "Nordlicht"}, {"FileDescription", "Federbibliothek"}}});
    // The strings are bytes of code page 1252, where E8 is "è"; the test expects the same name
    // back as proper Unicode. A single string here also lets the test see the list disabled.
    v.tables.push_back({"040C04E4", {{"CompanyName", "Lumi\xE8re du Nord"}}});
    // The order here is the order of the entries in the translation box, so index 1 is German and
    // index 2 French in the test.
    v.translations = {{0x0409, 1252}, {0x0407, 1252}, {0x040C, 1252}};
    return v;
}

// One declared translation without strings, and a table under one that is not declared.
fixture::VersionInfo undeclaredTranslation() {
    fixture::VersionInfo v;
    // The InternalName matters: the forced search finds this table, but not the one without that
    // string in forceThatFindsNothingKeepsTheLists. It stands before CompanyName so that the test
    // can see the two shown in the other order.
    v.tables.push_back({"040704E4", {{"InternalName", "GEHEIM"}, {"CompanyName", "Versteckt"}}});
    v.translations = {{0x0409, 1252}};
    return v;
}

TabListBox* listOf(QWidget* w, const char* name) {
    // Finds by object name and gives null for an unknown one. The tests use the result at once, so
    // a control renamed in the window must be renamed here too.
    return w->findChild<TabListBox*>(QString::fromLatin1(name));
}
QPushButton* buttonOf(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}
QComboBox* boxOf(QWidget* w) {
    return w->findChild<QComboBox*>(QStringLiteral("translationBox"));
}

} // namespace

// Each test writes a small file into the system folder of a test prefix, opens the window on it
// and reads the controls by object name. Only the first test goes the whole way through the main
// and details windows; the others construct the window directly, so no modal loop has to be
// driven.
class VersionInfoWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    // Made anew for each test, so the counts and indexes of its recorded boxes start from nothing.
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<fixture::ScopedEnv> noBus;

    QString write(const QString& name, const fixture::Bytes& bytes) {
        return prefix->writeC("WINDOWS/SYSTEM/" + name, bytes);
    }
    // Wraps the version data in a 16-bit executable and returns the path to open. Writing the same
    // name twice, as the layout test does, is fine because the content is the same.
    QString neWith(const QString& name, const fixture::VersionInfo& v) {
        fixture::NeSpec s;
        s.version = v;
        return write(name, fixture::neFile(s));
    }

  private Q_SLOTS:
    void init() {
        // Has to come first: it fills the prefix that the next line dereferences.
        startTestPrefix(noBus, prefix);
        useTestSettings(*prefix);
        // The first test expects this title in the window's caption and as the first line of the
        // report. Tests that construct the window themselves pass "Main" instead.
        setApplicationTitle(QStringLiteral("Tessaly for Windows"));
        seam = std::make_unique<RecordingSeam>();
    }
    void cleanup() { seam.reset(); }

    void opensFromTheDetailsWindowAndSwitchesTranslations() {
        neWith("QUILL.DLL", severalTranslations());
        MainWindow main(QStringList{});
        main.resize(900, 600);
        main.show();
        main.setCurrentPath(systemDirectory());
        main.setPattern(QStringLiteral("*.*"));
        main.listFiles(false);
        // File numbers start at 1 and the same number selects the row in the list, so -1 can only
        // mean that the file was not listed.
        int row = -1;
        for (int i = 1; i <= main.listedFileCount(); ++i)
            if (fileNamePart(main.listedFile(i).path) == QLatin1String("QUILL.DLL")) row = i;
        QVERIFY(row > 0);
        main.list()->setSelectedIndex(row);
        main.showDetails(false);
        DetailsWindow* details = main.detailsWindow();
        QVERIFY(details);
        QPushButton* version = details->findChild<QPushButton*>("versionButton");
        QVERIFY(version->isVisibleTo(details) && version->isEnabled());

        // Set inside the callback and checked after the click; without it the test would pass even
        // if the window never appeared and none of the inner checks ran.
        bool ran = false;
        QString report;
        // Must be set up before the click on the version button, because that click returns only
        // after the window has been closed again, here by its OK button.
        modal::whenShown("VersionInfo", [&](QWidget* w) {
            ran = true;
            QCOMPARE(w->windowTitle(), "Tessaly for Windows - VersionInfo  [" + details->path() + "]");
            TabListBox* fixed = listOf(w, "fixedList");
            TabListBox* strings = listOf(w, "stringList");
            QComboBox* box = boxOf(w);
            QCOMPARE(fixed->count(), 13);
            QCOMPARE(fixed->line(5), QStringLiteral("File Version\t3.1.0.103"));
            QCOMPARE(fixed->line(10), QStringLiteral("File Type\tDynamic Link Library"));
            // One tab stop, at least the classic 60 dialog units, beyond every key: the
            // values form one column.
            for (TabListBox* l : {fixed, strings}) {
                QCOMPARE(l->tabStops().size(), size_t(1));
                QVERIFY(l->tabStops()[0] >= 60);
                // The part before the tab is the key. Its width is measured in pixels, so it is
                // compared with tabStopPixels() and not with tabStops(), which counts dialog
                // units.
                for (const QString& line : l->lines())
                    QVERIFY2(l->fontMetrics().horizontalAdvance(line.section('\t', 0, 0)) < l->tabStopPixels()[0],
                             qPrintable(line));
            }
            // The translation box shows its longest entry whole.
            for (int i = 0; i < box->count(); ++i)
                QVERIFY(box->fontMetrics().horizontalAdvance(box->itemText(i)) < box->width());
            QCOMPARE(strings->lines(), (QStringList{"CompanyName\tNorlight", "FileDescription\tQuill library",
                                                    "InternalName\tQUILL"}));
            QCOMPARE(box->count(), 3);
            QCOMPARE(box->itemText(1), QStringLiteral("German -- Windows, Multilingual"));
            QVERIFY(fixed->isEnabled() && strings->isEnabled() && box->isEnabled());
            QVERIFY(!buttonOf(w, "forceButton")->isVisibleTo(w));
            QCOMPARE(buttonOf(w, "copyButton")->text(), QStringLiteral("&Copy"));

            // Another translation replaces the strings; one string keeps the list off.
            box->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the signal is sent by hand to make the window load the other strings.
            Q_EMIT box->activated(1);
            QCOMPARE(strings->lines(),
                     (QStringList{"CompanyName\tNordlicht", "FileDescription\tFederbibliothek"}));
            box->setCurrentIndex(2);
            Q_EMIT box->activated(2);
            QCOMPARE(strings->lines(), QStringList{QString::fromUtf8("CompanyName\tLumière du Nord")});
            QVERIFY(!strings->isEnabled());
            // Back to the first translation: the steps below need its second line,
            // "FileDescription", and a list that is enabled and can take the focus. The report is
            // compared with these strings as well.
            box->setCurrentIndex(0);
            Q_EMIT box->activated(0);

            // A line in full: Enter in a list, a double click, Enter in the translation box.
            strings->setFocus();
            strings->setSelectedIndex(1);
            QTest::keyClick(strings, Qt::Key_Return);
            fixed->setSelectedIndex(0);
            // Key_Enter is the key on the numeric pad and Key_Return the main one; both have to
            // show the line.
            QTest::keyClick(fixed, Qt::Key_Enter);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(seam->boxes.size(), size_t(3));
            // A line is split at its tab: the value becomes the text of the box and the key its
            // title. "FileDescription\tQuill library" gives "Quill library" under
            // "FileDescription".
            QCOMPARE(seam->boxes[0].text, QStringLiteral("Quill library"));
            QCOMPARE(seam->boxes[0].title, QStringLiteral("FileDescription"));
            QCOMPARE(seam->boxes[0].type, unsigned(MB_OK));
            QCOMPARE(seam->boxes[1].title, QStringLiteral("Offset"));
            QVERIFY(seam->boxes[1].text.startsWith("0x"));
            QCOMPARE(seam->boxes[2].text, QStringLiteral("English (United States) -- Windows, Multilingual"));
            QCOMPARE(seam->boxes[2].title, QStringLiteral("Translation"));
            // Enter must not reach a default button and close the window while a list or the
            // translation box has the focus.
            QVERIFY(w->isVisible());

            buttonOf(w, "copyButton")->click();
            report = QApplication::clipboard()->text();
            QCOMPARE(report, versionReport("Tessaly for Windows", details->path(), fixed->lines(), strings->lines(),
                                           {"English (United States) -- Windows, Multilingual",
                                            "German -- Windows, Multilingual",
                                            "French -- Windows, Multilingual"}));
            buttonOf(w, "okButton")->click();
        });
        version->click();
        QVERIFY(ran);
        // Literal text, because the comparison inside the callback builds its expected value with
        // versionReport() and would follow a change of layout there without failing.
        QVERIFY(report.startsWith("Tessaly for Windows\r\n\r\n" + details->path() + "\r\n\r\nFIXED_FILE_INFO\r\n"));
        QVERIFY(report.contains("\r\nSTRING_FILE_INFO\r\nCompanyName\tNorlight\r\n"));
        QVERIFY(details->isVisible());
        details->close();
        // Deleted here so that the details window is gone before main is destroyed at the end of
        // the test.
        delete details;
    }

    void forceFindsTheUndeclaredTranslation() {
        const QString path = neWith("HIDDEN.DLL", undeclaredTranslation());
        VersionInfoWindow w(nullptr, path, "Main");
        w.show();
        TabListBox* strings = listOf(&w, "stringList");
        QPushButton* force = buttonOf(&w, "forceButton");
        // The declared translation has no table of its own, so no strings are shown and the force
        // button is offered.
        QCOMPARE(strings->count(), 0);
        QVERIFY(!strings->isEnabled());
        QCOMPARE(boxOf(&w)->count(), 1);
        QVERIFY(!boxOf(&w)->isEnabled());
        QVERIFY(force->isVisible());
        force->click();
        QVERIFY(!force->isVisible());
        QCOMPARE(w.currentTranslation(), QStringLiteral("040704E4"));
        // The found table is shown with an added first line naming its real translation, and with
        // CompanyName before InternalName although the fixture stores them the other way round.
        QCOMPARE(strings->lines(), (QStringList{"True Translation\t[German -- Windows, Multilingual]",
                                                "CompanyName\tVersteckt", "InternalName\tGEHEIM"}));
        QVERIFY(strings->isEnabled());
        QVERIFY(w.report().contains("STRING_FILE_INFO\r\nTrue Translation\t[German -- Windows, Multilingual]\r\n"));
    }

    void forceThatFindsNothingKeepsTheLists() {
        fixture::VersionInfo v;
        // No translation is declared and the table has no InternalName, so the forced search comes
        // back empty. The button goes away all the same, and the fixed list must stay as it was.
        v.tables.push_back({"041104E4", {{"CompanyName", "No internal name"}}});
        const QString path = neWith("NONAME.DLL", v);
        VersionInfoWindow w(nullptr, path, "Main");
        w.show();
        QPushButton* force = buttonOf(&w, "forceButton");
        QVERIFY(force->isVisible());
        const QStringList fixed = listOf(&w, "fixedList")->lines();
        force->click();
        QVERIFY(!force->isVisible());
        QCOMPARE(listOf(&w, "stringList")->count(), 0);
        QCOMPARE(listOf(&w, "fixedList")->lines(), fixed);
    }

    void aFileWithoutVersionData() {
        const QString path = write("PLAIN.TXT", fixture::Bytes().text("no version here\r\n"));
        VersionInfoWindow w(nullptr, path, "Main");
        w.show();
        for (const char* name : {"fixedList", "stringList"}) {
            QCOMPARE(listOf(&w, name)->count(), 0);
            QVERIFY(!listOf(&w, name)->isEnabled());
        }
        QVERIFY(!boxOf(&w)->isEnabled());
        QVERIFY(!buttonOf(&w, "forceButton")->isVisible());
        QVERIFY(buttonOf(&w, "copyButton")->isEnabled());
        buttonOf(&w, "copyButton")->click();
        // The three headings stay in the report even when there is nothing to put under them.
        QCOMPARE(QApplication::clipboard()->text(),
                 "Main\r\n\r\n" + path +
                     "\r\n\r\nFIXED_FILE_INFO\r\n\r\nSTRING_FILE_INFO\r\n\r\nTRANSLATION_TABLES\r\n");
        // Nothing selected: Enter shows nothing.
        QTest::keyClick(listOf(&w, "fixedList"), Qt::Key_Return);
        QVERIFY(seam->boxes.empty());
    }

    void germanChangesOnlyTheCopyButton() {
        setGermanLanguage(true);
        const QString path = neWith("QUILL.DLL", severalTranslations());
        VersionInfoWindow w(nullptr, path, "Main");
        // Switched back before the first check, since a failing QCOMPARE leaves the test at once.
        // It also shows that the captions and list lines are settled while the window is
        // constructed.
        setGermanLanguage(false);
        QCOMPARE(buttonOf(&w, "copyButton")->text(), QStringLiteral("&Kopieren"));
        QCOMPARE(buttonOf(&w, "okButton")->text(), QStringLiteral("&OK"));
        QCOMPARE(buttonOf(&w, "forceButton")->text(), QStringLiteral("Fo&rce..."));
        QCOMPARE(listOf(&w, "fixedList")->line(9), QStringLiteral("File OS\tWindows (16 bit)"));
    }

    // With either desktop font, in both languages: every control inside the window, none
    // over another (their whole rectangles, as the user clicks them).
    void controlsStayInsideTheWindow_data() {
        QTest::addColumn<QString>("font");
        for (const layout::DesktopFont& f : layout::desktopFonts())
            QTest::newRow(qPrintable(f.title())) << f.title();
    }
    void controlsStayInsideTheWindow() {
        QFETCH(QString, font);
        const layout::FontGuard keepFont;
        // Only the title travels through the data table, so the font is looked up again by it. The
        // && keeps useDesktopFont() from being called for the fonts of the other rows.
        for (const layout::DesktopFont& f : layout::desktopFonts())
            if (f.title() == font && !layout::useDesktopFont(f)) QSKIP(qPrintable(f.file + " is missing"));
        for (bool german : {false, true}) {
            setGermanLanguage(german);
            // This fixture makes the force button visible, so it takes part in the check; with
            // severalTranslations() it would be hidden and skipped below.
            const QString path = neWith("QUILL.DLL", undeclaredTranslation());
            VersionInfoWindow w(nullptr, path, "Main");
            w.show();
            const QRect inside = w.rect();
            QList<QRect> placed;
            // Direct children only: their geometry is in the window's coordinates, while that of
            // deeper widgets is relative to their own parent and could not be compared.
            for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!c->isVisible()) continue;
                QVERIFY2(inside.contains(c->geometry()), qPrintable(c->objectName()));
                // Each control is held against those placed before it, which covers every pair
                // once.
                for (const QRect& other : placed)
                    QVERIFY2(!other.intersects(c->geometry()), qPrintable(c->objectName()));
                placed << c->geometry();
            }
            QVERIFY2(layout::faults(&w).isEmpty(), qPrintable(layout::faults(&w).join('\n')));
        }
        setGermanLanguage(false);
    }

    void theStringListsExtentOnlyGrows() {
        fixture::VersionInfo wide = severalTranslations();
        // Table 0 belongs to the first declared translation, the one shown on opening, so the long
        // line counts without a change of translation.
        wide.tables[0].strings.push_back({"Comments", std::string(300, 'w')});
        const QString widePath = neWith("WIDE.DLL", wide);
        const QString narrowPath = neWith("NARROW.DLL", severalTranslations());
        int first = 0;
        {
            VersionInfoWindow w(nullptr, widePath, "Main");
            first = listOf(&w, "stringList")->horizontalExtent();
            // At 5 pixels or more for each of the 300 letters the line needs over 1500 pixels,
            // which proves that it was really measured.
            QVERIFY(first > 300 * 5);
        }
        // The wide window is already destroyed here, so the extent must come from a value kept
        // outside the windows. That value is in twips and is divided by the twips per pixel to
        // match the list's extent.
        VersionInfoWindow w(nullptr, narrowPath, "Main");
        QCOMPARE(listOf(&w, "stringList")->horizontalExtent(), first);
        QCOMPARE(int(versionWidestLine() / screenMeasures().twipsPerPixelX), first);
    }
};

QTEST_MAIN(VersionInfoWindowTest)
#include "VersionInfoWindowTest.moc"
