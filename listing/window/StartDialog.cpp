// The start dialog: the user picks a search pattern and a directory for the main list, or
// asks for the loaded modules instead.
#include "listing/window/StartDialog.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "common/window/WindowServices.h"
#include "listing/window/MainWindow.h"
#include "platform/Drives.h"
#include "platform/Seam.h"
#include "viewers/window/DirectoryChooser.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Asks for a search pattern and a directory and passes them to the main window only once both have
// been checked. runStartDialog builds the dialog from the stored choices, runs it, saves the
// controls' state back and returns the answer. While it is open, the handlers keep track of
// whether the list or the free field supplies the pattern and which directory option is checked;
// view turns that state into a pattern and a path. Cancel, exit and the modules button bypass
// view, so they leave the main window's pattern and path alone.
const char* const readyPatterns[] = {"*.EXE", "*.DLL", "*.DRV", "*.386",   "*.OLB",
                                     "*.OCX", "*.OCA", "*.VBX", "VB*.DLL", "*.*"};

// The values index options_, are stored as StartChoices::directoryOption, and plus 1 give the item
// number for setDirectoryCheck, so their order must not change.
enum DirectoryOption { SystemOption = 0, WindowsOption = 1, OtherOption = 2 };

class StartDialog : public QDialog {
  public:
    StartDialog(MainWindow* main, StartChoices& choices);

    QString answer() const { return answer_; }
    bool exitRequested() const { return exitRequested_; }
    void keepChoices();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyCaptions();
    void restoreChoices();
    void choosePatternSource(bool free);

    // The handlers of the controls.
    void listPatternPressed();
    void listRowChanged(int row);
    void listPatternDoubleClicked();
    void freePatternChanged();
    void showFreePatternMenu(const QPoint& pos);
    void showDirectoryFieldMenu();
    void directoryTyped();
    void chooseDirectory();
    void view();
    void cancel();
    void exitProgram();
    void listModules();

    MainWindow* main_;
    // A reference to the caller's record, which must outlive the dialog: view and keepChoices
    // write into it.
    StartChoices& choices_;
    // Stays empty unless view sets "x" or listModules sets "m", so closing the dialog with Escape
    // counts as a cancel.
    QString answer_;
    // Tells exit from cancel, as both leave the answer empty.
    bool exitRequested_ = false;

    QGroupBox* patternGroup_;
    QListWidget* patternList_;
    QLineEdit* freeField_;
    // Needed as a flag of its own because the list keeps its current item even while the free
    // field supplies the pattern.
    bool freeSource_ = false;
    QGroupBox* directoryGroup_;
    // Indexed by DirectoryOption. The buttons share one parent, so checking one unchecks the
    // others.
    QRadioButton* options_[3];
    QLineEdit* directoryField_;
    QToolButton* browseButton_;
    QPushButton* viewButton_;
    QPushButton* cancelButton_;
    QPushButton* exitButton_;
    QPushButton* modulesButton_;
    QLabel* viewHint_;
    QLabel* menuHint_;
};

StartDialog::StartDialog(MainWindow* main, StartChoices& choices)
    : QDialog(main), main_(main), choices_(choices) {
    setObjectName(QStringLiteral("startDialog"));
    setModal(true);

    patternGroup_ = new QGroupBox(this);
    patternList_ = new QListWidget(patternGroup_);
    patternList_->setObjectName(QStringLiteral("patternList"));
    for (const char* p : readyPatterns)
        patternList_->addItem(QString::fromLatin1(p));
    patternList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // All ten patterns in view at once: they are the dialog's main choice.
    const int rowHeight = patternList_->sizeHintForRow(0);
    // Ten rows of 17 pixels with a frame width of 1 need 170 + 2 + 4 = 176 pixels.
    patternList_->setMinimumHeight(rowHeight * patternList_->count() + 2 * patternList_->frameWidth() + 4);
    patternList_->setMinimumWidth(patternList_->sizeHintForColumn(0) + 2 * patternList_->frameWidth() + 24);
    freeField_ = new QLineEdit(patternGroup_);
    freeField_->setObjectName(QStringLiteral("freePatternField"));
    freeField_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* patternLayout = new QVBoxLayout(patternGroup_);
    patternLayout->addWidget(patternList_, 1);
    patternLayout->addWidget(freeField_);

    directoryGroup_ = new QGroupBox(this);
    auto* directoryLayout = new QGridLayout(directoryGroup_);
    for (int i = 0; i < 3; ++i) {
        options_[i] = new QRadioButton(directoryGroup_);
        // QRadioButton has no double-click signal, so eventFilter watches for it.
        options_[i]->installEventFilter(this);
        directoryLayout->addWidget(options_[i], i, 0, 1, 2);
    }
    options_[SystemOption]->setObjectName(QStringLiteral("systemOption"));
    options_[WindowsOption]->setObjectName(QStringLiteral("windowsOption"));
    options_[OtherOption]->setObjectName(QStringLiteral("directoryOption"));
    directoryField_ = new QLineEdit(directoryGroup_);
    directoryField_->setObjectName(QStringLiteral("directoryField"));
    directoryField_->setContextMenuPolicy(Qt::CustomContextMenu);
    browseButton_ = new QToolButton(directoryGroup_);
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    browseButton_->setText(QStringLiteral("..."));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addSpacing(20);
    fieldRow->addWidget(directoryField_, 1);
    fieldRow->addWidget(browseButton_);
    directoryLayout->addLayout(fieldRow, 3, 0, 1, 2);

    viewButton_ = new QPushButton(this);
    viewButton_->setObjectName(QStringLiteral("viewButton"));
    // Enter in one of the text fields then works like a click on View.
    viewButton_->setDefault(true);
    cancelButton_ = new QPushButton(this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    exitButton_ = new QPushButton(this);
    exitButton_->setObjectName(QStringLiteral("exitButton"));
    modulesButton_ = new QPushButton(this);
    modulesButton_->setObjectName(QStringLiteral("modulesButton"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(viewButton_);
    buttonRow->addWidget(cancelButton_);
    buttonRow->addWidget(exitButton_);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(directoryGroup_);
    rightColumn->addStretch(1);
    rightColumn->addLayout(buttonRow);
    rightColumn->addWidget(modulesButton_);

    viewHint_ = new QLabel(this);
    menuHint_ = new QLabel(this);

    auto* top = new QHBoxLayout;
    top->addWidget(patternGroup_);
    top->addLayout(rightColumn, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addWidget(viewHint_);
    outer->addWidget(menuHint_);

    // Runs before the signals are connected: otherwise setting the free field's text would call
    // freePatternChanged and make that field the source, whatever the stored choice says.
    restoreChoices();

    connect(patternList_, &QListWidget::itemPressed, this, &StartDialog::listPatternPressed);
    connect(patternList_, &QListWidget::currentRowChanged, this, &StartDialog::listRowChanged);
    connect(patternList_, &QListWidget::itemDoubleClicked, this, &StartDialog::listPatternDoubleClicked);
    freeField_->installEventFilter(this);
    // textChanged also reports text set by the program, so a pattern from the pop-up menu counts
    // like a typed one.
    connect(freeField_, &QLineEdit::textChanged, this, &StartDialog::freePatternChanged);
    connect(freeField_, &QLineEdit::customContextMenuRequested, this, &StartDialog::showFreePatternMenu);
    connect(directoryField_, &QLineEdit::customContextMenuRequested, this,
            &StartDialog::showDirectoryFieldMenu);
    // textEdited reports only the user's edits, so the setText calls in restoreChoices and view do
    // not switch the directory option.
    connect(directoryField_, &QLineEdit::textEdited, this, &StartDialog::directoryTyped);
    connect(browseButton_, &QToolButton::clicked, this, &StartDialog::chooseDirectory);
    connect(viewButton_, &QPushButton::clicked, this, &StartDialog::view);
    connect(cancelButton_, &QPushButton::clicked, this, &StartDialog::cancel);
    connect(exitButton_, &QPushButton::clicked, this, &StartDialog::exitProgram);
    connect(modulesButton_, &QPushButton::clicked, this, &StartDialog::listModules);

    applyCaptions();
    prepareWindowFonts(this);
    trimSystemMenu(this, false);
    applyDialogLook(this);
    // Comes last because captions and fonts decide the size hint.
    setFixedSize(sizeHint());
}

void StartDialog::applyCaptions() {
    setWindowTitle(pick("Bitte wählen Sie:", "Please select:"));
    patternGroup_->setTitle(pick("Such&muster...", "Search-&Pattern..."));
    options_[SystemOption]->setText(pick("&SYSTEM-Verzeichnis", "&SYSTEM-Directory"));
    options_[WindowsOption]->setText(pick("&WINDOWS-Verzeichnis", "&WINDOWS-Directory"));
    options_[OtherOption]->setText(pick("&Verzeichnis...", "&Directory......"));
    viewButton_->setText(pick("An&zeigen...", "&View..."));
    cancelButton_->setText(pick("&Abbrechen", "&Cancel"));
    exitButton_->setText(pick("&Ende!", "&Exit!"));
    modulesButton_->setText(pick("Alle geladenen &Module auflisten", "List All Loaded &Modules"));
    viewHint_->setText(pick("'Anzeigen...' drücken oder Auswahl doppelklicken.",
                            "Press 'View...' or doubleclick a selection."));
    menuHint_->setText(pick("Benutzen Sie auch das Menü der rechten Maustaste!",
                            "Use the menu on the right mouse button as well!"));
}

// The last choices; on the first opening "*.DLL" in the system directory.
void StartDialog::restoreChoices() {
    const auto rows = patternList_->findItems(choices_.readyPattern, Qt::MatchExactly);
    // A stored pattern that the list does not hold falls back to the first row, so there is always
    // a current item for view and keepChoices to read.
    patternList_->setCurrentItem(rows.isEmpty() ? patternList_->item(0) : rows.first());
    freeField_->setText(choices_.freePattern);
    // Must follow setCurrentItem, which selects the row; with the free field as source the
    // selection is cleared again here.
    choosePatternSource(choices_.freeSource);
    // The stored option is used as an index unchecked and must be 0, 1 or 2.
    options_[choices_.directoryOption]->setChecked(true);
    directoryField_->setText(choices_.directoryText);
}

// Either the list or the free field supplies the pattern; the list shows no selection
// while the free field does.
void StartDialog::choosePatternSource(bool free) {
    freeSource_ = free;
    if (free) {
        // Removes only the highlight. The current item stays, so the same row can be selected
        // again when the list becomes the source.
        patternList_->clearSelection();
    } else if (patternList_->currentItem()) {
        patternList_->currentItem()->setSelected(true);
    }
}

// Pressing the row that is already current changes no row, so listRowChanged would miss it; this
// handler brings the list back as the source.
void StartDialog::listPatternPressed() {
    choosePatternSource(false);
}

// Moving through the list with the keys picks its pattern too.
void StartDialog::listRowChanged(int row) {
    // Row -1 means no current item. The focus test leaves out row changes that the user did not
    // make in the list.
    if (row >= 0 && patternList_->hasFocus()) choosePatternSource(false);
}

// The press that began the double-click has already made the row current, and view reads its
// pattern from there.
void StartDialog::listPatternDoubleClicked() {
    choosePatternSource(false);
    view();
}

// Emptying the field also leaves it as the source; view then does nothing until a pattern is
// entered or the list is used.
void StartDialog::freePatternChanged() {
    choosePatternSource(true);
}

void StartDialog::showFreePatternMenu(const QPoint& pos) {
    // The signal gives the position within the field, while the menu needs one on the screen.
    showFieldPatternMenu(freeField_, freeField_->mapToGlobal(pos));
}

void StartDialog::showDirectoryFieldMenu() {
    showEditContextMenu(directoryField_, 2);
}

// Typing a directory means the user wants that directory.
void StartDialog::directoryTyped() {
    options_[OtherOption]->setChecked(true);
}

void StartDialog::cancel() {
    answer_.clear();
    reject();
}

// Only notes the wish. runStartDialog closes the main window after this dialog has ended.
void StartDialog::exitProgram() {
    answer_.clear();
    exitRequested_ = true;
    reject();
}

void StartDialog::listModules() {
    answer_ = QStringLiteral("m");
    accept();
}

bool StartDialog::eventFilter(QObject* watched, QEvent* event) {
    // Entering the field is enough to make it the source, even before a character is typed. The
    // event is passed on, so the field still handles its focus as usual.
    if (watched == freeField_ && event->type() == QEvent::FocusIn) {
        choosePatternSource(true);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on a directory option chooses it and confirms the dialog in one go.
        // Double-clicks in the free field match no option and go on to the base class.
        for (QRadioButton* option : options_) {
            if (watched == option) {
                option->setChecked(true);
                view();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void StartDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

// Both inputs are checked before the main window is touched, so that a rejected input
// leaves the main window's pattern, path and check marks as they were.
void StartDialog::view() {
    QString newPattern;
    if (freeSource_) {
        const QString typed = freeField_->text().trimmed();
        // An empty free field is no error: the dialog stays open without a message.
        if (typed.isEmpty()) return;
        // One asterisk or one dot is enough: "K*" and "SETUP.EXE" pass, while "EXE" brings the
        // message.
        if (!typed.contains(QLatin1Char('*')) && !typed.contains(QLatin1Char('.'))) {
            alertBeep(MB_ICONINFORMATION);
            MessageBox(this,
                       pick("Bitte geben Sie das Suchmuster in der üblichen Form an:\n"
                            "'*.EXE', '*.EXE; *.DLL', 'K*.*' oder ähnlich.",
                            "Please enter the search pattern in the usual form:\n"
                            "'*.EXE', '*.EXE; *.DLL', 'K*.*' or alike."),
                       MB_OK | MB_ICONINFORMATION,
                       pick("Dateisuchmustereingabe", "File Search Pattern Input"));
            freeField_->setFocus();
            return;
        }
        newPattern = typed;
    } else {
        // Reads the current item, not the selection, since clearing the selection leaves the
        // current item in place.
        QListWidgetItem* item = patternList_->currentItem();
        if (!item) return;
        newPattern = item->text();
    }

    int option = SystemOption;
    for (int i = 0; i < 3; ++i)
        if (options_[i]->isChecked()) option = i;
    QString path;
    if (option == SystemOption) {
        path = systemDirectory();
    } else if (option == WindowsOption) {
        path = windowsDirectory();
    } else {
        const QString typed = directoryField_->text().trimmed();
        // Only a typed directory is tested; the system and Windows directories are taken as they
        // come.
        if (!directoryExists(typed)) {
            alertBeep(MB_ICONEXCLAMATION);
            MessageBox(this,
                       germanLanguage()
                           ? QStringLiteral("Das Verzeichnis '") + typed +
                                 QString::fromUtf8("' existiert nicht.")
                           : QStringLiteral("The directory '") + typed + QStringLiteral("' does not exist."),
                       MB_OK | MB_ICONEXCLAMATION, pick("Bitte korrigieren", "Please Correct"));
            directoryField_->setFocus();
            directoryField_->selectAll();
            return;
        }
        path = typed;
        // A host path is kept as the DOS path of the drive that holds it most deeply, as
        // the location line, the export and every later listing name directories.
        if (typed.startsWith(u'/')) {
            path = dosPathOf(typed);
            // An empty result means that no drive holds the folder, so it has no DOS path to pass
            // on.
            if (path.isEmpty()) {
                alertBeep(MB_ICONEXCLAMATION);
                MessageBox(this,
                           pick("Das Verzeichnis '", "The directory '") + typed +
                               pick("' liegt auf keinem Laufwerk.", "' is not on any drive."),
                           MB_OK | MB_ICONEXCLAMATION, pick("Bitte korrigieren", "Please Correct"));
                directoryField_->setFocus();
                directoryField_->selectAll();
                return;
            }
            // Shows the DOS path in the field too, which is where keepChoices later takes the
            // directory from.
            directoryField_->setText(path);
        }
    }

    // The free pattern is stored only here, after all checks. Text typed before a cancel is
    // therefore gone at the next opening, unlike the directory text, which keepChoices saves in
    // any case.
    if (freeSource_) choices_.freePattern = newPattern;
    if (main_) {
        main_->setPattern(newPattern);
        main_->setDirectoryCheck(0);
        main_->setCurrentPath(path);
        // The third directory changes only when it was the one chosen, so picking the system or
        // Windows directory keeps the earlier one.
        if (option == OtherOption) main_->setThirdDirectory(path);
        // Options count from 0 and menu items from 1: OtherOption, 2, checks item 3.
        main_->setDirectoryCheck(option + 1);
    }
    answer_ = QStringLiteral("x");
    accept();
}

void StartDialog::chooseDirectory() {
    QString start = directoryField_->text().trimmed();
    // The chooser is started with a DOS path, so a typed host path is converted first; one that
    // lies on no drive gives an empty start.
    if (start.startsWith(u'/')) start = dosPathOf(start);
    const DirectoryHandOver choice = runDirectoryChooser(this, start);
    if (choice.confirmed()) {
        directoryField_->setText(choice.ChosenDirectory);
        // setText does not fire textEdited, so directoryTyped is not called and the option has to
        // be checked here.
        options_[OtherOption]->setChecked(true);
    }
}

// Saves the controls as they stand, however the dialog ended. The list's pattern is kept even
// while the free field is the source, so both are there next time.
void StartDialog::keepChoices() {
    if (QListWidgetItem* item = patternList_->currentItem()) choices_.readyPattern = item->text();
    choices_.freeSource = freeSource_;
    for (int i = 0; i < 3; ++i)
        if (options_[i]->isChecked()) choices_.directoryOption = i;
    choices_.directoryText = directoryField_->text();
}

} // namespace

QString runStartDialog(MainWindow* main, StartChoices& choices) {
    QString answer;
    bool exitRequested = false;
    {
        // The inner block destroys the dialog, a child of the main window, before that window may
        // be closed below. Everything needed afterwards is copied out first.
        StartDialog dialog(main, choices);
        dialog.exec();
        // Runs after a cancel too, so the next opening shows the options the user left.
        dialog.keepChoices();
        answer = dialog.answer();
        exitRequested = dialog.exitRequested();
    }
    if (exitRequested) {
        if (main) main->close();
        return QString();
    }
    return answer;
}
