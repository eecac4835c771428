// The version information window: the fixed part, the strings of one translation and the
// declared translations of a file's version resource, with the forced translation search,
// each line in full, and the Copy report. Opened modally from the details window.
#pragma once

#include "viewers/VersionInfoData.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TabListBox;

class VersionInfoWindow : public QDialog {
    Q_OBJECT
  public:
    // path: the details window's caption; mainCaption: the main window's, the report's
    // first line.
    VersionInfoWindow(QWidget* owner, const QString& path, const QString& mainCaption);

    const VersionViewData& view() const { return view_; }
    const QString& currentTranslation() const { return currentTranslation_; }
    // The report that Copy puts on the clipboard.
    QString report() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layOut();
    void place(QWidget* w, int left, int top, int width, int height);
    void loadData();
    void selectTranslation(int index);
    void addStrings();
    void forceTranslationSearch();
    void copyReport();
    void showLine(TabListBox* list, int index);
    void showTranslationEntry();

    QString path_;
    QString mainCaption_;
    VersionViewData view_;
    QString currentTranslation_;

    QLabel* headings_[3];
    TabListBox* fixedList_;
    TabListBox* stringList_;
    QComboBox* translations_;
    QPushButton* ok_;
    QPushButton* copy_;
    QPushButton* force_;
};

// Shows the window modally for the file and returns when it closes.
void showVersionInfo(QWidget* owner, const QString& path, const QString& mainCaption);
// The widest string line measured so far, in twips; it only grows while the program runs,
// so the string list's horizontal extent never shrinks from one opening to the next.
double versionWidestLine();
