// The details window: the facts of one file, its icons, the commands of its kind, and
// the search for other copies below them.
#include "details/window/DetailsWindow.h"

#include "details/window/DetailsActionsFont.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "details/ProgramStart.h"
#include "details/SoundActions.h"
#include "details/window/DetailsActionsFont.h"
#include "details/window/ModuleUnload.h"
#include "details/window/PictureActions.h"
#include "details/window/TrashBox.h"
#include "inspect/ModuleOrigin.h"
#include "platform/HostNames.h"
#include "platform/Seam.h"
#include "platform/Sound.h"
#include "platform/window/IconImage.h"
#include "viewers/window/SearchDialog.h"
#include "viewers/window/TextView.h"
#include "viewers/window/VersionInfoWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {

// The classic window sizes count the title bar and the borders; the window manager draws
// those today, so the client area is smaller by what they took.
constexpr int frameTwipsX = 120;
// Subtracted from the heights below: the closed window gets 2820 - 390 = 2430 twips of client
// area, the open one 5520 - 390 = 5130.
constexpr int frameTwipsY = 390;
constexpr int windowTwipsWidth = 6375;
constexpr int collapsedTwips = 2820;
constexpr int expandedTwips = 5520;
// Below this height the lower half counts as closed.
constexpr int expandedThresholdTwips = 5000;
// How far the copies list scrolls sideways at least, in pixels.
constexpr int copiesMinimumExtent = 600;

QLabel* valueField(QWidget* parent, const char* name, bool twoLines) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // The texts come from the inspected file. A label left to guess the format would draw a
    // description that looks like markup as rich text.
    l->setTextFormat(Qt::PlainText);
    // A label paints no background of its own; without this the white set below would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->setWordWrap(twoLines);
    l->setAlignment(Qt::AlignLeft | (twoLines ? Qt::AlignTop : Qt::AlignVCenter));
    l->setProperty("tag", QStringLiteral("3"));
    return l;
}

// The colour a label's text or a frame's line is drawn in.
void setForeground(QWidget* w, const QColor& colour) {
    // A plain frame line takes the same palette role as a label's text, so one function serves
    // both.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

QLabel* plainLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, the default button is the one toggleExpanded
    // chooses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The two functions behind the icon display, handed out by reference so that a caller can put
// others in their place; loadIcons and showIcon check each for being empty before the call. Index
// -1 asks ExtractIcon for the number of icons, an index from 0 for one picture.
IconSource& iconSource() {
    static IconSource source{
        [](const QString& path) { return ExtractIcon(path, -1).count; },
        [](const QString& path, int index) { return iconImage(ExtractIcon(path, index).picture); }};
    return source;
}

// Builds the controls, wires them up and lays them out once in the closed state; what depends on
// the kind of file is decided later by activate. With an owner its trash windows are shared,
// without one the window makes its own. trash_ reads ownTrash_ in the initializer list, so
// ownTrash_ must stay declared before it.
DetailsWindow::DetailsWindow(ListOwner* listOwner, const DetailsRequest& request)
    : QDialog(nullptr), owner_(listOwner), ownerWindow_(listOwner ? listOwner->listWindow() : nullptr),
      ownTrash_(listOwner ? nullptr : std::make_unique<TrashWindows>()),
      trash_(listOwner ? &listOwner->trashWindows() : ownTrash_.get()), request_(request) {
    // No parent: the main window is disabled while this window is open, and a disabled
    // parent would disable its child windows too. The owner relation is the transient
    // parent set when the window shows.
    setObjectName(QStringLiteral("MatchingFiles"));
    // An accepted close also destroys the object a little later, so a plain pointer to it must not
    // be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    // The captions run module, version, date, size, description, but values_ holds the description
    // at 2, the date at 3 and the size at 4. layOut translates between the two orders, so a change
    // to either must be made there too.
    const char* captionNames[5] = {"moduleCaption", "versionCaption", "dateTimeCaption", "sizeCaption",
                                   "descriptionCaption"};
    for (int i = 0; i < 5; ++i)
        captionLabels_[i] = plainLabel(this, captionNames[i]);
    values_[0] = valueField(this, "moduleField", false);
    values_[1] = valueField(this, "versionField", false);
    values_[2] = valueField(this, "descriptionField", true);
    values_[3] = valueField(this, "dateTimeField", false);
    values_[4] = valueField(this, "sizeField", false);
    values_[0]->setText(request_.fields.module);
    values_[1]->setText(request_.fields.version);
    values_[2]->setText(request_.fields.description);
    values_[3]->setText(request_.fields.dateTime);
    values_[4]->setText(request_.fields.size);

    unload_ = button(this, "unloadButton");
    version_ = button(this, "versionButton");
    iconCaption_ = plainLabel(this, "iconCaption");
    iconScroller_ = new QScrollBar(Qt::Horizontal, this);
    iconScroller_->setObjectName(QStringLiteral("iconScroller"));
    iconBox_ = new QLabel(this);
    iconBox_->setObjectName(QStringLiteral("iconBox"));
    iconBox_->setAlignment(Qt::AlignCenter);
    iconBox_->setAutoFillBackground(true);
    iconCounter_ = plainLabel(this, "iconCounter");

    expand_ = button(this, "expandButton");
    notice_ = plainLabel(this, "deleteNotice");
    notice_->setText(request_.deleteMode ? deleteModeNotice() : QString());
    // The notice lies where the expand button and the kind buttons are in normal mode: an
    // empty label there would still take their clicks.
    notice_->setVisible(request_.deleteMode);
    html_ = button(this, "htmlButton");
    fontCheck_ = button(this, "fontCheckButton");
    trueType_ = button(this, "trueTypeButton");
    metafile_ = button(this, "metafileButton");
    bitmap_ = button(this, "bitmapButton");
    text_ = button(this, "textButton");
    group_ = button(this, "groupButton");
    play_ = button(this, "playButton");
    stop_ = button(this, "stopButton");
    run_ = button(this, "runButton");
    settings_ = button(this, "settingsButton");
    deleteOk_ = button(this, "deleteOkButton");
    close_ = button(this, "closeButton");

    separator_ = new QFrame(this);
    separator_->setObjectName(QStringLiteral("separator"));
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Plain);
    searchHeading_ = plainLabel(this, "searchHeading");
    if (threeDLookOrWindows95()) {
        // Embossed: a white copy one pixel right and down, a grey one one pixel left and
        // up, the heading itself on top; the line below doubled in white.
        headingLight_ = plainLabel(this, "searchHeadingLight");
        headingShade_ = plainLabel(this, "searchHeadingShade");
        setForeground(headingLight_, Qt::white);
        setForeground(headingShade_, QColor(0x80, 0x80, 0x80));
        separatorLight_ = new QFrame(this);
        separatorLight_->setFrameShape(QFrame::HLine);
        separatorLight_->setFrameShadow(QFrame::Plain);
        setForeground(separatorLight_, Qt::white);
        setForeground(separator_, QColor(0x80, 0x80, 0x80));
    }
    driveChoice_ = new QComboBox(this);
    driveChoice_->setObjectName(QStringLiteral("DriveChoice"));
    start_ = button(this, "startButton");
    copiesHeading_ = plainLabel(this, "copiesHeading");
    hitCounter_ = plainLabel(this, "hitCounter");
    copies_ = new TabListBox(this);
    copies_->setObjectName(QStringLiteral("copiesList"));
    currentCaption_ = plainLabel(this, "currentDirectoryCaption");
    currentValue_ = plainLabel(this, "currentDirectory");
    searchedCaption_ = plainLabel(this, "searchedCaption");
    searchedValue_ = plainLabel(this, "searchedCount");
    volume_ = plainLabel(this, "volumeField");
    deleteCopy_ = button(this, "deleteCopyButton");
    copyList_ = button(this, "copyListButton");

    // Hidden until the rules show them.
    for (QWidget* w : std::initializer_list<QWidget*>{
             html_, fontCheck_, trueType_, metafile_, bitmap_, text_, group_, play_, stop_, run_, settings_,
             version_, deleteOk_, unload_, iconCaption_, iconBox_, iconScroller_, iconCounter_})
        w->hide();
    deleteCopy_->hide();
    copyList_->hide();
    copies_->setTabStops({200, 220, 265, 340});
    copies_->setHorizontalExtent(copiesMinimumExtent);

    connect(close_, &QPushButton::clicked, this, &DetailsWindow::close);
    connect(expand_, &QPushButton::clicked, this, &DetailsWindow::toggleExpanded);
    // The scroll bar counts icons from 1, and showIcon expects that same number.
    connect(iconScroller_, &QScrollBar::valueChanged, this, &DetailsWindow::showIcon);
    connect(unload_, &QPushButton::clicked, this, &DetailsWindow::unloadThisModule);
    connect(version_, &QPushButton::clicked, this, &DetailsWindow::showThisVersionInfo);
    connect(deleteOk_, &QPushButton::clicked, this, &DetailsWindow::deleteThisFile);
    connect(start_, &QPushButton::clicked, this, &DetailsWindow::startOrStopSearch);
    connect(deleteCopy_, &QPushButton::clicked, this, &DetailsWindow::deleteSelectedCopy);
    connect(copyList_, &QPushButton::clicked, this, &DetailsWindow::copyListToClipboard);
    connect(trueType_, &QPushButton::clicked, this, &DetailsWindow::showThisTrueType);
    connect(fontCheck_, &QPushButton::clicked, this, &DetailsWindow::checkThisFont);
    connect(play_, &QPushButton::clicked, this, &DetailsWindow::playThisSound);
    connect(stop_, &QPushButton::clicked, this, &DetailsWindow::stopThisSound);
    connect(bitmap_, &QPushButton::clicked, this, &DetailsWindow::showThisBitmap);
    connect(metafile_, &QPushButton::clicked, this, &DetailsWindow::showThisMetafile);
    connect(text_, &QPushButton::clicked, this, &DetailsWindow::showThisAsText);
    connect(html_, &QPushButton::clicked, this, &DetailsWindow::showThisHtml);
    connect(group_, &QPushButton::clicked, this, &DetailsWindow::showThisGroup);
    connect(run_, &QPushButton::clicked, this, &DetailsWindow::runThisProgramItself);
    connect(settings_, &QPushButton::clicked, this, &DetailsWindow::runThisProgramsSettings);
    connect(copies_, &TabListBox::lineActivated, this, &DetailsWindow::openTrashBox);
    // A copy dragged to the File-Trash window is collected there; its row then goes.
    trash_->makeTrashDragSource(copies_, this, std::bind_front(&DetailsWindow::dragCopyFile, this),
                                std::bind_front(&DetailsWindow::removeDraggedCopy, this),
                                ownerWindow_.data());

    // The runner reports the walk through these signals: volume and directory fill the labels,
    // each copy found becomes a row, and finished adds the header and brings the window back to
    // rest, also after a stop.
    runner_ = new CopiesSearchRunner(this);
    connect(runner_, &CopiesSearchRunner::volumeChanged, this, &DetailsWindow::showVolume);
    connect(runner_, &CopiesSearchRunner::directoryEntered, this, &DetailsWindow::showDirectory);
    connect(runner_, &CopiesSearchRunner::copyFound, this, &DetailsWindow::addCopy);
    connect(runner_, &CopiesSearchRunner::finished, this, &DetailsWindow::searchFinished);

    if (owner()) {
        // Row and text are noted now, while the list still has the file selected. unloadThisModule
        // hands both back to the owner when the line is to go, which may be much later.
        mainRow_ = owner()->selectedRow();
        if (mainRow_ >= 0) mainLine_ = owner()->lineAt(mainRow_);
    }

    // Only the File-Trash window takes the rows dragged from the copies list.
    refuseDropsIn(this);
    applyDialogLook(this);
    prepareWindowFonts(this);
    trimSystemMenu(this, false);
    // The texts must be in place before layOut, which measures them. placed_ is still false here,
    // so applyCaptions does not lay out by itself.
    applyCaptions();
    // Read after the calls above, so that the icon box gets the background the dialog has by now
    // and not an earlier one.
    QPalette p = iconBox_->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Window));
    iconBox_->setPalette(p);
    layOut();
    // The width is the one layOut has just set. layOut fixes the size itself only once the window
    // has been placed, so the first time it is done here.
    setFixedSize(width(), collapsedHeight());
    // The search part's controls work only while it is open.
    for (QWidget* w : std::initializer_list<QWidget*>{driveChoice_, deleteCopy_, copyList_, copies_})
        w->setEnabled(false);
}

// The override cursor belongs to the whole application. A window destroyed while it still has one
// set must take it off, or the wait cursor would stay on the other windows.
DetailsWindow::~DetailsWindow() {
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

// Sets the wording in the current language. It can run again at any time: texts that depend on the
// state, such as those of the expand and start buttons, are chosen from that state and not reset.
void DetailsWindow::applyCaptions() {
    captionLabels_[0]->setText(pick("Modul:", "Module:"));
    captionLabels_[1]->setText(QStringLiteral("Version:"));
    captionLabels_[2]->setText(pick("Datum/Zeit:", "Date/Time:"));
    captionLabels_[3]->setText(pick("Größe:", "Size:"));
    captionLabels_[4]->setText(pick("Beschreibung:", "Description:"));
    // Where the file comes from and, for a library, its DLL override in the prefix.
    values_[2]->setToolTip(originToolTip(request_.origin.origin, request_.dllOverride, germanLanguage()));
    unload_->setText(pick("&Entladen", "&Unload"));
    version_->setText(QStringLiteral("&VersionInfo"));
    iconCaption_->setText(QStringLiteral("Icon:"));
    expand_->setText(expanded_ ? QStringLiteral("&<<<") : QStringLiteral("&>>>"));
    html_->setText(pick("HTML &anzeigen...", "&View HTML..."));
    fontCheck_->setText(pick("Font-Gültigkeit &prüfen", "&Check Font Validity"));
    trueType_->setText(pick("TrueType &anzeigen...", "&View TrueType"));
    metafile_->setText(pick("Metafile &anzeigen...", "&View Metafile..."));
    bitmap_->setText(pick("Bitmap &anzeigen...", "&View Bitmap..."));
    text_->setText(pick("Als Text &anzeigen...", "&View As Text..."));
    group_->setText(pick("&Gruppen-Daten anzeigen...", "Show &Group-Data..."));
    play_->setText(pick("&Abspielen", "&Play"));
    stop_->setText(pick("&Stoppen", "&Stop"));
    run_->setText(pick("St&arten", "&Run"));
    settings_->setText(pick("Ein&richten", "S&ettings"));
    deleteOk_->setText(userText(84));
    // In normal mode the close button carries the text that the delete button has in delete mode;
    // there it takes text 85 instead.
    close_->setText(request_.deleteMode ? userText(85) : userText(84));
    if (request_.deleteMode) notice_->setText(deleteModeNotice());
    searchHeading_->setText(pick("Dateisuche", "File Search"));
    if (headingLight_) headingLight_->setText(searchHeading_->text());
    if (headingShade_) headingShade_->setText(searchHeading_->text());
    // searchRunning compares this very text with the remembered one. Writing it during a search
    // would make the window believe that it is idle.
    if (!searchRunning()) start_->setText(QStringLiteral("&Start"));
    copiesHeading_->setText(copiesHeadingText(path()));
    currentCaption_->setText(pick("Aktuelles Verzeichnis:", "Current Directory:"));
    searchedCaption_->setText(pick("Durchsucht:", "Searched:"));
    deleteCopy_->setText(pick("&Löschen", "&Delete"));
    copyList_->setText(pick("Liste &kopieren", "&Copy List"));
    setWindowTitle(path());
    // New words have new widths. Before the first show the constructor does the layout after this
    // call.
    if (placed_) layOut();
}

// A control at its classic place; it grows where today's fonts need more room than
// the classic small font did, never shrinks below the classic size.
void DetailsWindow::place(QWidget* w, int left, int top, int width, int height) {
    const QSize hint = w->sizeHint();
    // A width or height of 0 means that there is no classic measure, and the size hint or the font
    // decides alone.
    int wPx = width > 0 ? twipsToPixelsX(width) : 0;
    int hPx = height > 0 ? twipsToPixelsY(height) : 0;
    if (qobject_cast<QPushButton*>(w)) {
        // A button grows in both directions, so its text is not cut off; the other kinds keep a
        // given width and grow only in height.
        wPx = std::max(wPx, hint.width());
        hPx = std::max(hPx, hint.height());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (wPx == 0) wPx = hint.width();
        const int lines = label->wordWrap() ? 2 : 1;
        hPx = std::max(hPx, label->fontMetrics().height() * lines + 2);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        // A list keeps its classic height, as long as a few rows and its scroll bar fit.
        if (wPx == 0) wPx = hint.width();
        // Four rows, the horizontal scroll bar and both frame edges: with a 16 pixel font, a 16
        // pixel bar and a 1 pixel frame that makes 64 + 16 + 2 = 82 pixels.
        hPx = std::max(hPx, view->fontMetrics().height() * 4 +
                                view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                2 * view->frameWidth());
    } else {
        if (wPx == 0) wPx = hint.width();
        hPx = std::max(hPx, hint.height());
    }
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), wPx, hPx);
}

// Puts each control at its classic place first and then pushes things apart from top to bottom:
// captions, fields, buttons, line, lower half and window size. Each step reads the geometry left
// by the one before, so their order matters. As every run starts again from the classic places,
// repeated calls do not add up.
void DetailsWindow::layOut() {
    place(captionLabels_[0], 180, 180, 1320);
    place(captionLabels_[1], 180, 420, 1320);
    place(captionLabels_[2], 180, 720, 1320);
    place(captionLabels_[3], 180, 960, 1320);
    place(captionLabels_[4], 180, 1260, 1320);
    // The module and version fields end before the unload button when that shows, and
    // the fields beside the icon end before it, so that no text runs under another control.
    const bool unloadShown = unload_->isVisibleTo(this);
    // With the unload button the module field is 3780 - 60 - 1560 = 2160 twips wide, without it
    // 3420. Visibility is asked relative to the dialog, because plain isVisible would be false for
    // as long as the dialog itself is hidden.
    place(values_[0], 1560, 180, (unloadShown ? 3780 : 5040) - 60 - 1560, 195);
    place(values_[1], 1560, 420, unloadShown ? 3780 - 60 - 1560 : 2805, 195);
    place(values_[3], 1560, 720, 4320 - 60 - 1560, 195);
    place(values_[4], 1560, 960, 4320 - 60 - 1560, 195);
    place(values_[2], 1560, 1260, 4635, 435);
    // A caption wider in today's font than the classic one moves the fields to the right,
    // all of them alike, each keeping its right end.
    int captionsRight = 0;
    // place keeps a given width even when the text needs more, so the captions are widened here
    // and the furthest right end among them is found.
    for (QLabel* caption : captionLabels_) {
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
        captionsRight = std::max(captionsRight, caption->geometry().right());
    }
    // The fields share one left edge, so testing the first is enough. right() is the last pixel
    // inside, hence the + 1: a field from 104 to 247 moved to 114 becomes 247 - 114 + 1 = 134
    // pixels wide. Should the caption pass the right end, the width stops at 0.
    if (const int left = captionsRight + twipsToPixelsX(60); left > values_[0]->x())
        for (QLabel* value : values_)
            value->setGeometry(left, value->y(), std::max(value->geometry().right() - left + 1, 0),
                               value->height());
    // In a font taller than the classic one the fields stack, each under the one above:
    // their white boxes would otherwise cover the lower edge of the text above them.
    int rowBottom = -1;
    // The fields in their order on the screen: module, version, date, size, description. At 15
    // twips to the pixel the module field starts at 12 and the version field at 28. If the font
    // makes the first 18 pixels high it ends at 29, so the second moves down by 2 to 30, and the
    // later ones are measured against that.
    for (const int row : {0, 1, 3, 4, 2}) {
        const int down = std::max(0, rowBottom + 1 - values_[row]->y());
        // Finds the caption that belongs to the field: description 2 has caption 4, date 3 has 2,
        // size 4 has 3, while module and version agree. The caption then moves down by the same
        // amount as its field.
        QLabel* caption = captionLabels_[row == 2 ? 4 : row == 3 ? 2 : row == 4 ? 3 : row];
        for (QWidget* w : std::initializer_list<QWidget*>{values_[row], caption})
            w->move(w->x(), w->y() + down);
        rowBottom = values_[row]->geometry().bottom();
    }
    place(unload_, 3780, 180, 1155, 375);
    place(version_, 5040, 180, 1155, 375);
    place(iconCaption_, 4320, 660);
    place(iconScroller_, 5130, 645, 990, 510);
    place(iconBox_, 5370, 645, 510, 510);
    place(iconCounter_, 4320, 900, 780);
    // The box lies on the middle of the scroll bar and leaves 240 twips free at either end for the
    // arrows (5370 - 5130 and 6120 - 5880). It has to be in front, or the bar would cover the
    // icon.
    iconBox_->raise();

    place(expand_, 180, 1860, 1155, 375);
    place(notice_, 420, 1860, 3105, 375);
    // These six share one spot, so two of them shown together would cover each other.
    for (QPushButton* b : {html_, fontCheck_, trueType_, metafile_, bitmap_, text_})
        place(b, 1500, 1860, 0, 375);
    place(group_, 1560, 1860, 0, 375);
    place(play_, 1560, 1860, 1155, 375);
    place(stop_, 2820, 1860, 1155, 375);
    place(run_, 1500, 1860, 1155, 375);
    place(settings_, 2700, 1860, 1155, 375);
    place(deleteOk_, 3720, 1860, 1155, 375);
    place(close_, 5040, 1860, 1155, 375);
    // The buttons stay under the description field when the fields above grew.
    if (const int down = values_[2]->geometry().bottom() + 2 - close_->y(); down > 0)
        for (QWidget* w : std::initializer_list<QWidget*>{expand_, notice_, html_, fontCheck_, trueType_,
                                                          metafile_, bitmap_, text_, group_, play_, stop_,
                                                          run_, settings_, deleteOk_, close_})
            w->move(w->x(), w->y() + down);

    // The classic width is 6375 - 120 = 6255 twips, 417 pixels at 15 twips to the pixel. Buttons
    // that grew to the right widen the window and keep a margin of 180 twips.
    const int clientWidth =
        std::max(twipsToPixelsX(windowTwipsWidth - frameTwipsX),
                 std::max(close_->geometry().right(), version_->geometry().right()) + twipsToPixelsX(180));
    // The line stays at its classic height until the close button comes nearer than 120 twips to
    // it; from then on it moves down with the button.
    const int lineTop = std::max(twipsToPixelsY(2460), close_->geometry().bottom() + twipsToPixelsY(120));
    separator_->setGeometry(twipsToPixelsX(180), lineTop, clientWidth - twipsToPixelsX(180 + 210), 2);
    if (separatorLight_)
        separatorLight_->setGeometry(separator_->x(), separator_->y() + 1, separator_->width(), 1);

    // The lower half, moved down by as much as the upper one grew.
    const int shift = lineTop - twipsToPixelsY(2460);
    // Places a control of the lower half by its classic coordinates and adds the shift. The
    // coordinates below can therefore stay the classic ones however far the upper half has grown.
    auto below = [this, shift](QWidget* w, int left, int top, int width = 0, int height = 0) {
        place(w, left, top, width, height);
        w->move(w->x(), w->y() + shift);
    };
    below(searchHeading_, 180, 2685);
    // Both copies are made together in the constructor, so testing one covers the other. They
    // follow the heading's final place by one pixel each way and go behind it, so that the heading
    // stays readable on top.
    if (headingLight_) {
        headingLight_->setGeometry(searchHeading_->geometry().translated(1, 1));
        headingShade_->setGeometry(searchHeading_->geometry().translated(-1, -1));
        headingLight_->lower();
        headingShade_->lower();
    }
    below(driveChoice_, 2160, 2685, 2655, 300);
    below(start_, 5040, 2640, 1155, 375);
    below(copiesHeading_, 180, 3180, 5580 - 60 - 180);
    below(hitCounter_, 5580, 3180, 615);
    below(copies_, 180, 3420, 6015, 1005);
    // A font taller than the classic one: the list starts under its heading, a little lower.
    if (const int underHeading = copiesHeading_->geometry().bottom() + 1; copies_->y() < underHeading)
        copies_->setGeometry(copies_->x(), underHeading, copies_->width(),
                             copies_->height() - (underHeading - copies_->y()));
    below(currentCaption_, 180, 4500, 1920);
    below(currentValue_, 2160, 4500, 6195 - 2160);
    below(searchedCaption_, 180, 4740, 1920);
    below(searchedValue_, 2160, 4740, 3000 - 60 - 2160);
    below(volume_, 4170, 4740, 6195 - 4170);
    // This button and the next lie over the current directory field, which spans 2160 to 6195.
    // That works because returnToIdle empties the field when it shows them, and startOrStopSearch
    // hides them before directories are reported.
    below(deleteCopy_, 3000, 4560, 1155, 375);
    below(copyList_, 4320, 4560, 0, 375);
    // The copies list takes the room the window gives it; the labels under it follow.
    const int listBottom = copies_->geometry().bottom();
    // Only a control that the list now reaches is moved, and each goes to the same line, 75 twips
    // below the list.
    for (QWidget* w : std::initializer_list<QWidget*>{currentCaption_, currentValue_, deleteCopy_, copyList_})
        if (w->y() <= listBottom) w->move(w->x(), listBottom + twipsToPixelsY(75));
    // The count line must clear the directory caption above it, and it sits no higher than where
    // its lower edge meets that of the delete button.
    const int countTop = std::max(currentCaption_->geometry().bottom() + 2,
                                  deleteCopy_->geometry().bottom() - searchedCaption_->height());
    for (QWidget* w : std::initializer_list<QWidget*>{searchedCaption_, searchedValue_, volume_})
        if (w->y() < countTop) w->move(w->x(), countTop);
    // A caption longer in today's font than the classic one pushes its value to the right.
    for (auto [caption, value] :
         {std::pair{currentCaption_, currentValue_}, std::pair{searchedCaption_, searchedValue_}}) {
        // The caption gets its full width first, since its right end decides where the value may
        // begin.
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
        const int left = std::max(value->x(), caption->geometry().right() + twipsToPixelsX(60));
        // The value keeps its right end unless that would leave too little room for seven digits,
        // so that a large count still fits after a long caption.
        const int right =
            std::max(value->geometry().right(), left + value->fontMetrics().horizontalAdvance("0000000"));
        value->setGeometry(left, value->y(), right - left + 1, value->height());
    }

    resize(clientWidth, height());
    // With a fixed size a plain resize is held to the old limits, so the fixed size itself has to
    // be renewed when the fonts or texts have changed the layout.
    if (placed_) setFixedSize(clientWidth, expanded_ ? expandedHeight() : collapsedHeight());
}

// Height of the closed window: 2430 twips, or 180 twips below the close button where that is more.
// It reads the button's geometry, so layOut must have placed it first.
int DetailsWindow::collapsedHeight() const {
    return std::max(twipsToPixelsY(collapsedTwips - frameTwipsY),
                    close_->geometry().bottom() + twipsToPixelsY(180));
}

// Height of the open window: 5130 twips, or 150 twips below the lowest control. Hidden buttons are
// counted too, so the height does not jump when they appear after a search.
int DetailsWindow::expandedHeight() const {
    int bottom = 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{copies_, searchedCaption_, volume_, deleteCopy_, copyList_})
        bottom = std::max(bottom, w->geometry().bottom());
    return std::max(twipsToPixelsY(expandedTwips - frameTwipsY), bottom + twipsToPixelsY(150));
}

// There is no separate flag: a search runs while the start button shows the text remembered at its
// start. startOrStopSearch sets up that match, and returnToIdle ends it by changing the button and
// clearing the memory. It speaks for the window only; after a stop the runner may still be busy.
bool DetailsWindow::searchRunning() const {
    return !startRemembered_.isEmpty() && startRemembered_ == start_->text();
}

// Brings what is shown into line with the file's state. It runs at the first show and each time
// the window becomes active again, so its steps must bear repeating; the icons, for one, start
// again at the first.
void DetailsWindow::activate() {
    // closeEvent takes this back once the close is accepted.
    if (owner()) owner()->setListBusy(true);
    copiesHeading_->setText(copiesHeadingText(path()));
    // unloaded_ remembers a finished unload. The request still holds the facts from the opening
    // and would bring the button back at the next activation.
    unload_->setVisible(unloadButtonShown(request_.fields, request_.loadedByProcess) && !unloaded_);
    if (request_.deleteMode) {
        close_->setText(userText(85));
        deleteOk_->setText(userText(84));
        deleteOk_->show();
        expand_->hide();
        // The notice keeps its words; where the file goes is said beside them.
        const QString where = deleteModeToolTip(deleteToSetting());
        deleteOk_->setToolTip(where);
        notice_->setToolTip(where);
    } else {
        close_->setText(userText(84));
        deleteOk_->hide();
        expand_->show();
        applyKindRules();
        loadIcons();
    }
    // The button texts and the unload button may just have changed, and the widths of the module
    // and version fields depend on the latter.
    layOut();
}

// detailsButtons decides and this only carries out the answer. As it runs on activation and after
// a search, the number of sound devices is asked for anew each time.
void DetailsWindow::applyKindRules() {
    const DetailsButtons b =
        detailsButtons(path(), request_.fields, waveOutGetNumDevs(), request_.loadedByProcess);
    version_->setVisible(b.version);
    group_->setVisible(b.group);
    play_->setVisible(b.play);
    stop_->setVisible(b.stop);
    bitmap_->setVisible(b.bitmap);
    metafile_->setVisible(b.metafile);
    trueType_->setVisible(b.trueType);
    fontCheck_->setVisible(b.fontCheck);
    html_->setVisible(b.html);
    text_->setVisible(b.text);
    run_->setVisible(b.run);
    settings_->setVisible(b.settings);
}

// No icon hides the whole group, one shows the caption and the picture, two or more add the
// counter and the scroll bar. A missing count function or a negative count is taken as none.
void DetailsWindow::loadIcons() {
    iconBox_->clear();
    const IconSource& source = iconSource();
    iconCount_ = source.count ? std::max(0, source.count(path())) : 0;
    iconCaption_->setVisible(iconCount_ > 0);
    iconBox_->setVisible(iconCount_ > 0);
    iconCounter_->setVisible(iconCount_ > 1);
    iconScroller_->setVisible(iconCount_ > 1);
    iconScroller_->setEnabled(true);
    if (iconCount_ <= 0) return;
    // Setting range and value could call showIcon in between, or not at all when the value is 1
    // already. The signals are held back and the first icon is drawn by one direct call.
    const QSignalBlocker quiet(iconScroller_);
    iconScroller_->setRange(1, iconCount_);
    iconScroller_->setValue(1);
    showIcon(1);
}

// number counts from 1, the icon source from 0: with four icons, number 3 shows "3 / 4" and
// fetches index 2. When there is no picture the box stays empty, since the previous one is cleared
// first.
void DetailsWindow::showIcon(int number) {
    iconCounter_->setText(QString::number(number) + QStringLiteral(" / ") + QString::number(iconCount_));
    iconBox_->clear();
    const IconSource& source = iconSource();
    const QImage image = source.image ? source.image(path(), number - 1) : QImage();
    if (!image.isNull()) iconBox_->setPixmap(QPixmap::fromImage(image));
}

// Opens or closes the search part by changing the fixed height. Opening reads the drives anew,
// closing also shuts the File-Trash window. Enter goes to Start while the part is open and to the
// expand button while it is closed.
void DetailsWindow::toggleExpanded() {
    if (!expanded_) {
        fillDriveChoice();
        expanded_ = true;
        setFixedSize(width(), expandedHeight());
        expand_->setText(QStringLiteral("&<<<"));
        start_->setDefault(true);
    } else {
        trash_->closeFileTrashWindow();
        expanded_ = false;
        setFixedSize(width(), collapsedHeight());
        expand_->setText(QStringLiteral("&>>>"));
        expand_->setDefault(true);
    }
    // In the closed window these controls lie below the visible edge but are not hidden, so the
    // keyboard could still reach them if they were enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{driveChoice_, deleteCopy_, copyList_, copies_})
        w->setEnabled(expanded_);
}

void DetailsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        // Set before layOut, which renews the fixed size only when this is true.
        placed_ = true;
        // The native window handles may not exist before the show, so the constructor could not
        // set this relation.
        if (owner() && windowHandle() && ownerWindow_->windowHandle())
            windowHandle()->setTransientParent(ownerWindow_->windowHandle());
        layOut();
        placeOnScreen(this, 2.5);
    }
    activate();
}

void DetailsWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event also comes when the window loses the activation, hence the test for being active.
    // Before the first placement showEvent makes the call itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && placed_) activate();
}

void DetailsWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

void DetailsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // A sound that plays is stopped with its own button, not by Escape.
        if (!stop_->isVisible()) close();
        // Accepted whether the window closes or not, so that QDialog does not handle Escape as
        // well.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DetailsWindow::reject() {
    // QDialog hides on reject without a close event; every way out goes through the
    // close rules instead.
    if (!stop_->isVisible()) close();
}

// May refuse: while a search runs it only beeps, and closed_ stays false, which is how
// showDetailsWindow learns of the refusal. Once past that check it undoes what the opening did to
// the owner's list and the search dialog, then brings back a started program.
void DetailsWindow::closeEvent(QCloseEvent* event) {
    // Comes before the search check, so a refused close silences the sound too.
    playSound(path(), 1);
    if (searchRunning()) {
        alertBeep(0);
        event->ignore();
        return;
    }
    trash_->closeFileTrashWindow();
    if (owner()) owner()->setListBusy(false);
    setSearchDialogHidden(false);
    bringBackStartedProgram(startedWindow_);
    // Closed is gone for everyone else, even before the deferred delete.
    closed_ = true;
    event->accept();
}

void DetailsWindow::fillDriveChoice() {
    // Kept in the same order as the items of the box, because startOrStopSearch uses the chosen
    // index for both.
    driveEntries_ = driveChoiceEntries(germanLanguage());
    driveChoice_->clear();
    for (const DriveChoiceEntry& e : driveEntries_)
        driveChoice_->addItem(e.text, e.code);
    // The last entry is preselected. With no entries this gives -1, which startOrStopSearch turns
    // away.
    driveChoice_->setCurrentIndex(driveChoice_->count() - 1);
}

// Locks what must not be used during a search. The start button is left out on purpose, since it
// serves as Stop then.
void DetailsWindow::setSearchControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{unload_, version_, close_, expand_, driveChoice_})
        w->setEnabled(on);
}

// One button for both directions, told apart by searchRunning. A start empties the list and its
// rows, locks the other controls, marks the window as searching and only then sets the runner
// going.
void DetailsWindow::startOrStopSearch() {
    if (searchRunning()) {
        // The walk ends on its own thread; the rows found so far and the header row come
        // with its last report.
        returnToIdle();
        // The window is idle from here on although the walk may not have ended; searchFinished
        // still comes and completes the list.
        runner_->requestStop();
        return;
    }
    const int chosen = driveChoice_->currentIndex();
    // After a stop the window looks idle while the old walk may still be running. A second start
    // is ignored until it has ended, so that its late rows do not land in a new list.
    if (chosen < 0 || size_t(chosen) >= driveEntries_.size() || runner_->isRunning()) return;
    // The flag keeps setting and restoring the cursor in pairs; a second override would outlast
    // the single restore.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    copies_->clear();
    copies_->setHorizontalExtent(copiesMinimumExtent);
    // A search without hits leaves the list disabled.
    copies_->setEnabled(true);
    // Rows, list lines and the header flag are reset together, because copyFile works out a row's
    // file from the three of them.
    rows_.clear();
    headerInserted_ = false;
    setSearchControlsEnabled(false);
    copyList_->hide();
    deleteCopy_->hide();
    searchedValue_->clear();
    start_->setText(QStringLiteral("&Stop"));
    // From this line on searchRunning is true. It has to come before the runner starts, since
    // showDirectory drops what arrives while the window is idle.
    startRemembered_ = start_->text();
    runner_->start(fileNamePart(path()), driveEntries_[size_t(chosen)], germanLanguage());
}

void DetailsWindow::showVolume(const QString& text) {
    volume_->setText(text);
}

void DetailsWindow::showDirectory(const QString& directory, quint64 searched) {
    // After a stop the walk may still report a directory or two: the idle window keeps
    // its fields cleared.
    if (!searchRunning()) return;
    currentValue_->setText(directory);
    searchedValue_->setText(QString::number(searched));
}

void DetailsWindow::addCopy(const CopyRow& row) {
    rows_.push_back(row);
    copies_->addLine(row.text());
    widenCopiesFor(copies_->lines().back());
    copies_->setSelectedIndex(copies_->count() - 1);
    hitCounter_->setText(QStringLiteral("[") + QString::number(rows_.size()) + QStringLiteral("]"));
}

void DetailsWindow::widenCopiesFor(const QString& line) {
    // In a wide font the version column starts beyond the list's usual extent: the list
    // scrolls as far as its widest row reaches.
    copies_->setHorizontalExtent(std::max(copies_->horizontalExtent(), copies_->lineWidth(line)));
}

// Last report of a walk, whether it ran to its end or was stopped. Without hits the list gets one
// line saying so and stays disabled; with hits the column header goes on top.
void DetailsWindow::searchFinished(const CopiesOutcome& outcome) {
    searchedValue_->setText(QString::number(outcome.searched));
    hitCounter_->setText(QStringLiteral("[") + QString::number(rows_.size()) + QStringLiteral("]"));
    copies_->setEnabled(copies_->count() > 0);
    if (copies_->count() == 0) {
        copies_->addLine(noFileFoundRow(germanLanguage()));
    } else if (!headerInserted_) {
        QStringList lines = copies_->lines();
        lines.prepend(copiesHeaderRow(germanLanguage()));
        widenCopiesFor(lines.front());
        copies_->setLines(lines);
        copies_->setSelectedIndex(copies_->count() - 1);
        headerInserted_ = true;
    }
    // After a stop this is the second call. It is needed because the header has changed the number
    // of lines that decides on the list's buttons.
    returnToIdle();
}

// Ends the searching state of the window. It may run twice for one search, once on Stop and once
// on the last report, so each step must do no harm the second time.
void DetailsWindow::returnToIdle() {
    start_->setText(QStringLiteral("&Start"));
    setSearchControlsEnabled(true);
    // More than one line means the header and at least one copy. A stop after a single copy finds
    // just 1 line and hides the buttons; when searchFinished has added the header there are 2, and
    // they appear.
    const bool listed = copies_->count() > 1;
    copyList_->setVisible(listed);
    deleteCopy_->setVisible(listed);
    copyList_->setEnabled(true);
    deleteCopy_->setEnabled(true);
    applyKindRules();
    startRemembered_.clear();
    currentValue_->clear();
    volume_->clear();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

CollectedFile DetailsWindow::copyFile(int listRow) const {
    if (!headerInserted_ || listRow <= 0 || size_t(listRow) > rows_.size()) return {};
    // Each row is its own file: its directory and its own name, not the caption's, so that
    // of USER.EXE and user.exe in one folder each row collects its own.
    const CopyRow& row = rows_[size_t(listRow) - 1];
    // No separator is put between the two parts, so the row's directory has to end with one.
    return {row.directory + decodeHostName(hostNameOf(row.hostBytes)), row.hostBytes, row.identity};
}

void DetailsWindow::removeCopyRow(int listRow, const QString& line) {
    // A new search may have filled the list in the meantime: only the row collected goes.
    if (searchRunning() || listRow <= 0 || listRow >= copies_->count() || copies_->line(listRow) != line)
        return;
    copies_->removeLine(listRow);
    rows_.erase(rows_.begin() + (listRow - 1));
    // Selects the last line that is left, which is the header when the last copy has gone.
    copies_->setSelectedIndex(copies_->count() - 1);
}

// Notes the line's text when the drag asks for the file, because removeDraggedCopy gets only the
// row number and has to recognise the line again.
CollectedFile DetailsWindow::dragCopyFile(int listRow) {
    dragLine_ = copies_->line(listRow);
    return copyFile(listRow);
}

void DetailsWindow::removeDraggedCopy(int listRow) {
    removeCopyRow(listRow, dragLine_);
}

void DetailsWindow::openTrashBox() {
    trash_->showTrashBox(this);
}

// Collects the selected copy and removes its line if that succeeded. When the selection stands for
// no file, such as the header, the trash box opens instead.
void DetailsWindow::deleteSelectedCopy() {
    const int row = copies_->selectedIndex();
    const CollectedFile copy = copyFile(row);
    if (copy.path.isEmpty()) {
        trash_->showTrashBox(this);
        return;
    }
    // Read before the collecting, so that removeCopyRow can tell afterwards whether the row still
    // holds the same line.
    const QString line = copies_->line(row);
    if (trash_->collectForDeletion(copy, this)) removeCopyRow(row, line);
}

void DetailsWindow::copyListToClipboard() {
    // Takes the lines as the list shows them, so the header and earlier removals are reflected in
    // the report.
    QApplication::clipboard()->setText(
        copyListReport(fileNamePart(path()), copies_->lines(), germanLanguage()));
}

void DetailsWindow::unloadThisModule() {
    const UnloadOutcome outcome = unloadModule(this, values_[0]->text(), path());
    // Uses the row and text noted when the window opened, not the list's present selection.
    if (outcome.removeRow && owner()) owner()->removeCollectedLine(mainRow_, mainLine_);
    if (outcome.hideUnloadButton) {
        unloaded_ = true;
        unload_->hide();
    }
}

void DetailsWindow::showThisVersionInfo() {
    showVersionInfo(this, path(), owner() ? owner()->listTitle() : applicationTitle());
}

void DetailsWindow::showThisTrueType() {
    // The button goes along because showTrueType disables it when the font cannot be used.
    showTrueType(this, trueType_);
}

void DetailsWindow::checkThisFont() {
    checkFontValidity(this);
}

void DetailsWindow::playThisSound() {
    playSound(path(), 0);
}

void DetailsWindow::stopThisSound() {
    playSound(path(), 1);
}

void DetailsWindow::showThisBitmap() {
    showBitmap(this, path());
}

void DetailsWindow::showThisMetafile() {
    showMetafile(this, path());
}

void DetailsWindow::showThisAsText() {
    showAsText(this, path(), lastTextSearch());
}

void DetailsWindow::showThisHtml() {
    showHtml(this, path(), lastTextSearch());
}

// Returned by reference, so a viewer that is handed it can change the stored text. With an owner
// it is the owner's and outlives this window, without one it lasts as long as the window;
// trueTypeSamples follows the same rule.
QString& DetailsWindow::lastTextSearch() {
    return owner() ? owner()->lastTextSearch() : ownLastSearch_;
}

TrueTypeSamples& DetailsWindow::trueTypeSamples() {
    return owner() ? owner()->trueTypeSamples() : ownSamples_;
}

void DetailsWindow::runThisProgramItself() {
    runThisProgram(0);
}

void DetailsWindow::runThisProgramsSettings() {
    runThisProgram(1);
}

void DetailsWindow::deleteThisFile() {
    // The file as the list showed it; a request without the listing's facts names the
    // file as it is now.
    const CollectedFile shown = request_.hostBytes.isEmpty()
                                    ? collectedFileOf(path())
                                    : CollectedFile{path(), request_.hostBytes, request_.identity};
    // The window closes only when the deletion reports success; otherwise it stays open on the
    // same file.
    if (trash_->deleteShownFile(shown, unload_->isVisible(), this)) close();
}

// Keeps to one details window at a time. An open one is closed first; if it refuses, as during a
// search, it is returned and the new request is dropped. closed() is asked instead of relying on
// the pointer, because a closed window exists until its deferred deletion.
DetailsWindow* showDetailsWindow(ListOwner* owner, const DetailsRequest& request, DetailsWindow* open) {
    if (open && !open->closed()) {
        open->close();
        if (!open->closed()) return open;
    }
    // Must follow the closing of the old window, whose closeEvent shows the search dialog again.
    setSearchDialogHidden(true);
    auto* window = new DetailsWindow(owner, request);
    window->show();
    return window;
}
