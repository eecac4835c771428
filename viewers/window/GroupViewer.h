// The group viewer (PMGroupList): a Program Manager group's name as the title, each item's
// title and command line, their number, and the start of an item's program.
#pragma once

#include "viewers/GroupFile.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TabListBox;

class GroupViewer : public QDialog {
    Q_OBJECT
  public:
    GroupViewer(QWidget* owner, const GroupFile& group);

    TabListBox* list() const { return list_; }
    // Every caption in the language of the moment.
    void applyCaptions();
    // Starts the selected command row; a title row only loses its selection.
    void startGroupItem();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void layOut();

    GroupFile group_;
    QLabel* count_;
    TabListBox* list_;
    QPushButton* ok_;
    bool placed_ = false;
};

// The details window's "Show &Group-Data..." command: reads the group file at path (the
// caller's caption) and shows the viewer modally over owner. A file that cannot be read
// as a group gets a message naming it.
void showGroupData(QWidget* owner, const QString& path);
