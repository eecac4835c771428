// The trash box window and the flows around it: collecting, the options, the direct
// deletion of the delete mode, the question at the end of the program, and the drags
// that bring rows to the File-Trash window.
#include "details/window/TrashBox.h"

#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "details/Deletion.h"
#include "details/window/FileTrash.h"
#include "platform/Seam.h"
#include "platform/window/WidgetSeam.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Asked for each file that changed since it was collected or shown, over the window that
// deletes it.
std::function<bool(const QString&)> changedFileQuestion(QWidget* owner) {
    return [owner](const QString& path) {
        alertBeep(MB_ICONEXCLAMATION);
        const BoxText box = changedQuestion(path);
        return MessageBox(owner, box.text, box.type, box.title) == IDYES;
    };
}

void reportFailures(const std::vector<DeletionFailure>& failures, bool keptInTrash, DeleteTo to,
                    QWidget* owner) {
    if (failures.empty()) return;
    alertBeep(MB_ICONEXCLAMATION);
    const BoxText box = failureReport(failures, keptInTrash, to);
    MessageBox(owner, box.text, box.type, box.title);
}

class TrashBoxDialog : public QDialog {
  public:
    explicit TrashBoxDialog(QWidget* parent);

    void applyLanguage();
    // The list widget shows the trash list of the moment.
    void showEntries();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layOut();
    void becomeActive();
    void performSelectedOption();
    // The entry chosen in the list is the trash list's selected one.
    void selectEntry(int row);

    QListWidget* list_;
    QLabel* count_;
    QFrame* frame_;
    std::array<QRadioButton*, 4> options_{};
    QPushButton* ok_;
    QPushButton* cancel_;
};

TrashBoxDialog::TrashBoxDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("trashBox"));
    setModal(true);
    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Sunken);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("trashList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("trashCount"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const char* names[] = {"removeSelected", "removeAll", "deleteSelected", "deleteAll"};
    for (size_t i = 0; i < options_.size(); ++i) {
        options_[i] = new QRadioButton(this);
        options_[i]->setObjectName(QString::fromLatin1(names[i]));
        options_[i]->installEventFilter(this);
        // Options take the window's colour, also where the 3-D look fills the frame.
        options_[i]->setAutoFillBackground(false);
    }
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    ok_->setEnabled(false);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(ok_, &QPushButton::clicked, this, &TrashBoxDialog::performSelectedOption);
    connect(cancel_, &QPushButton::clicked, this, &TrashBoxDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, &TrashBoxDialog::selectEntry);

    prepareWindowFonts(this);
    applyDialogLook(this);
    trimSystemMenu(this, false);
    applyLanguage();
}

void TrashBoxDialog::applyLanguage() {
    setWindowTitle(pick("Abfalleimer --> zum Löschen gesammelte Dateien", "TrashBox --> Collected Files to be Deleted"));
    options_[0]->setText(pick("Ausgewählte Datei aus der Liste &entfernen", "&Remove Selected File From List"));
    options_[1]->setText(pick("&Alle Dateien aus der Liste entfernen", "Remove &All Files From List"));
    options_[2]->setText(pick("Ausgewählte gelistete Datei &löschen", "&Delete Selected Listed File"));
    options_[3]->setText(pick("Alle gelisteten Dateien lö&schen", "De&lete All Listed Files"));
    ok_->setText(userText(84));
    cancel_->setText(userText(85));
    layOut();
}

// The places of the form in twips; a text that needs more room than its place gets it,
// and the buttons and the window move along, so that nothing is cut in either language.
void TrashBoxDialog::layOut() {
    const int margin = twipsToPixelsX(180);
    const int optionLeft = twipsToPixelsX(360);
    int optionWidth = twipsToPixelsX(4500);
    int optionStep = twipsToPixelsY(300);
    for (QRadioButton* o : options_) {
        optionWidth = std::max(optionWidth, o->sizeHint().width());
        optionStep = std::max(optionStep, o->sizeHint().height() + 2);
    }
    int buttonWidth = twipsToPixelsX(1155);
    const int buttonHeight = std::max(twipsToPixelsY(375), ok_->sizeHint().height());
    buttonWidth = std::max({buttonWidth, ok_->sizeHint().width(), cancel_->sizeHint().width()});
    int buttonLeft = std::max(twipsToPixelsX(4920), optionLeft + optionWidth + margin / 2);
    // The buttons stand inside the frame, clear of its right border.
    int width = std::max(twipsToPixelsX(6375), buttonLeft + buttonWidth + margin + margin / 2);
    // The German caption is long: the window widens until the title bar shows it, and the
    // buttons keep their distance from the right edge.
    const int titleWidth = messageBoxWidthForTitle(*this, windowTitle());
    if (titleWidth > width) {
        buttonLeft += titleWidth - width;
        width = titleWidth;
    }
    const int countTop = twipsToPixelsY(120);
    const int countHeight = std::max(count_->sizeHint().height(), twipsToPixelsY(240) - countTop + 4);
    const int listTop = std::max(twipsToPixelsY(360), countTop + countHeight);
    list_->setGeometry(margin, listTop, width - 2 * margin, twipsToPixelsY(1590));
    count_->setGeometry(width - margin - twipsToPixelsX(765), countTop, twipsToPixelsX(765), countHeight);
    const int frameTop = listTop + twipsToPixelsY(1590) + twipsToPixelsY(165);
    const int optionsTop = frameTop + twipsToPixelsY(45);
    for (size_t i = 0; i < options_.size(); ++i)
        options_[i]->setGeometry(optionLeft, optionsTop + int(i) * optionStep, optionWidth,
                                 options_[i]->sizeHint().height());
    const int frameHeight = std::max(twipsToPixelsY(1275), 4 * optionStep + twipsToPixelsY(90));
    frame_->setGeometry(margin, frameTop, width - 2 * margin, frameHeight);
    ok_->setGeometry(buttonLeft, frameTop + twipsToPixelsY(105), buttonWidth, buttonHeight);
    cancel_->setGeometry(buttonLeft, frameTop + twipsToPixelsY(585), buttonWidth, buttonHeight);
    setFixedSize(width, frameTop + frameHeight + margin);
}

void TrashBoxDialog::showEntries() {
    const TrashList& trash = trashList();
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const QString& path : trash.paths())
        list_->addItem(shownPath(path));
    if (trash.selected() >= 0) list_->setCurrentRow(trash.selected());
    count_->setText(countFieldText(trash.count()));
}

void TrashBoxDialog::becomeActive() {
    TrashList& trash = trashList();
    if (!trash.isEmpty()) trash.setSelected(0);
    showEntries();
    // The count field takes the height of the count it shows now, also in a box shown for
    // the first time.
    layOut();
    const TrashBoxView view = trashBoxViewOnShow(trash.count());
    for (size_t i = 0; i < options_.size(); ++i)
        options_[i]->setVisible(view.optionVisible[i]);
    if (view.preselected >= 0) options_[size_t(view.preselected)]->setChecked(true);
    ok_->setEnabled(view.okEnabled);
    // Where the deletions go is said where the options are, without changing their texts.
    const QString where = deleteOptionToolTip(deleteToSetting());
    options_[2]->setToolTip(where);
    options_[3]->setToolTip(where);
}

void TrashBoxDialog::showEvent(QShowEvent* event) {
    becomeActive();
    if (const QScreen* s = screen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + int((g.height() - height()) / 2.5));
    }
    QDialog::showEvent(event);
}

void TrashBoxDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    paint3dFrames(this, painter);
}

bool TrashBoxDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick)
        for (QRadioButton* o : options_)
            if (watched == o) {
                o->setChecked(true);
                performSelectedOption();
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void TrashBoxDialog::selectEntry(int row) {
    trashList().setSelected(row);
}

void TrashBoxDialog::performSelectedOption() {
    TrashList& trash = trashList();
    std::vector<DeletionFailure> failures;
    const DeleteTo to = deleteToSetting();
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->isChecked())
            failures = performTrashOption(trash, int(i), changedFileQuestion(this), to);
    showEntries();
    if (trash.isEmpty()) ok_->setEnabled(false);
    reportFailures(failures, true, to, this);
}

} // namespace

// The drag in progress: its path and what takes its row out of the source list.
struct PendingDrag {
    CollectedFile file;
    std::function<void()> removeRow;
};

struct TrashWindows::Private {
    QPointer<TrashBoxDialog> box;
    QPointer<FileTrashWindow> fileTrash;
    std::function<void(QDrag*)> dragRunner;
    PendingDrag pendingDrag;

    TrashBoxDialog* trashBox(QWidget* parent) {
        QWidget* owner = parent ? parent->window() : nullptr;
        if (!box) {
            box = new TrashBoxDialog(owner);
        } else if (box->parentWidget() != owner && !box->isVisible()) {
            // Modal over the window that opens it; the entries live in the trash list.
            box->setParent(owner, box->windowFlags());
        }
        return box;
    }
};

TrashWindows::TrashWindows() : d(new Private) {}

TrashWindows::~TrashWindows() {
    delete d->box.data();
    delete d->fileTrash.data();
    delete d;
}

QDialog* TrashWindows::trashBoxWindow() const {
    return d->box;
}

QPixmap trashDragPicture() {
    return trashCanPicture(false);
}

bool TrashWindows::collectForDeletion(const CollectedFile& file, QWidget* parent) {
    alertBeep(MB_ICONQUESTION);
    const BoxText ask = collectQuestion(file.path);
    if (MessageBox(parent, ask.text, ask.type, ask.title) != IDOK) return false;
    TrashList& trash = trashList();
    if (trash.find(file) >= 0) {
        alertBeep(MB_ICONINFORMATION);
        const BoxText note = alreadyCollectedNote(file.path);
        MessageBox(parent, note.text, note.type, note.title);
    } else {
        trash.setSelected(trash.add(file));
    }
    if (d->box) d->box->showEntries();
    return true;
}

bool TrashWindows::collectForDeletion(const QString& path, QWidget* parent) {
    return collectForDeletion(collectedFileOf(path), parent);
}

void TrashWindows::showTrashBox(QWidget* parent) {
    TrashBoxDialog* box = d->trashBox(parent);
    box->applyLanguage();
    box->exec();
}

FileTrashWindow* TrashWindows::fileTrashWindow(QWidget* owner, QWidget* beside) {
    if (d->fileTrash && d->fileTrash->parentWidget() != owner) delete d->fileTrash.data();
    if (!d->fileTrash) {
        d->fileTrash = new FileTrashWindow(owner, this);
        d->fileTrash->placeBeside(beside ? beside : owner);
    }
    d->fileTrash->applyLanguage();
    return d->fileTrash;
}

void TrashWindows::closeFileTrashWindow() {
    if (d->fileTrash) d->fileTrash->hide();
}

bool TrashWindows::deleteShownFile(const QString& path, bool moduleLoaded, QWidget* parent) {
    return deleteShownFile(collectedFileOf(path), moduleLoaded, parent);
}

bool TrashWindows::deleteShownFile(const CollectedFile& file, bool moduleLoaded, QWidget* parent) {
    // The file as the list found it, so that a file replaced since, or while the questions
    // wait, is noticed.
    const QString& path = file.path;
    alertBeep(MB_ICONSTOP);
    const BoxText ask = deleteQuestion(path);
    if (MessageBox(parent, ask.text, ask.type, ask.title) != IDOK) return false;
    if (moduleLoaded) {
        alertBeep(MB_ICONSTOP);
        const BoxText warn = moduleLoadedWarning();
        if (MessageBox(parent, warn.text, warn.type, warn.title) != IDYES) return false;
    }
    const DeleteTo to = deleteToSetting();
    const DeleteResult r = deleteCheckedFile(file, changedFileQuestion(parent), to);
    if (r.outcome == DeleteOutcome::Failed) reportFailures({failureOf(path, r)}, false, to, parent);
    if (r.outcome != DeleteOutcome::Deleted) return false;
    // A collected entry of the same file would only fail later.
    TrashList& trash = trashList();
    const int listed = trash.find(file);
    if (listed >= 0) trash.removeAt(listed);
    if (d->box) d->box->showEntries();
    return true;
}

bool TrashWindows::askAboutCollectedFiles(QWidget* parent) {
    // The end closes the trash box first; Cancel brings it back.
    if (d->box && d->box->isVisible()) d->box->reject();
    TrashList& trash = trashList();
    if (trash.isEmpty()) return true;
    alertBeep(MB_ICONQUESTION);
    const BoxText ask = endQuestion();
    const int answer = MessageBox(parent, ask.text, ask.type, ask.title);
    if (answer == IDYES) {
        const DeleteTo to = deleteToSetting();
        reportFailures(performTrashOption(trash, 3, changedFileQuestion(parent), to), true, to, parent);
        return true;
    }
    if (answer == IDNO) {
        trash.clear();
        return true;
    }
    // Shown once the close has been refused, so that the main window stays as it was.
    QPointer<QWidget> owner(parent);
    QTimer::singleShot(0, parent, [this, owner] { showTrashBox(owner); });
    return false;
}

void TrashWindows::startTrashDrag(QWidget* source, QWidget* owner, const CollectedFile& file,
                                  std::function<void()> removeRow, QWidget* beside) {
    FileTrashWindow* trash = fileTrashWindow(owner, beside);
    trash->show();
    trash->raise();
    d->pendingDrag = {file, std::move(removeRow)};
    auto* data = new QMimeData;
    data->setData(QLatin1String(trashPathMimeType), file.path.toUtf8());
    data->setText(file.path);
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    const QPixmap picture = trashDragPicture();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    if (d->dragRunner) {
        d->dragRunner(drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    d->pendingDrag = {};
}

bool movedFarForTrashDrag(const QPoint& pressed, const QPoint& now) {
    const QPoint moved = now - pressed;
    return std::abs(moved.x()) > twipsToPixelsX(300) || std::abs(moved.y()) > twipsToPixelsY(200);
}

namespace {

class TrashDragSource : public QObject {
  public:
    TrashDragSource(TrashWindows* trash, QAbstractItemView* list, QWidget* owner,
                    std::function<CollectedFile(int)> fileOfRow, std::function<void(int)> removeRow,
                    QWidget* beside)
        : QObject(list), trash_(trash), list_(list), owner_(owner), beside_(beside),
          fileOfRow_(std::move(fileOfRow)), removeRow_(std::move(removeRow)) {
        list->viewport()->installEventFilter(this);
        // Drags over the list are refused, so that the pointer shows that no drop is taken.
        list->viewport()->setAcceptDrops(true);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            row_ = -1;
            const int row = list_->indexAt(mouse->position().toPoint()).row();
            if (mouse->button() == Qt::LeftButton && row > 0) {
                row_ = row;
                pressed_ = mouse->position().toPoint();
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (row_ <= 0) return false;
            if (!(mouse->buttons() & Qt::LeftButton)) {
                row_ = -1;
                return false;
            }
            if (!movedFarForTrashDrag(pressed_, mouse->position().toPoint())) return true;
            const int row = row_;
            row_ = -1;
            const CollectedFile file = fileOfRow_ ? fileOfRow_(row) : CollectedFile();
            if (file.path.isEmpty()) return true;
            QPointer<QAbstractItemView> list(list_);
            auto remove = removeRow_;
            trash_->startTrashDrag(
                list_, owner_ ? owner_.data() : list_->window(), file,
                [list, remove, row] {
                    if (list && remove) remove(row);
                },
                beside_.data());
            return true;
        }
        case QEvent::MouseButtonRelease:
            row_ = -1;
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            static_cast<QDropEvent*>(event)->ignore();
            return true;
        default:
            return false;
        }
    }

  private:
    TrashWindows* trash_;
    QAbstractItemView* list_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> beside_;
    std::function<CollectedFile(int)> fileOfRow_;
    std::function<void(int)> removeRow_;
    int row_ = -1;
    QPoint pressed_;
};

} // namespace

void TrashWindows::makeTrashDragSource(QAbstractItemView* list, QWidget* owner,
                                       std::function<CollectedFile(int row)> fileOfRow,
                                       std::function<void(int row)> removeRow, QWidget* beside) {
    new TrashDragSource(this, list, owner, std::move(fileOfRow), std::move(removeRow), beside);
}

void TrashWindows::setTrashDragRunner(std::function<void(QDrag*)> runner) {
    d->dragRunner = std::move(runner);
}

void TrashWindows::trashDropped(const QString& path, FileTrashWindow* window) {
    // Only the drag this program started removes a row and brings the file as its list
    // found it; a path dropped from elsewhere is collected alone, as it is now.
    std::function<void()> removeRow;
    CollectedFile file;
    if (!d->pendingDrag.file.path.isEmpty() && d->pendingDrag.file.path == path) {
        removeRow = std::move(d->pendingDrag.removeRow);
        file = d->pendingDrag.file;
    } else {
        file = collectedFileOf(path);
    }
    d->pendingDrag = {};
    // The questions wait until the drop is over: a message box inside a drop would run
    // while the pointer is still held by the drag.
    QPointer<FileTrashWindow> guard(window);
    QTimer::singleShot(0, window, [this, file, removeRow, guard] {
        if (collectForDeletion(file, guard) && removeRow) removeRow();
    });
}

void TrashWindows::applyLanguage() {
    if (d->box) d->box->applyLanguage();
    if (d->fileTrash) d->fileTrash->applyLanguage();
}
