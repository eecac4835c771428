// The floating File-Trash window: a trash can that takes rows dragged from the lists and
// hands them to the trash box.
#pragma once

#include <QPixmap>
#include <QWidget>

class TrashWindows;

class FileTrashWindow : public QWidget {
    Q_OBJECT
  public:
    // trash takes the drops and opens the trash box; it outlives the window.
    FileTrashWindow(QWidget* owner, TrashWindows* trash);

    void applyLanguage();
    // Left = main window width - 1200 twips, top = main window top + 250 twips, then
    // inside the screen.
    void placeBeside(const QWidget* mainWindow);
    bool showsOpenCan() const { return open_; }
    // Where the can is drawn, centred in the window.
    QRect pictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void setOpen(bool open);
    TrashWindows* trash_;
    QPixmap closedCan_, openCan_;
    bool open_ = false;
};

// The two pictures of the can.
QPixmap trashCanPicture(bool open);
