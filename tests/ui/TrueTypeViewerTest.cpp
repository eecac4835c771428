// Tests of the TrueType viewer and the font commands of the details window: a font built
// by the fixture builder shown from "&View TrueType" and its registration gone after the
// close, an installed font, a font Qt refuses (button disabled), the samples, styles and
// sizes, the user's text offered again, the German captions, and the four outcomes of
// "&Check Font Validity".
#include "viewers/window/TrueTypeViewer.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/window/DetailsWindow.h"
#include "inspect/FontResource.h"
#include "inspect/window/TemporaryFont.h"
#include "platform/Codepages.h"
#include "platform/Profile.h"
#include "platform/window/Fonts.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

namespace {

template <typename T> T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

struct Seen {
    bool shown = false;
    QString title;
    QStringList info;
    QString installed;
    QString preview;
    QString previewFamily;
    int previewSize = 0;
    QString characterFamily;
    QStringList samples;
    int sample = -1;
    QString styleLabel, sizeLabel;
};

// Reads the viewer as it shows, optionally runs a step on it, then closes it.
void watchViewer(Seen& seen, std::function<void(TrueTypeViewer*)> step = {}) {
    modal::whenShown("TrueTypeViewer", [&seen, step](QWidget* w) {
        auto* viewer = static_cast<TrueTypeViewer*>(w);
        seen.shown = true;
        seen.title = w->windowTitle();
        seen.info = child<TabListBox>(w, "infoList")->lines();
        seen.installed = child<QLabel>(w, "installedLine")->text();
        auto* preview = child<QPlainTextEdit>(w, "previewBox");
        seen.preview = preview->toPlainText();
        seen.previewFamily = QFontInfo(preview->font()).family();
        seen.previewSize = preview->font().pointSize();
        seen.characterFamily = child<QLineEdit>(w, "characterBox")->font().family();
        auto* samples = child<QComboBox>(w, "sampleBox");
        for (int i = 0; i < samples->count(); ++i)
            seen.samples << samples->itemText(i);
        seen.sample = samples->currentIndex();
        seen.styleLabel = child<QLabel>(w, "styleLabel")->text();
        seen.sizeLabel = child<QLabel>(w, "sizeLabel")->text();
        if (step) step(viewer);
        QTest::keyClick(w, Qt::Key_Escape);
    });
}

} // namespace

class TrueTypeViewerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> seam;
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<fixture::ScopedEnv> tmpdir;
    // What the details window's command owns while it shows a viewer.
    std::unique_ptr<TemporaryFont> font;
    TrueTypeSamples samples;

    QString writeSystem(const QString& name, const fixture::Bytes& bytes) {
        const QString host = prefix->driveC() + "/WINDOWS/SYSTEM/" + name;
        if (!fixture::writeFile(host.toStdString(), bytes)) return QString();
        return systemDirectory() + name;
    }
    // The files in the temporary folder and in the private folders made in it.
    QStringList temporaryFiles() const {
        QStringList files = QDir(tmp->path()).entryList(QDir::Files);
        for (const QString& folder : QDir(tmp->path()).entryList({"quillmar-tmp-*"}, QDir::Dirs))
            files += QDir(tmp->path() + "/" + folder).entryList(QDir::Files);
        return files;
    }
    std::unique_ptr<DetailsWindow> details(const QString& path, const QString& description = QString()) {
        DetailsRequest rq;
        rq.path = path;
        rq.fields.description = description;
        auto w = std::make_unique<DetailsWindow>(nullptr, rq);
        w->show();
        w->activate();
        return w;
    }
    QPushButton* button(DetailsWindow* w, const QString& text) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

  private Q_SLOTS:
    void init() {
        setGermanLanguage(false);
        prefix = std::make_unique<fixture::TestPrefix>();
        seam = std::make_unique<RecordingSeam>();
        seam->deleteForReal = true;
        tmp = std::make_unique<QTemporaryDir>();
        tmpdir = std::make_unique<fixture::ScopedEnv>("TMPDIR", tmp->path().toUtf8());
        clearProfileCache();
        samples = TrueTypeSamples{};
        font = std::make_unique<TemporaryFont>();
    }
    void cleanup() {
        font->removeTemporaryFont();
        font.reset();
        tmpdir.reset();
        tmp.reset();
        seam.reset();
        prefix.reset();
    }

    // A font that is not installed: registered while the viewer is open, with its eight
    // naming-table lines, and gone from Qt's families and the temporary folder after.
    void newFontShownAndRemovedOnClose() {
        const QString path = writeSystem("QUILLTST.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quilltest")));
        const QStringList before = QFontDatabase::families();
        QVERIFY(!before.contains("Quilltest"));
        auto w = details(path);
        QPushButton* view = button(w.get(), "&View TrueType");
        QVERIFY(view && view->isVisible() && view->isEnabled());

        Seen seen;
        bool registeredWhileOpen = false;
        QStringList filesWhileOpen;
        watchViewer(seen, [&](TrueTypeViewer*) {
            registeredWhileOpen = QFontDatabase::families().contains("Quilltest");
            filesWhileOpen = temporaryFiles();
        });
        view->click();

        QVERIFY(seen.shown);
        QCOMPARE(seen.title, path);
        QCOMPARE(seen.info, (QStringList{"TTF-Name: \tQuilltest", "TTF-Family: \tQuilltest",
                                         "TTF-Ident.: \tQuillmar: Quilltest", "FontStyle: \tRegular",
                                         "Copyright: \t(c) Quillmar test fonts", "PS-Name: \tQuilltest-Regular",
                                         "Version: \tVersion 1.00", "Trademark: \tQuilltest is a test mark"}));
        QCOMPARE(seen.installed, QString("This font is not yet installed."));
        QCOMPARE(seen.previewFamily, QString("Quilltest"));
        QCOMPARE(seen.characterFamily, QString("Quilltest"));
        QCOMPARE(seen.preview, QString("AaBbCc"));
        QCOMPARE(seen.previewSize, 16);
        QCOMPARE(seen.samples, (QStringList{"Aa...", "A...Z", "a...z", "0...9", "Ä...ß", "Tab."}));
        QVERIFY(registeredWhileOpen);
        QCOMPARE(filesWhileOpen.size(), 1);
        QVERIFY(filesWhileOpen.front().startsWith("TTF"));

        QCOMPARE(QFontDatabase::families(), before);
        QVERIFY(temporaryFiles().isEmpty());
        QVERIFY(view->isEnabled());
        // The viewer itself gives the registration up when it closes, before its opener's
        // registration object goes.
        Seen again;
        watchViewer(again);
        QVERIFY(showTrueTypeViewer(nullptr, path, *font, samples));
        QVERIFY(again.shown);
        QVERIFY(!font->temporaryFontActive());
    }

    // The resource file written for the preview has the classic layout: the font's path
    // (through its drive) at 1024 and the face name at 1270.
    void resourceFileLayout() {
        const QString path = writeSystem("QUILLFOT.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillfot")));
        QCOMPARE(font->trueTypeFaceName(path), QString("Quillfot"));
        QCOMPARE(font->fontInstalledState(), FontInstalled::RegisteredForPreview);
        QVERIFY(font->temporaryFontActive());
        const std::optional<FontResourceFields> fields = readFontResource(font->temporaryFontFile());
        QVERIFY(fields);
        // Not in the shared temporary folder itself: in a folder of this user's alone.
        const QFileInfo file(font->temporaryFontFile());
        QVERIFY(file.fileName().startsWith("TTF"));
        QCOMPARE(QFileInfo(file.path()).path(), tmp->path());
        QVERIFY(QFileInfo(file.path()).fileName().startsWith("quillmar-tmp-"));
        struct stat folder {};
        QCOMPARE(::lstat(QFile::encodeName(file.path()).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_mode & 07777, mode_t(0700));
        QCOMPARE(AnsiUpper(fields->trueTypePath), AnsiUpper(path));
        QCOMPARE(fields->faceName, QString("Quillfot"));
        font->removeTemporaryFont();
        QVERIFY(!QFontDatabase::families().contains("Quillfot"));
    }

    // A second preview without closing: the earlier registration goes first, whether its
    // owner removes it or the next registration finds it still there.
    void secondPreviewReplacesTheFirst_data() {
        QTest::addColumn<bool>("removedFirst");
        QTest::newRow("removed by its owner") << true;
        QTest::newRow("still registered") << false;
    }
    void secondPreviewReplacesTheFirst() {
        QFETCH(bool, removedFirst);
        const QString a = writeSystem("QUILLA.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quilla")));
        const QString b = writeSystem("QUILLB.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillb")));
        QCOMPARE(font->trueTypeFaceName(a), QString("Quilla"));
        if (removedFirst) font->removeTemporaryFont();
        QCOMPARE(font->trueTypeFaceName(b), QString("Quillb"));
        QVERIFY(!QFontDatabase::families().contains("Quilla"));
        QCOMPARE(temporaryFiles().size(), 1);
    }

    // A font whose family the controls know already (a font this test adds first): "already
    // installed", nothing left registered. Decided by the family's name, whichever foundry
    // made the file shown or the one known, so another maker's file of a known family is
    // no new font either.
    void installedFont_data() {
        QTest::addColumn<QString>("knownVendor");
        QTest::addColumn<QString>("shownVendor");
        QTest::addColumn<QString>("shownFamily");
        QTest::newRow("same foundry") << "QMRA" << "QMRA" << "Quillknown";
        QTest::newRow("another foundry") << "QMRA" << "QMRB" << "Quillknown";
        QTest::newRow("shown without foundry") << "QMRA" << "" << "Quillknown";
        QTest::newRow("known without foundry") << "" << "QMRB" << "Quillknown";
        QTest::newRow("other letter case") << "QMRA" << "QMRB" << "QUILLKNOWN";
    }
    void installedFont() {
        QFETCH(QString, knownVendor);
        QFETCH(QString, shownVendor);
        QFETCH(QString, shownFamily);
        const fixture::Bytes known =
            fixture::trueTypeFontFile(fixture::fontNames("Quillknown"), knownVendor.toStdString());
        const int id = QFontDatabase::addApplicationFontFromData(
            QByteArray(reinterpret_cast<const char*>(known.data.data()), qsizetype(known.size())));
        QVERIFY(id >= 0);
        const QStringList families = installedFontFamilies();
        QVERIFY(families.contains("Quillknown"));
        const QString path = writeSystem(
            "KNOWN.TTF",
            fixture::trueTypeFontFile(fixture::fontNames(shownFamily.toStdString()), shownVendor.toStdString()));
        Seen seen;
        watchViewer(seen);
        const bool shown = showTrueTypeViewer(nullptr, path, *font, samples);
        QFontDatabase::removeApplicationFont(id);
        QVERIFY(shown);
        QVERIFY(seen.shown);
        QCOMPARE(font->fontInstalledState(), FontInstalled::AlreadyInstalled);
        QCOMPARE(seen.installed, QString("This font is already installed."));
        QCOMPARE(seen.previewFamily.toLower(), QString("quillknown"));
        QVERIFY(temporaryFiles().isEmpty());
        QVERIFY(!font->temporaryFontActive());
    }

    // The list and the preview keep their given places (twips, 15 to the pixel): a list
    // or text box is not made as high as Qt would like it, which put the preview over the
    // list's last lines and under the choice boxes.
    void listAndPreviewKeepTheirPlaces() {
        setScreenMeasures({15.0, 15.0});
        const QString path =
            writeSystem("QUILLPOS.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillpos")));
        QRect info, preview, frame;
        Seen seen;
        watchViewer(seen, [&](TrueTypeViewer* v) {
            info = child<QWidget>(v, "infoList")->geometry();
            preview = child<QWidget>(v, "previewBox")->geometry();
            frame = child<QWidget>(v, "choiceFrame")->geometry();
        });
        QVERIFY(showTrueTypeViewer(nullptr, path, *font, samples));
        QCOMPARE(info.topLeft(), QPoint(12, 8));
        QCOMPARE(info.height(), 80);
        QCOMPARE(preview.topLeft(), QPoint(12, 96));
        QCOMPARE(preview.height(), 121);
        QVERIFY(info.width() >= 401);
        QCOMPARE(preview.width(), info.width());
        QCOMPARE(frame.top(), 232);
    }

    // Files that are no usable font: the button goes off, no viewer, nothing left behind.
    void unusableFontDisablesTheButton_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<FontInstalled>("state");
        const fixture::Bytes good = fixture::trueTypeFontFile(fixture::fontNames("Quillbad"));
        // Only a name table: the offset table says TrueType, Qt finds no glyphs.
        const fixture::Bytes namesOnly = fixture::trueTypeFile(fixture::fontNames("Quillbad"));
        QTest::newRow("names only") << QByteArray(reinterpret_cast<const char*>(namesOnly.data.data()),
                                                  qsizetype(namesOnly.size()))
                                    << FontInstalled::Unusable;
        fixture::Bytes notTrueType = good;
        notTrueType.putU32be(0, 0x12345678);
        QTest::newRow("no TrueType") << QByteArray(reinterpret_cast<const char*>(notTrueType.data.data()),
                                                   qsizetype(notTrueType.size()))
                                     << FontInstalled::Unusable;
        QTest::newRow("empty") << QByteArray() << FontInstalled::Unusable;
    }
    void unusableFontDisablesTheButton() {
        QFETCH(QByteArray, bytes);
        QFETCH(FontInstalled, state);
        fixture::Bytes b;
        b.text(bytes.toStdString());
        const QString path = writeSystem("BAD.TTF", b);
        auto w = details(path);
        QPushButton* view = button(w.get(), "&View TrueType");
        QVERIFY(view && view->isEnabled());
        // A viewer shown by mistake is closed again, by a timer that ends with this test.
        bool shown = false;
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [&shown] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                shown = true;
                m->close();
            }
        });
        closer.start(2000);
        view->click();
        // The same file shown directly, where the state of its registration can be read.
        QVERIFY(!showTrueTypeViewer(nullptr, path, *font, samples));
        QVERIFY(!shown);
        QCOMPARE(font->fontInstalledState(), state);
        QVERIFY(!view->isEnabled());
        QVERIFY(!QFontDatabase::families().contains("Quillbad"));
        QVERIFY(temporaryFiles().isEmpty());
        QVERIFY(seam->boxes.empty());
    }

    // "Tab." shows 7 lines of 32 and switches to size 10, which the next sample keeps;
    // the styles set bold and italic.
    void samplesStylesAndSizes() {
        const QString path = writeSystem("QUILLS.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quills")));
        Seen seen;
        QStringList lines;
        int tabSize = 0, afterSize = 0;
        QString afterText;
        bool boldItalic = false, plainAgain = false;
        watchViewer(seen, [&](TrueTypeViewer* v) {
            v->chooseSample(5);
            lines = v->previewBox()->toPlainText().split('\n');
            tabSize = v->previewBox()->font().pointSize();
            v->chooseSample(4);
            afterText = v->previewBox()->toPlainText();
            afterSize = v->previewBox()->font().pointSize();
            v->chooseStyle(3);
            boldItalic = v->previewBox()->font().bold() && v->previewBox()->font().italic();
            v->chooseStyle(0);
            plainAgain = !v->previewBox()->font().bold() && !v->previewBox()->font().italic();
        });
        QVERIFY(showTrueTypeViewer(nullptr, path, *font, samples));
        QCOMPARE(lines.size(), 7);
        for (const QString& line : lines)
            QCOMPARE(line.size(), 32);
        QCOMPARE(lines.front().front(), QChar(' '));
        QCOMPARE(lines.back().back(), QChar(0xFF));
        QCOMPARE(tabSize, 10);
        QCOMPARE(afterSize, 10);
        QCOMPARE(afterText.split('\n').size(), 9);
        QVERIFY(afterText.startsWith(QString::fromUtf8("ÄäÖöÜüß\nÆæØøÅå")));
        QVERIFY(boldItalic);
        QVERIFY(plainAgain);
        // Samples put in by the viewer are no text of the user's.
        QVERIFY(samples.userSampleText.isEmpty());
    }

    // Text typed into the preview is offered as ">User", preselected, by the next viewer.
    void userTextOfferedAgain() {
        const QString a = writeSystem("QUILLU.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillu")));
        const QString b = writeSystem("QUILLV.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillv")));
        Seen first;
        watchViewer(first, [](TrueTypeViewer* v) {
            v->previewBox()->clear();
            QTest::keyClicks(v->previewBox(), "Hallo Welt");
        });
        QVERIFY(showTrueTypeViewer(nullptr, a, *font, samples));
        QCOMPARE(samples.userSampleText, QString("Hallo Welt"));
        Seen second;
        watchViewer(second);
        QVERIFY(showTrueTypeViewer(nullptr, b, *font, samples));
        QCOMPARE(second.samples.size(), 7);
        QCOMPARE(second.samples.back(), QString(">User"));
        QCOMPARE(second.sample, 6);
        QCOMPARE(second.preview, QString("Hallo Welt"));
    }

    void germanCaptions() {
        setGermanLanguage(true);
        const QString path = writeSystem("QUILLG.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillg")));
        Seen seen;
        watchViewer(seen);
        QVERIFY(showTrueTypeViewer(nullptr, path, *font, samples));
        QCOMPARE(seen.styleLabel, QString("&Stil:"));
        QCOMPARE(seen.sizeLabel, QString::fromUtf8("&Größe:"));
        QCOMPARE(seen.installed, QString("Diese Schrift ist noch nicht installiert."));
    }

    // "&Check Font Validity": the linked file there or gone, the WIN.INI entry naming this
    // .FOT file or another, in both languages; a path without drive is in the system folder.
    void checkFontValidity_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("ttfThere");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        const QString sys = "C:\\WINDOWS\\SYSTEM\\";
        QTest::newRow("there, registered") << false << true << "QUILLCHK.FOT"
                                           << "The associated TTF-file\n" + sys +
                                                  "QUILLCHK.TTF\nexists.\n\nThe associated entry was found in the "
                                                  "WIN.INI.";
        QTest::newRow("gone, registered") << false << false << sys + "QUILLCHK.FOT"
                                          << "The associated TTF-file\n" + sys +
                                                 "QUILLCHK.TTF\ndoes not exist anymore.\n\nThe associated entry was "
                                                 "found in the WIN.INI.";
        QTest::newRow("there, other file") << false << true << "OTHER.FOT"
                                           << "The associated TTF-file\n" + sys +
                                                  "QUILLCHK.TTF\nexists.\n\nThe associated entry was not found in the "
                                                  "WIN.INI.";
        QTest::newRow("gone, other file, German")
            << true << false << "OTHER.FOT"
            << QString::fromUtf8("Die verknüpfte TTF-Datei '") + sys +
                   QString::fromUtf8("QUILLCHK.TTF' existiert nicht mehr.\n\nDie Verknüpfung ist nicht in der "
                                     "WIN.INI eingetragen.");
    }
    void checkFontValidity() {
        QFETCH(bool, german);
        QFETCH(bool, ttfThere);
        QFETCH(QString, entry);
        QFETCH(QString, text);
        setGermanLanguage(german);
        // The stored path has no drive: it is taken from the system directory.
        const std::optional<QByteArray> fot = fontResourceBytes("QUILLCHK.TTF", "Quillchk");
        QVERIFY(fot);
        fixture::Bytes bytes;
        bytes.text(fot->toStdString());
        const QString fotPath = writeSystem("QUILLCHK.FOT", bytes);
        writeSystem("OTHER.FOT", bytes);
        if (ttfThere) writeSystem("QUILLCHK.TTF", fixture::trueTypeFontFile(fixture::fontNames("Quillchk")));
        prefix->writeC("WINDOWS/WIN.INI", ("[fonts]\r\nQuillchk (TrueType)=" + entry + "\r\n").toUtf8());
        clearProfileCache();

        auto w = details(fotPath, "FONTRES:Quillchk");
        QPushButton* check = button(w.get(), german ? QString::fromUtf8("Font-Gültigkeit &prüfen")
                                                    : QString("&Check Font Validity"));
        QVERIFY(check && check->isVisible() && check->isEnabled());
        check->click();
        QCOMPARE(seam->boxes.size(), size_t(1));
        QCOMPARE(seam->boxes[0].text, text);
        QCOMPARE(seam->boxes[0].type, 0u);
        QCOMPARE(seam->boxes[0].title, QString("Quillchk (TrueType)"));
        QVERIFY(seam->beeps.empty());
    }
};

QTEST_MAIN(TrueTypeViewerTest)
#include "TrueTypeViewerTest.moc"
