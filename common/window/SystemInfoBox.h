// The system information box (About..., F2): the program's icon and picture, the report
// on the running system, the licence lines, and "&Info" for the system-information
// program of the prefix.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>

class QLabel;
class QPushButton;
class QTimer;

class SystemInfoBox : public QDialog {
    Q_OBJECT
  public:
    explicit SystemInfoBox(QWidget* main);

    // The picture revealed so far and the whole picture (tests compare them).
    QImage shownPicture() const { return shown_; }
    QImage sourcePicture() const { return source_; }
    bool animationFinished() const { return finished_; }
    QString systemInfoPath() const { return systemInfoPath_; }

    // Test hook: the delay before the animation and its length (3000 and 3000 ms).
    static void setAnimationTimes(int delayMs, int durationMs);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void makeSourcePicture();
    void startAnimation();
    void animationStep();
    void showRevealed(int width);
    void startSystemInfo();
    void showWindows95Message();

    QLabel* icon_;
    QLabel* picture_;
    QLabel* captions_;
    QLabel* values_;
    QLabel* heading_;
    QLabel* licence_;
    QPushButton* windows95_;
    QPushButton* info_;
    QPushButton* ok_;
    QTimer* delay_;
    QTimer* stepper_;
    QElapsedTimer clock_;
    QImage source_;
    QImage shown_;
    bool finished_ = false;
    bool placed_ = false;
    bool started_ = false; // the system-information program was started from this box
    QString systemInfoPath_;
};

// Shows the box modally over the main window.
void showSystemInfoBox(QWidget* main);
