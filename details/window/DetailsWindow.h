// The details window of one file of the main list: its facts, its icons, the commands
// that fit its kind, the search for other copies in its lower half, and the delete mode
// in which it confirms a direct deletion.
#pragma once

#include "details/CopiesSearch.h"
#include "details/Deletion.h"
#include "details/DetailsRules.h"
#include "details/window/ListOwner.h"
#include "details/window/TrashBox.h"
#include "platform/Programs.h"
#include "viewers/window/TrueTypeViewer.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QComboBox;
class QFrame;
class TabListBox;

// Where the window's icon browser gets its icons: the count of a file's icons and one of
// them (index from 0) as a picture; a null picture leaves the box empty.
struct IconSource {
    std::function<int(const QString& path)> count;
    std::function<QImage(const QString& path, int index)> image;
};
// The source in use: by default the file's own icons (ExtractIcon); tests put their own in.
IconSource& iconSource();

class DetailsWindow : public QDialog {
    Q_OBJECT
  public:
    // owner: the window whose list the file came from (nullptr for none).
    DetailsWindow(ListOwner* listOwner, const DetailsRequest& request);
    ~DetailsWindow() override;

    // The file every command works on: the caption.
    QString path() const { return request_.path; }
    const DetailsFields& fields() const { return request_.fields; }
    bool deleteMode() const { return request_.deleteMode; }
    // Closed, also before the deferred delete: gone for everyone else.
    bool closed() const { return closed_; }

    // Every caption in the language of the moment; the language switch calls it again.
    void applyCaptions();
    // The activation rules: main window off, copies heading, unload button, the mode's
    // buttons, the kind rules and the icon browser.
    void activate();
    // The lower half (search for other copies) open or closed.
    bool expanded() const { return expanded_; }
    void toggleExpanded();
    // A search runs while the start button's remembered text equals its caption.
    bool searchRunning() const;
    // The copies list's rows as found (without the header row), and the runner (tests).
    const std::vector<CopyRow>& copyRows() const { return rows_; }
    CopiesSearchRunner* searchRunner() const { return runner_; }

    // Client heights of the two states in pixels.
    int collapsedHeight() const;
    int expandedHeight() const;

    // What the viewers it opens keep from one to the next: the owner's while its window
    // is there, else the window's own.
    QString& lastTextSearch();
    TrueTypeSamples& trueTypeSamples();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

  private:
    void layOut();
    void place(QWidget* w, int left, int top, int width = 0, int height = 0);
    void applyKindRules();
    void loadIcons();
    void showIcon(int number);
    // The search for other copies: the start button, the runner's reports, the return to
    // idle, and the commands of the copies list.
    void fillDriveChoice();
    void startOrStopSearch();
    void showVolume(const QString& text);
    void showDirectory(const QString& directory, quint64 searched);
    void addCopy(const CopyRow& row);
    void widenCopiesFor(const QString& line);
    void searchFinished(const CopiesOutcome& outcome);
    void returnToIdle();
    void setSearchControlsEnabled(bool on);
    // The file of a row of the copies list, as the search found it; an empty path for the
    // header row or no row.
    CollectedFile copyFile(int listRow) const;
    void removeCopyRow(int listRow, const QString& line);
    // A row dragged to the File-Trash window: its file, and its removal once collected.
    CollectedFile dragCopyFile(int listRow);
    void removeDraggedCopy(int listRow);
    // A double click on the copies list.
    void openTrashBox();
    void deleteSelectedCopy();
    void copyListToClipboard();
    void unloadThisModule();
    void deleteThisFile();
    // "&Run" (0) and "S&ettings" (1), and "Show &Group-Data..." (DetailsActionsRun.cpp).
    void runThisProgram(int index);
    void showThisGroup();
    // The buttons of the file's kind.
    void showThisVersionInfo();
    void showThisTrueType();
    void checkThisFont();
    void playThisSound();
    void stopThisSound();
    void showThisBitmap();
    void showThisMetafile();
    void showThisAsText();
    void showThisHtml();
    void runThisProgramItself();
    void runThisProgramsSettings();

    // The owner while its window is there.
    ListOwner* owner() const { return ownerWindow_ ? owner_ : nullptr; }
    ListOwner* owner_;
    QPointer<QWidget> ownerWindow_;
    // The owner's trash windows; a window without an owner has its own.
    std::unique_ptr<TrashWindows> ownTrash_;
    TrashWindows* trash_;
    // A window without an owner keeps the viewers' texts itself.
    QString ownLastSearch_;
    TrueTypeSamples ownSamples_;
    DetailsRequest request_;
    bool expanded_ = false;
    bool placed_ = false;
    bool closed_ = false;
    int iconCount_ = 0;
    QString startRemembered_; // the start button's remembered text
    CopiesSearchRunner* runner_;
    std::vector<DriveChoiceEntry> driveEntries_;
    std::vector<CopyRow> rows_;
    bool headerInserted_ = false;
    QString dragLine_; // the copies list's row being dragged to the trash
    // The main list's line of this file when the window opened, for the unload.
    int mainRow_ = -1;
    bool unloaded_ = false;
    bool waitCursor_ = false;
    QString mainLine_;
    // The program started with "&Run" or "S&ettings", brought back when the window closes.
    TaskWindow startedWindow_;

    QLabel* captionLabels_[5];
    QLabel* values_[5];
    QLabel* iconCaption_;
    QLabel* iconBox_;
    QScrollBar* iconScroller_;
    QLabel* iconCounter_;
    QLabel* notice_;
    QPushButton* unload_;
    QPushButton* version_;
    QPushButton* expand_;
    QPushButton* html_;
    QPushButton* fontCheck_;
    QPushButton* trueType_;
    QPushButton* metafile_;
    QPushButton* bitmap_;
    QPushButton* text_;
    QPushButton* group_;
    QPushButton* play_;
    QPushButton* stop_;
    QPushButton* run_;
    QPushButton* settings_;
    QPushButton* deleteOk_;
    QPushButton* close_;
    QFrame* separator_;
    QLabel* searchHeading_;
    QLabel* headingLight_ = nullptr; // the embossed look: a white and a grey copy
    QLabel* headingShade_ = nullptr;
    QFrame* separatorLight_ = nullptr;
    QComboBox* driveChoice_;
    QPushButton* start_;
    QLabel* copiesHeading_;
    QLabel* hitCounter_;
    TabListBox* copies_;
    QLabel* currentCaption_;
    QLabel* currentValue_;
    QLabel* searchedCaption_;
    QLabel* searchedValue_;
    QLabel* volume_;
    QPushButton* deleteCopy_;
    QPushButton* copyList_;
};

// Builds the window for the request and shows it (not modally). The window disables the
// owner while it is open and enables it again when it closes. open, the owner's window
// still open, is closed first; when it stays open (its search runs), it is returned and
// no new window is made.
DetailsWindow* showDetailsWindow(ListOwner* owner, const DetailsRequest& request,
                                 DetailsWindow* open = nullptr);
