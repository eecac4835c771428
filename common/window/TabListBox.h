// A list box of tab-separated lines drawn at tab stops given in dialog units (a quarter of
// the average character width), scrolled horizontally to an extent set in pixels. Holds
// many thousands of lines without slowing down: the lines live in a plain string list.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QListView>
#include <QStringList>

#include <cstdint>
#include <vector>

class TabListModel;

// Dialog units of a list to pixels: a quarter of the font's average character width each.
int dialogUnitsToPixels(int units, int averageCharWidth);
// Where each field of a line starts, in pixels from the text's left edge, given the
// fields' drawn widths and the tab stops in pixels (ascending). A tab moves to the first
// stop beyond the end of the text before it; past the last stop, tabs advance in steps of
// defaultStep counted from the last stop (from 0 when there are no stops).
std::vector<int> fieldPositions(const std::vector<int>& fieldWidths, const std::vector<int>& stopPixels,
                                int defaultStep);

// Widths of texts in one font, the same pixels as QFontMetrics::horizontalAdvance gives,
// at a fraction of its cost for printable ASCII: each character's advance and each pair's
// kerning are measured once (in 1/64 pixels), a text's width is their sum, rounded as the
// font metrics round. The table is used only for a font drawn without shaping
// (QFont::PreferNoShaping, as the lists are) and only when it gives the font metrics' own
// widths for a set of sample texts; any other text, and every text of a font it does not
// fit, is measured by the font metrics.
class TextWidths {
  public:
    explicit TextWidths(const QFont& font);
    int width(const QString& text) const;
    // Whether printable ASCII goes through the table.
    bool tabled() const { return tabled_; }

  private:
    static constexpr int first = 0x20, last = 0x7e, span = last - first + 1;
    QFontMetrics metrics_;
    bool tabled_ = false;
    std::vector<int32_t> advance_; // per character, 1/64 pixels
    std::vector<int32_t> kerning_; // per pair (left * span + right), 1/64 pixels
};

class TabListBox : public QListView {
    Q_OBJECT
  public:
    explicit TabListBox(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    void clear();
    void replaceLine(int index, const QString& line);
    void removeLine(int index);
    int count() const;
    QString line(int index) const;
    const QStringList& lines() const;

    int selectedIndex() const; // -1 when none
    void setSelectedIndex(int index);
    QList<int> selectedRows() const;
    void setTopIndex(int index);

    void setTabStops(const std::vector<int>& dialogUnits);
    const std::vector<int>& tabStops() const;
    void setHorizontalExtent(int pixels);
    int horizontalExtent() const;

    // The tab stops in pixels for the list's font of the moment, and the step after them.
    std::vector<int> tabStopPixels() const;
    int defaultTabStep() const;
    // The pixels a line needs in the list's font of the moment, from the line's left edge
    // to the end of its last field, margin included.
    int lineWidth(const QString& line) const;
    // Text margin at a line's left edge, in pixels.
    static constexpr int textMargin = 2;

  Q_SIGNALS:
    void lineActivated(int index); // double click or Enter

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    TabListModel* model_;
    std::vector<int> stops_;
    int extent_ = 0;
    int lastViewportWidth_ = -1;
};
