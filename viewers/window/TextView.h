// The text view: a file's text (or an HTML page's converted text) read-only in a
// fixed-pitch font, the corner square that opens the file in the desktop's text editor,
// and find / find next through the text search window.
#pragma once

#include "viewers/window/SearchDialog.h"

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QWidget;

class TextView : public QDialog, public SearchTarget {
    Q_OBJECT
  public:
    // path is the caption and the file the editor opens (a DOS or host path); text is
    // shown as it is, any line end becoming a line of the box. lastSearch is the text
    // searched for last, which the view reads and sets; its owner keeps it from one view
    // to the next and it outlives the view.
    TextView(QWidget* parent, const QString& path, const QString& text, QString& lastSearch);
    ~TextView() override;

    QString path() const { return path_; }
    QPlainTextEdit* textBox() const { return box_; }

    // SearchTarget: the text searched for last, kept from view to view by the owner.
    QString searchText() const override;
    void searchFor(const QString& text) override;
    // Find next (F3): the search window when nothing has been searched for yet.
    void findNextInText();
    // The corner square: starts the desktop's text editor with the file; nothing
    // happens when there is none or it cannot be started.
    void openInEditor();

  public:
    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void openSearch();
    void showContextMenu();

    QString path_;
    QString& lastSearch_;
    QPlainTextEdit* box_ = nullptr;
    QWidget* corner_ = nullptr;
    bool searchOpened_ = false;
};

// "&View As Text...": the file's first 10,240 bytes (and the marker lines of a longer
// file) in the text view, shown modally over parent. A file that cannot be read gets a
// message naming it instead. lastSearch goes to the view (see TextView).
void showAsText(QWidget* parent, const QString& path, QString& lastSearch);
// "&View HTML...": the page converted to text, shown the same way.
void showHtml(QWidget* parent, const QString& path, QString& lastSearch);
