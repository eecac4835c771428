// The tab-stop list box: a light string model, a delegate that lays each line out at the
// tab stops, and the horizontal extent that decides how far the list scrolls sideways.
#include "common/window/TabListBox.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

// Measures 95 characters and 95 * 95 = 9025 pairs, then tests the table against the font metrics.
// That is far dearer than measuring one text, so an object pays off only when it is kept for many
// texts in the same font.
TextWidths::TextWidths(const QFont& font) : metrics_(font) {
    const QFontMetricsF exact(font);
    // The font metrics add advances in 1/64 pixels; their floating-point form is exact.
    const auto sixtyFourths = [](qreal pixels) { return int32_t(std::lround(pixels * 64)); };
    advance_.resize(span);
    for (int c = first; c <= last; ++c)
        advance_[size_t(c - first)] = sixtyFourths(exact.horizontalAdvance(QChar(c)));
    // A pair's kerning is its own width less the two single advances, and usually zero or
    // negative: a pair 1216 wide from two characters of 640 each gives -64, one pixel closer.
    kerning_.resize(size_t(span) * span);
    QString pair(2, QChar(' '));
    for (int a = first; a <= last; ++a) {
        pair[0] = QChar(a);
        for (int b = first; b <= last; ++b) {
            pair[1] = QChar(b);
            kerning_[size_t(a - first) * span + size_t(b - first)] =
                sixtyFourths(exact.horizontalAdvance(pair)) - advance_[size_t(a - first)] -
                advance_[size_t(b - first)];
        }
    }
    // A font whose texts are more than their characters and pairs keeps the font metrics:
    // the samples (the random ones made the same way every time) must come out exactly as
    // the font metrics measure them.
    // Shaping (ligatures, contextual forms) joins more than two characters: only a font
    // that asks for none gets the table.
    tabled_ = (font.styleStrategy() & QFont::PreferNoShaping) != 0;
    // width() uses the table only while tabled_ is true, so the flag must be set before these
    // checks; otherwise the font metrics would be compared with themselves. The first mismatch
    // turns the table off for good.
    for (const char* sample : {"office affluent ffi ffl", "AVATAR To WAVE Yr. LTd", "000,123,456 4.0.1381.4"})
        if (tabled_ &&
            width(QString::fromLatin1(sample)) != metrics_.horizontalAdvance(QString::fromLatin1(sample)))
            tabled_ = false;
    // The fixed seed makes each run test the same 200 texts, 3 to 31 characters long. The unsigned
    // arithmetic wraps by definition, and the remainder by span keeps each character within the
    // table.
    uint32_t seed = 12345;
    QString sample;
    for (int n = 0; n < 200 && tabled_; ++n) {
        sample.clear();
        const int length = 3 + n % 29;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            sample += QChar(first + int((seed >> 16) % span));
        }
        if (width(sample) != metrics_.horizontalAdvance(sample)) tabled_ = false;
    }
}

// Sums advances and pair kernings in 1/64 pixels and rounds only once at the end, since rounding
// each character would add up errors over a long text.
int TextWidths::width(const QString& text) const {
    if (!tabled_ || text.isEmpty()) return metrics_.horizontalAdvance(text);
    int64_t sum = 0;
    int previous = -1;
    for (const QChar ch : text) {
        const int c = ch.unicode();
        // One character outside the table, a tab or an umlaut for instance, sends the whole text
        // to the font metrics, because its kerning with its neighbours is not known here.
        if (c < first || c > last) return metrics_.horizontalAdvance(text);
        sum += advance_[size_t(c - first)];
        if (previous >= 0) sum += kerning_[size_t(previous - first) * span + size_t(c - first)];
        previous = c;
    }
    // Rounded as the font metrics round their 1/64 pixels: halves up.
    return int((sum + 32) >> 6);
}

// Adding 2 before dividing by 4 rounds to the nearest pixel, for units of 0 or more: 10 units at
// an average width of 7 are 17.5, which becomes 18.
int dialogUnitsToPixels(int units, int averageCharWidth) {
    return (units * averageCharWidth + 2) / 4;
}

// With stops at 40 and 80, a step of 56 and widths 30, 60, 10 and 5 the fields start at 0, 40, 136
// and 192: the second ends at 100, past the last stop, so the third goes to 80 + 56, and the
// fourth to 80 + 112.
std::vector<int> fieldPositions(const std::vector<int>& fieldWidths, const std::vector<int>& stopPixels,
                                int defaultStep) {
    std::vector<int> positions;
    positions.reserve(fieldWidths.size());
    // A step of 0 would divide by zero below.
    const int step = std::max(1, defaultStep);
    const int lastStop = stopPixels.empty() ? 0 : stopPixels.back();
    int x = 0;
    for (size_t i = 0; i < fieldWidths.size(); ++i) {
        if (i > 0) {
            // The binary search needs ascending stops. It looks for a stop strictly beyond x, so a
            // text ending exactly on a stop moves on to the next one. When none is found, x is at
            // or past the last stop and the difference below is not negative.
            auto next = std::upper_bound(stopPixels.begin(), stopPixels.end(), x);
            if (next != stopPixels.end())
                x = *next;
            else
                x = lastStop + ((x - lastStop) / step + 1) * step;
        }
        positions.push_back(x);
        x += std::max(0, fieldWidths[i]);
    }
    return positions;
}

// The list box reads lines directly but changes them only through the methods here, because each
// change must be announced to the view; an unannounced one would leave its layout and selection
// out of step.
class TabListModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    QStringList lines;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(lines.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        if (!index.isValid() || index.row() >= lines.size()) return {};
        return lines.at(index.row());
    }

    void setAll(const QStringList& replacement) {
        // A reset also drops the view's selection and current line, so after setLines or clear the
        // caller has to select again.
        beginResetModel();
        lines = replacement;
        endResetModel();
    }
    void append(const QString& line) {
        const int row = int(lines.size());
        beginInsertRows(QModelIndex(), row, row);
        lines.append(line);
        endInsertRows();
    }
    void remove(int row) {
        // Announcing the single row lets the selection model keep the other lines selected as they
        // move up.
        beginRemoveRows(QModelIndex(), row, row);
        lines.removeAt(row);
        endRemoveRows();
    }
    void replace(int row, const QString& line) {
        // The row is not checked here; TabListBox::replaceLine does that first. The selection
        // survives, as no row comes or goes.
        lines[row] = line;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
    }
};

namespace {

class TabDelegate : public QStyledItemDelegate {
  public:
    explicit TabDelegate(TabListBox* list) : QStyledItemDelegate(list), list_(list) {}

    // The width depends on the extent and the viewport, the height on the font, so a change to one
    // of these needs a new layout; setHorizontalExtent, resizeEvent and changeEvent ask for it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every line is as wide as the extent, and at least as wide as the visible area, so
        // that a click anywhere on a line hits it and the selection bar spans the list.
        const int width = std::max(list_->horizontalExtent(), list_->viewport()->width());
        return QSize(width, QFontMetrics(option.font).height());
    }

    // Splits the line at its tabs, measures the fields and places them with fieldPositions on each
    // paint, so new tab stops or a new font need no stored positions to be renewed.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Enabled)
                ? ((option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive)
                : QPalette::Disabled;
        if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        // The view uses the same painter for the other lines, so the font and pen set here must be
        // undone.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));

        const QString text = index.data(Qt::DisplayRole).toString();
        // The fields are views into text, which therefore has to stay alive and unchanged until
        // the drawing is done.
        const QList<QStringView> fields = QStringView(text).split(u'\t');
        const QFontMetrics metrics(option.font);
        std::vector<int> widths;
        widths.reserve(fields.size());
        for (const QStringView field : fields)
            widths.push_back(metrics.horizontalAdvance(field.toString()));
        const std::vector<int> positions =
            fieldPositions(widths, list_->tabStopPixels(), list_->defaultTabStep());

        const int baseline =
            option.rect.top() + (option.rect.height() - metrics.height()) / 2 + metrics.ascent();
        // The margin is added after the positions are computed, so tab stops count from the text's
        // edge and not from the line's.
        const int left = option.rect.left() + TabListBox::textMargin;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // An empty field draws nothing, but its position has already been counted, so two tabs
            // in a row still move on two stops.
            if (fields[i].isEmpty()) continue;
            painter->drawText(QPoint(left + positions[size_t(i)], baseline), fields[i].toString());
        }
        painter->restore();

        if ((option.state & QStyle::State_HasFocus) && list_->hasFocus()) {
            QStyleOptionFocusRect focus;
            // Copies only the common part of the item's option; the focus option keeps its own
            // type, by which the style recognises it.
            focus.QStyleOption::operator=(option);
            focus.rect = option.rect;
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            list_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, list_);
        }
    }

  private:
    TabListBox* list_;
};

} // namespace

TabListBox::TabListBox(QWidget* parent) : QListView(parent), model_(new TabListModel(this)) {
    setModel(model_);
    setItemDelegate(new TabDelegate(this));
    // Lets the view measure one line and use the result for all of them, which keeps long lists
    // quick. It holds only as long as sizeHint does not depend on the line's text.
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setMouseTracking(false);
}

void TabListBox::setLines(const QStringList& lines) {
    model_->setAll(lines);
}

void TabListBox::addLine(const QString& line) {
    model_->append(line);
}

void TabListBox::clear() {
    model_->setAll({});
}

void TabListBox::replaceLine(int index, const QString& line) {
    if (index < 0 || index >= count()) return;
    model_->replace(index, line);
}

void TabListBox::removeLine(int index) {
    if (index < 0 || index >= count()) return;
    model_->remove(index);
}

int TabListBox::count() const {
    return int(model_->lines.size());
}

QString TabListBox::line(int index) const {
    if (index < 0 || index >= count()) return {};
    return model_->lines.at(index);
}

const QStringList& TabListBox::lines() const {
    return model_->lines;
}

// Returns the current line if it is selected, otherwise the topmost selected one. The current line
// alone is not enough, since it can be current without being selected.
int TabListBox::selectedIndex() const {
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) return current.row();
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    int first = rows.first().row();
    for (const QModelIndex& row : rows)
        first = std::min(first, row.row());
    return first;
}

void TabListBox::setSelectedIndex(int index) {
    if (index < 0 || index >= count()) {
        // An index out of range, such as -1, removes the selection but leaves the current line,
        // which is why selectedIndex tests both.
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex target = model_->index(index);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

QList<int> TabListBox::selectedRows() const {
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected)
        rows.append(index.row());
    // The selection model promises no order by row, so the rows are sorted from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TabListBox::setTopIndex(int index) {
    if (index < 0 || index >= count()) return;
    // The layout may still be pending after lines were added; scrolling needs it done.
    executeDelayedItemsLayout();
    scrollTo(model_->index(index), PositionAtTop);
}

void TabListBox::setTabStops(const std::vector<int>& dialogUnits) {
    stops_ = dialogUnits;
    // fieldPositions searches the stops by halving and needs them ascending; the conversion to
    // pixels keeps that order.
    std::sort(stops_.begin(), stops_.end());
    // Stops do not affect the size of a line, so a repaint is enough. The horizontal extent stays
    // as it was set, even if lines now need more room.
    viewport()->update();
}

const std::vector<int>& TabListBox::tabStops() const {
    return stops_;
}

void TabListBox::setHorizontalExtent(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == extent_) return;
    extent_ = pixels;
    scheduleDelayedItemsLayout();
}

int TabListBox::horizontalExtent() const {
    return extent_;
}

// Converted anew at each call, so the result follows the list's current font without any update on
// a font change.
std::vector<int> TabListBox::tabStopPixels() const {
    const int average = fontMetrics().averageCharWidth();
    std::vector<int> pixels;
    pixels.reserve(stops_.size());
    for (int units : stops_)
        pixels.push_back(dialogUnitsToPixels(units, average));
    return pixels;
}

int TabListBox::defaultTabStep() const {
    // Eight average characters equal 32 dialog units. The lower bound keeps the step usable as a
    // divisor.
    return std::max(1, 8 * fontMetrics().averageCharWidth());
}

int TabListBox::lineWidth(const QString& line) const {
    const QFontMetrics metrics = fontMetrics();
    const QList<QStringView> fields = QStringView(line).split(u'\t');
    std::vector<int> widths;
    widths.reserve(size_t(fields.size()));
    for (const QStringView field : fields)
        widths.push_back(metrics.horizontalAdvance(field.toString()));
    const std::vector<int> positions = fieldPositions(widths, tabStopPixels(), defaultTabStep());
    // Splitting gives at least one field even for an empty line, so back() is valid here. The sum
    // must match what the delegate draws, or an extent set from it would cut lines off.
    return textMargin + positions.back() + widths.back();
}

void TabListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focus alone makes a line current without choosing it; only a chosen line opens.
        const int chosen = selectedIndex();
        if (chosen >= 0) Q_EMIT lineActivated(chosen);
        // Accepted even when no line is chosen, so that Enter does not travel on to the dialog and
        // press its default button.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TabListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // The event's position and indexAt both use viewport coordinates, so the hit stays right when
    // the list is scrolled. A double click below the last line hits nothing and opens nothing.
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid()) Q_EMIT lineActivated(hit.row());
}

void TabListBox::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Lines are at least as wide as the visible area, so a new width needs a new layout.
    if (viewport()->width() != lastViewportWidth_) {
        // The remembered width starts at -1, so the first resize always leads to a layout;
        // afterwards a change in height alone causes none.
        lastViewportWidth_ = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

void TabListBox::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // A new font changes the line height, which the view would otherwise keep from its last
    // layout.
    if (event->type() == QEvent::FontChange) scheduleDelayedItemsLayout();
}
