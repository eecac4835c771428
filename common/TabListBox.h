// A list box of tab-separated lines drawn at tab stops given in dialog units (a quarter of
// the average character width), scrolled horizontally to an extent set in pixels. Holds
// many thousands of lines without slowing down: the lines live in a plain string list.
#pragma once

#include <QListView>
#include <QStringList>

#include <vector>

class TabListBox : public QListView {
    Q_OBJECT
public:
    explicit TabListBox(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    void clear();
    void replaceLine(int index, const QString& line);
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

Q_SIGNALS:
    void lineActivated(int index); // double click or Enter

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
