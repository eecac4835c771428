// The TrueType font viewer: the texts of a font's naming table, a preview text in the
// font with sample texts, styles and sizes, the umlauts in the font, and whether the font
// is installed already. Its opener registers the font for the preview (see
// inspect/TemporaryFont.h); the viewer removes that registration when it closes.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TabListBox;

// The last text typed into a viewer's preview box, offered as ">User" by the next viewer
// for the rest of the run.
extern QString userSampleText;

// The preview text of a sample entry (0 "Aa..." to 5 "Tab.", 6 the user's text); lines
// are separated by "\n".
QString trueTypeSampleText(int entry);
// The eight naming-table lines of the info list: label, tab, the font's string.
QStringList trueTypeInfoLines(const QString& path);

class TrueTypeViewer : public QDialog {
    Q_OBJECT
  public:
    explicit TrueTypeViewer(QWidget* owner);
    ~TrueTypeViewer() override;

    QPlainTextEdit* previewBox() const { return preview_; }
    void setInfoLines(const QStringList& lines);

    // The event steps (also run by the controls).
    void chooseSample(int entry);
    void chooseStyle(int entry);
    void chooseSize(int entry);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

  private:
    void layOut();
    void activate();
    void previewEdited();
    void setPreviewText(const QString& text);

    bool activated_ = false;
    bool settingText_ = false;
    TabListBox* info_;
    QPlainTextEdit* preview_;
    QFrame* frame_;
    QLabel* styleLabel_;
    QComboBox* styleBox_;
    QLabel* sizeLabel_;
    QComboBox* sizeBox_;
    QComboBox* sampleBox_;
    QLineEdit* charBox_;
    QPushButton* close_;
    QLabel* installed_;
};

// "&View TrueType": removes an earlier temporary registration, registers the font and
// shows the viewer modally with the path as caption. False, without a window, when the
// font cannot be used (fontInstalledState 99): the opener then disables its button.
bool showTrueTypeViewer(QWidget* owner, const QString& path);
