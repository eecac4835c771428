// Tests of the tab-stop list box: field layout at the stops, the horizontal extent, line
// activation, selection and scrolling, and a list of many thousands of lines.
#include "common/window/TabListBox.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Checks tab-stop arithmetic with plain numbers first, then the list widget that applies it, and
// last the text widths measured for it. The tests share no state: each builds its own list, and
// those that ask for positions, scroll ranges, key presses or clicks show it and wait until it is
// exposed, since its layout is settled only then. Expected pixels come from the list's own font
// and viewport, not from fixed numbers, so they hold on machines with other fonts. The declaration
// below lets std::vector<int> be a column type in the test data.
Q_DECLARE_METATYPE(std::vector<int>)

class TabListBoxTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fieldPositionsFollowStops_data();
    void fieldPositionsFollowStops();
    void dialogUnitsAreQuarterCharacters();
    void fieldIsDrawnAtItsStop();
    void extentSetsScrollRange_data();
    void extentSetsScrollRange();
    void enterAndDoubleClickActivate();
    void selectionAndTopIndex();
    void replaceAndOutOfRange();
    void tenThousandLines();
    void tableWidthsAreTheFontsOwn_data();
    void tableWidthsAreTheFontsOwn();
};

// A field starts at the first stop lying strictly beyond the end of the field before it. Once the
// stops are used up, further positions follow at whole steps from the last stop, or from 0 where
// there are none. The first field is always at 0.
void TabListBoxTest::fieldPositionsFollowStops_data() {
    QTest::addColumn<std::vector<int>>("widths");
    QTest::addColumn<std::vector<int>>("stops");
    QTest::addColumn<int>("step");
    QTest::addColumn<std::vector<int>>("expected");

    // The first field ends at 5 and the next stop is 10; the second ends at 10 + 5 = 15 and the
    // next stop is 30.
    QTest::newRow("each field fits before its stop")
        << std::vector<int>{5, 5, 5} << std::vector<int>{10, 30} << 16 << std::vector<int>{0, 10, 30};
    QTest::newRow("a long field skips the stop it passed")
        << std::vector<int>{15, 5} << std::vector<int>{10, 30} << 16 << std::vector<int>{0, 30};
    // The first field ends at exactly 10. A stop equal to the end does not count, or the two texts
    // would touch, so the second field goes to 30.
    QTest::newRow("text ending on a stop moves to the next one")
        << std::vector<int>{10, 5} << std::vector<int>{10, 30} << 16 << std::vector<int>{0, 30};
    QTest::newRow("empty fields still advance one stop each")
        << std::vector<int>{0, 0, 4} << std::vector<int>{10, 30} << 16 << std::vector<int>{0, 10, 30};
    // The third field ends at 35, so the fourth starts at 30 + 16 = 46. That one ends at 66, past
    // 62, so the fifth starts at 30 + 3 * 16 = 78.
    QTest::newRow("past the last stop tabs step from it")
        << std::vector<int>{5, 5, 5, 20, 1} << std::vector<int>{10, 30} << 16
        << std::vector<int>{0, 10, 30, 46, 78};
    // 3 goes to 16, and 16 + 3 = 19 goes to 32. The width of the last field, 40, has no effect
    // because no tab follows it.
    QTest::newRow("without stops the default step applies")
        << std::vector<int>{3, 3, 40} << std::vector<int>{} << 16 << std::vector<int>{0, 16, 32};
    QTest::newRow("a single field stays at the edge")
        << std::vector<int>{500} << std::vector<int>{10} << 16 << std::vector<int>{0};
}

void TabListBoxTest::fieldPositionsFollowStops() {
    QFETCH(std::vector<int>, widths);
    QFETCH(std::vector<int>, stops);
    QFETCH(int, step);
    QFETCH(std::vector<int>, expected);
    QCOMPARE(fieldPositions(widths, stops, step), expected);
}

void TabListBoxTest::dialogUnitsAreQuarterCharacters() {
    QCOMPARE(dialogUnitsToPixels(4, 7), 7);
    QCOMPARE(dialogUnitsToPixels(18, 7), 32); // 31.5 rounds up
    QCOMPARE(dialogUnitsToPixels(0, 7), 0);

    TabListBox list;
    // Given out of order on purpose: tabStopPixels() must return the stops ascending, 18 before
    // 33.
    list.setTabStops({33, 18});
    const int average = list.fontMetrics().averageCharWidth();
    const std::vector<int> pixels = list.tabStopPixels();
    QCOMPARE(pixels.size(), size_t(2));
    QCOMPARE(pixels[0], dialogUnitsToPixels(18, average));
    QCOMPARE(pixels[1], dialogUnitsToPixels(33, average));
    // Eight average characters, the same as 32 dialog units.
    QCOMPARE(list.defaultTabStep(), 8 * average);
}

// The first column, from the left, that holds a pixel of the text colour in the row band.
static int firstInkColumn(const QImage& image, int top, int bottom) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row. The row
    // bottom itself is not looked at, and -1 means that no dark pixel was found.
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
}

void TabListBoxTest::fieldIsDrawnAtItsStop() {
    TabListBox list;
    list.resize(400, 120);
    QPalette palette = list.palette();
    // Black on white, whatever the desktop's colours, so that the grey limit of 128 in
    // firstInkColumn() separates text from background.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    list.setPalette(palette);
    list.setFrameShape(QFrame::NoFrame);
    list.setTabStops({80});
    // The leading tab makes an empty first field, which puts the H of the first line at the stop;
    // the second line has its H at the edge.
    list.setLines({QStringLiteral("\tH"), QStringLiteral("H")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The viewport is grabbed, not the whole list, because visualRect() answers in viewport
    // coordinates.
    const QImage image = list.viewport()->grab().toImage();
    const QRect tabbed = list.visualRect(list.model()->index(0, 0));
    const QRect plain = list.visualRect(list.model()->index(1, 0));
    const int plainX = firstInkColumn(image, plain.top(), plain.bottom());
    const int tabbedX = firstInkColumn(image, tabbed.top(), tabbed.bottom());
    // Without these two checks, -1 for a line without ink would enter the subtraction as if it
    // were a column.
    QVERIFY(plainX >= 0);
    QVERIFY(tabbedX >= 0);
    // The same glyph, once at the edge and once at the stop: they differ by the stop.
    QCOMPARE(tabbedX - plainX, list.tabStopPixels()[0]);
}

void TabListBoxTest::extentSetsScrollRange_data() {
    QTest::addColumn<int>("extent");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("no extent") << 0 << false;
    QTest::newRow("narrower than the list") << 100 << false;
    QTest::newRow("wider than the list") << 2000 << true;
}

void TabListBoxTest::extentSetsScrollRange() {
    QFETCH(int, extent);
    QFETCH(bool, scrolls);
    TabListBox list;
    list.resize(300, 150);
    list.setLines({QStringLiteral("a\tb"), QStringLiteral("c\td")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setHorizontalExtent(extent);
    QCOMPARE(list.horizontalExtent(), extent);
    // The bar's maximum is the part of the extent that does not fit: 2000 less the viewport's
    // width, or 0 where the extent fits. The comparison is retried because the range may be
    // brought up to date by a later event.
    QTRY_COMPARE(list.horizontalScrollBar()->maximum(), scrolls ? extent - list.viewport()->width() : 0);

    // Shrinking the extent again takes the scroll range away.
    list.setHorizontalExtent(0);
    QTRY_COMPARE(list.horizontalScrollBar()->maximum(), 0);
}

void TabListBoxTest::enterAndDoubleClickActivate() {
    TabListBox list;
    list.resize(300, 150);
    list.setLines({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Connected before the first key press, so that an activation with no line chosen would be
    // counted too.
    QSignalSpy activated(&list, &TabListBox::lineActivated);

    // Enter with no line chosen activates nothing.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(activated.count(), 0);

    const struct {
        const char* name;
        Qt::Key key;
    } keys[] = {{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
    // The record is cleared for each key, so the count of 1 belongs to that key alone and the
    // failure text can name it.
    for (const auto& k : keys) {
        activated.clear();
        list.setSelectedIndex(1);
        QTest::keyClick(&list, k.key);
        QVERIFY2(activated.count() == 1, k.name);
        QCOMPARE(activated.first().first().toInt(), 1);
    }

    activated.clear();
    // Rectangles of lines are in viewport coordinates, which is why the double click is sent to
    // the viewport and not to the list.
    const QPoint middle = list.visualRect(list.model()->index(2, 0)).center();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), 2);

    // Far right of a short line still hits the line.
    activated.clear();
    const QRect first = list.visualRect(list.model()->index(0, 0));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(list.viewport()->width() - 3, first.center().y()));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), 0);
}

void TabListBoxTest::selectionAndTopIndex() {
    TabListBox list;
    list.resize(300, 100);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1\tvalue").arg(i);
    list.setLines(lines);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QCOMPARE(list.selectedIndex(), -1);
    list.setSelectedIndex(150);
    QCOMPARE(list.selectedIndex(), 150);
    QCOMPARE(list.selectedRows(), QList<int>{150});
    // Choosing a line brings it into view.
    QVERIFY(list.viewport()->rect().intersects(list.visualRect(list.model()->index(150, 0))));
    // -1 takes the selection away and is also what selectedIndex() returns when there is none.
    list.setSelectedIndex(-1);
    QCOMPARE(list.selectedIndex(), -1);
    QVERIFY(list.selectedRows().isEmpty());

    // Tried downwards to 40 and then upwards to 3. The point one pixel below the top edge lies in
    // the topmost visible line, so its row is the top index.
    list.setTopIndex(40);
    QCOMPARE(list.indexAt(QPoint(5, 1)).row(), 40);
    list.setTopIndex(3);
    QCOMPARE(list.indexAt(QPoint(5, 1)).row(), 3);

    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row 7 is selected before row 2, yet selectedRows() must list them in ascending order.
    list.selectionModel()->select(list.model()->index(7, 0), QItemSelectionModel::Select);
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select);
    QCOMPARE(list.selectedRows(), (QList<int>{2, 7}));
}

void TabListBoxTest::replaceAndOutOfRange() {
    TabListBox list;
    list.setLines({QStringLiteral("a"), QStringLiteral("b")});
    list.replaceLine(1, QStringLiteral("B\tx"));
    QCOMPARE(list.line(1), QStringLiteral("B\tx"));
    // The text is read through the model as well, since that is where the view gets what it
    // paints.
    QCOMPARE(list.model()->index(1, 0).data().toString(), QStringLiteral("B\tx"));
    list.replaceLine(2, QStringLiteral("no"));
    list.replaceLine(-1, QStringLiteral("no"));
    QCOMPARE(list.lines(), (QStringList{QStringLiteral("a"), QStringLiteral("B\tx")}));
    QCOMPARE(list.line(5), QString());
    list.setSelectedIndex(9);
    QCOMPARE(list.selectedIndex(), -1);
    list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.model()->rowCount(), 0);
}

void TabListBoxTest::tenThousandLines() {
    TabListBox list;
    list.resize(500, 300);
    list.setTabStops({18, 33, 80, 140});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The list is already visible while the lines are added one at a time, and the model's row
    // count must keep up. Each line has five tabs for four stops, so its last field lies past the
    // last stop.
    for (int i = 0; i < 10000; ++i)
        list.addLine(QStringLiteral("%1\t12,345\tFILE%1.DLL\t1.0\tMOD\tA library").arg(i));
    QCOMPARE(list.count(), 10000);
    QCOMPARE(list.model()->rowCount(), 10000);
    list.setTopIndex(9000);
    QCOMPARE(list.indexAt(QPoint(5, 1)).row(), 9000);
    list.setSelectedIndex(9999);
    QCOMPARE(list.line(list.selectedIndex()),
             QStringLiteral("9999\t12,345\tFILE9999.DLL\t1.0\tMOD\tA library"));
}

// Three families, three sizes and both ways of shaping make 18 rows, named after their values so
// that a failure tells which font it was.
void TabListBoxTest::tableWidthsAreTheFontsOwn_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("noShaping");
    // Kerned pairs (AV, To, WA, "r."), sizes and versions, a long name, texts the table
    // leaves to the font metrics (umlauts, the multiplication sign, a tab), the empty text.
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"})
        for (int size : {9, 12, 17})
            for (bool noShaping : {true, false})
                QTest::addRow("%s %d px%s", family, size, noShaping ? " unshaped" : "")
                    << QString::fromLatin1(family) << size << noShaping;
}

void TabListBoxTest::tableWidthsAreTheFontsOwn() {
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, noShaping);
    QFont font(family);
    font.setPixelSize(pixelSize);
    if (noShaping) font.setStyleStrategy(QFont::PreferNoShaping);
    const TextWidths widths(font);
    // The reference: both objects measure the same font, so the comparison still holds where a
    // family is missing and Qt puts another in its place.
    const QFontMetrics metrics(font);
    // The lists' kind of font goes through the table, so the comparisons below test it.
    if (noShaping) QVERIFY(widths.tabled());
    const QStringList texts = {
        QStringLiteral("AVATAR.DLL"),
        QStringLiteral("To WAVE Yr. LTd"),
        QStringLiteral("000,123,456"),
        QStringLiteral("||||||||||||||||||||"),
        QStringLiteral("4.0.1381.4"),
        QStringLiteral("Microsoft (R) Windows (TM) Operating System, fifty-one ffi fl"),
        QStringLiteral("C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL"),
        QStringLiteral(" ~`!@#$%^&*()_+-={}[]|:;\"'<>?,./"),
        QString::fromUtf8("Größe × Ärger"),
        QStringLiteral("a\tb"),
        QStringLiteral("x"),
        QString(),
    };
    // Widths must agree to the pixel for each text, whether it comes from the table or from the
    // metrics.
    for (const QString& text : texts)
        QCOMPARE(widths.width(text), metrics.horizontalAdvance(text));
}

QTEST_MAIN(TabListBoxTest)
#include "TabListBoxTest.moc"
