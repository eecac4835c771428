// The small modeless progress window of a listing: a text line and a bar in a frame.
#pragma once

#include <QWidget>

class QLabel;

class ProgressWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressWindow(QWidget* owner);
    // Title "Dateisuche..." / "Processing..." in the language of the moment.
    void begin();
    // Bar width = frame width * index / (count - 1).
    void step(int index, int count, const QString& text);
    QString text() const;
    int barWidth() const;
    int frameWidth() const;

  private:
    QLabel* text_;
    QWidget* frame_;
    QWidget* bar_;
};
