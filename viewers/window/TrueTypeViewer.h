// The TrueType font viewer: the texts of a font's naming table, a preview text in the
// font with sample texts, styles and sizes, the umlauts in the font, and whether the font
// is installed already. Its opener registers the font for the preview (see
// inspect/window/TemporaryFont.h); the viewer removes that registration when it closes.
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
class TemporaryFont;

// What the viewers keep from one to the next: the last text typed into a preview box,
// offered as ">User" by the next viewer. Its owner keeps it for the run.
struct TrueTypeSamples {
    QString userSampleText;
};

// The preview text of a sample entry (0 "Aa..." to 5 "Tab.", 6 the user's text); lines
// are separated by "\n".
QString trueTypeSampleText(int entry, const TrueTypeSamples& samples);
// The eight naming-table lines of the info list: label, tab, the font's string.
QStringList trueTypeInfoLines(const QString& path);

class TrueTypeViewer : public QDialog {
    Q_OBJECT
  public:
    // The viewer removes the font's registration when it closes; it keeps what the user
    // types in samples.
    TrueTypeViewer(QWidget* owner, TemporaryFont& font, TrueTypeSamples& samples);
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

    TemporaryFont& font_;
    TrueTypeSamples& samples_;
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

// "&View TrueType": removes an earlier registration of temporaryFont, registers the font
// of the path in it and shows the viewer modally with the path as caption. False, without a
// window, when the font cannot be used (FontInstalled::Unusable): the opener then
// disables its button.
bool showTrueTypeViewer(QWidget* owner, const QString& path, TemporaryFont& temporaryFont,
                        TrueTypeSamples& samples);
