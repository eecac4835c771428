// Tests of the widget seam: message boxes get the Windows buttons, captions, icon and
// default button and answer with the Windows codes; Windows file filters become Qt's.
#include "platform/WidgetSeam.h"
#include "common/Language.h"
#include "common/WindowServices.h"
#include "platform/Seam.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct BoxSeen {
    bool opened = false;
    QStringList buttons; // in the order they were added
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString title;
    Qt::TextFormat format = Qt::AutoText;
};

// Shows a box through the seam, records it and presses the button with caption press
// (empty: Enter on the default button, "<esc>": Escape). Returns the answer.
int showAndAnswer(const QString& text, unsigned type, BoxSeen& seen, const QString& press = {}) {
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer.stop();
        seen.opened = true;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
            if (button->text() == press) target = button;
        }
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        if (target)
            target->click();
        else if (press == "<esc>")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    return MessageBox(text, type, QStringLiteral("Title"));
}

} // namespace

class WidgetSeamTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void buttonsAndDefaults_data();
    void buttonsAndDefaults();
    void pressedButtonsAnswer_data();
    void pressedButtonsAnswer();
    void textIsShownAsPlainText();
    void nameFilters_data();
    void nameFilters();
};

void WidgetSeamTest::initTestCase() {
    setSystemTextsAvailable(false); // the captions below are the built-in ones
    installWidgetSeam();
}

void WidgetSeamTest::buttonsAndDefaults_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("enterAnswer");
    QTest::newRow("OK, exclamation") << 48u << false << QStringList{"OK"} << "OK" << int(QMessageBox::Warning)
                                     << int(IDOK);
    QTest::newRow("OK/Cancel, stop") << 17u << false << QStringList{"OK", "Cancel"} << "OK"
                                     << int(QMessageBox::Critical) << int(IDOK);
    QTest::newRow("Yes/No, question, second default")
        << unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << false << QStringList{"&Yes", "&No"}
        << "&No" << int(QMessageBox::Question) << int(IDNO);
    QTest::newRow("Ja/Nein/Abbrechen, third default")
        << unsigned(MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3) << true
        << QStringList{"&Ja", "&Nein", "Abbrechen"} << "Abbrechen" << int(QMessageBox::Information)
        << int(IDCANCEL);
    QTest::newRow("Abort/Retry/Ignore")
        << unsigned(MB_ABORTRETRYIGNORE) << false << QStringList{"&Abort", "&Retry", "&Ignore"} << "&Abort"
        << int(QMessageBox::NoIcon) << int(IDABORT);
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
    setGermanLanguage(german);
    BoxSeen seen;
    const int answer = showAndAnswer("Question?", type, seen);
    QVERIFY(seen.opened);
    QStringList sortedSeen = seen.buttons, sortedWanted = buttons;
    sortedSeen.sort();
    sortedWanted.sort();
    QCOMPARE(sortedSeen, sortedWanted);
    QCOMPARE(seen.defaultButton, defaultButton);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.title, QStringLiteral("Title"));
    QCOMPARE(answer, enterAnswer);
    setGermanLanguage(false);
}

void WidgetSeamTest::pressedButtonsAnswer_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << unsigned(MB_OKCANCEL) << "OK" << int(IDOK);
    QTest::newRow("Cancel") << unsigned(MB_OKCANCEL) << "Cancel" << int(IDCANCEL);
    QTest::newRow("Escape is Cancel") << unsigned(MB_OKCANCEL) << "<esc>" << int(IDCANCEL);
    QTest::newRow("Escape in an OK box") << unsigned(MB_OK) << "<esc>" << int(IDOK);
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
    showAndAnswer("'<b>C:\\A&B.TXT</b>'\n\ncould not be found.\rAgain", MB_OK, seen);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, QStringLiteral("'<b>C:\\A&B.TXT</b>'\n\ncould not be found.\nAgain"));
}

void WidgetSeamTest::nameFilters_data() {
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("text and all") << "Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*"
                                  << QStringList{"Textdateien (*.txt)", "Alle Dateien (*)"};
    QTest::newRow("several patterns")
        << "Programme|*.EXE;*.DLL; *.drv" << QStringList{"Programme (*.exe *.dll *.drv)"};
    QTest::newRow("dangling description") << "Text (*.txt)|*.txt|Odd" << QStringList{"Text (*.txt)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void WidgetSeamTest::nameFilters() {
    QFETCH(QString, windows);
    QFETCH(QStringList, qt);
    QCOMPARE(qtNameFilters(windows), qt);
}

QTEST_MAIN(WidgetSeamTest)
#include "WidgetSeamTest.moc"
