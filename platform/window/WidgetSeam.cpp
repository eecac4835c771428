// The seam of the windows: message boxes, beeps, file dialogs and program starts done
// with Qt Widgets.
#include "platform/window/WidgetSeam.h"

#include "common/Language.h"
#include "common/SystemTexts.h"
#include "platform/Drives.h"
#include "platform/Seam.h"
#include "platform/window/WindowSwitch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QString hostPathForDialog(const QString& path) {
    if (path.isEmpty() || !isDosPath(path)) return path;
    return hostPathOf(path).value_or(QString());
}

class WidgetSeam : public Seam {
  public:
    int messageBox(QWidget* owner, const QString& text, unsigned type, const QString& title) override {
        struct Button {
            QString caption;
            int answer;
            QMessageBox::ButtonRole role;
        };
        const QString yes = pick("&Ja", "&Yes"), no = pick("&Nein", "&No");
        const QString retry = pick("&Wiederholen", "&Retry");
        std::vector<Button> buttons;
        switch (type & 0x0F) {
        case MB_OKCANCEL:
            buttons = {{userText(84), IDOK, QMessageBox::AcceptRole},
                       {userText(85), IDCANCEL, QMessageBox::RejectRole}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{userText(86), IDABORT, QMessageBox::RejectRole},
                       {retry, IDRETRY, QMessageBox::AcceptRole},
                       {userText(88), IDIGNORE, QMessageBox::AcceptRole}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{yes, IDYES, QMessageBox::YesRole},
                       {no, IDNO, QMessageBox::NoRole},
                       {userText(85), IDCANCEL, QMessageBox::RejectRole}};
            break;
        case MB_YESNO:
            buttons = {{yes, IDYES, QMessageBox::YesRole}, {no, IDNO, QMessageBox::NoRole}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{retry, IDRETRY, QMessageBox::AcceptRole},
                       {userText(85), IDCANCEL, QMessageBox::RejectRole}};
            break;
        default:
            buttons = {{userText(84), IDOK, QMessageBox::AcceptRole}};
            break;
        }

        // A box over a hidden or disabled window would be hidden or disabled with it.
        QWidget* window = owner ? owner->window() : nullptr;
        if (!window || !window->isVisible() || !window->isEnabled()) window = QApplication::activeWindow();
        QMessageBox box(window);
        box.setWindowTitle(title);
        // Texts carry file names and file contents: never let them be read as markup.
        box.setTextFormat(Qt::PlainText);
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        box.setText(shown);
        switch (type & 0xF0) {
        case MB_ICONSTOP:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        std::vector<QPushButton*> pushButtons;
        for (const Button& b : buttons)
            pushButtons.push_back(box.addButton(b.caption, b.role));
        size_t defaultPosition = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
        if (defaultPosition >= pushButtons.size()) defaultPosition = 0;
        box.setDefaultButton(pushButtons[defaultPosition]);
        // Escape means Cancel where there is one, and OK in a box with OK alone.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].answer == IDCANCEL || buttons.size() == 1) box.setEscapeButton(pushButtons[i]);

        keepTitleReadable(box, title);
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        for (size_t i = 0; i < pushButtons.size(); ++i)
            if (clicked == pushButtons[i]) return buttons[i].answer;
        // Closed by the window manager without a button: the answer that changes nothing.
        for (const Button& b : buttons)
            if (b.answer == IDCANCEL) return IDCANCEL;
        for (const Button& b : buttons)
            if (b.answer == IDNO) return IDNO;
        return buttons.front().answer;
    }

    void messageBeep(unsigned) override { QApplication::beep(); }

    QString saveFileName(const FileDialogRequest& request) override { return runDialog(request, true); }
    QString openFileName(const FileDialogRequest& request) override { return runDialog(request, false); }

    bool startProcess(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    bool startTrackedProcess(const ProcessStart& start, qint64& pid) override {
        pid = 0;
        QProcess process;
        process.setProgram(start.program);
        process.setArguments(start.arguments);
        if (!start.environment.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const QString& variable : start.environment) {
                const qsizetype equals = variable.indexOf(u'=');
                if (equals > 0) environment.insert(variable.left(equals), variable.mid(equals + 1));
            }
            process.setProcessEnvironment(environment);
        }
        return process.startDetached(&pid);
    }
    bool switchToProcessWindow(qint64 pid) override { return activateProcessWindow(pid); }
    bool showDocument(const QString& file, const QString& title) override;
    bool startWatchedProcess(const QString& program, const QStringList& arguments,
                             std::function<void()> failed) override;

    int deleteFile(const QString& path) override { return removeFileEntry(path); }
    EntryRemoval removeEntry(const QByteArray& hostBytes, const FileIdentity& expected) override {
        return removeEntryIfUnchanged(hostBytes, expected);
    }
    TrashMove moveEntryToTrash(const QByteArray& hostBytes, const FileIdentity& expected) override {
        return moveEntryToTrashIfUnchanged(hostBytes, expected);
    }
    ProcessEnd terminateProcess(qint64 pid, quint64 startTime) override {
        return terminateTask(pid, startTime);
    }

  private:
    // Qt leaves a box only a little wider than its title in the normal font, while window
    // managers draw titles in bold beside an icon and three buttons, so a long title was
    // cut: the box is made as wide as messageBoxWidthForTitle says, never wider than
    // the screen.
    static void keepTitleReadable(QMessageBox& box, const QString& title) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid || title.isEmpty()) return;
        int wanted = messageBoxWidthForTitle(box, title);
        if (const QScreen* screen = box.screen())
            wanted = std::min(wanted, screen->availableGeometry().width() - 40);
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }

    static QString runDialog(const FileDialogRequest& request, bool save) {
        syncQtTranslation();
        QWidget* window = request.owner ? request.owner->window() : nullptr;
        if (!window || !window->isVisible() || !window->isEnabled()) window = QApplication::activeWindow();
        QFileDialog dialog(window, request.title);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (save && !request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // The dialog's own list, so that the Windows patterns can do the matching.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Windows file names match patterns regardless of case.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        const std::vector<WindowsFileFilter> filters = windowsFileFilters(request.filter);
        if (!filters.empty()) {
            QStringList shown;
            for (const WindowsFileFilter& filter : filters)
                shown << filter.shown;
            dialog.setNameFilters(shown);
            // Qt matches the patterns it reads from the shown text; the Windows patterns
            // may differ from it ("*.*" takes names without a dot too), so they replace
            // Qt's each time a filter is chosen.
            auto* model = dialog.findChild<QFileSystemModel*>();
            auto matchWindowsPatterns = [&dialog, model, shown, filters](const QString& chosen) {
                const qsizetype index = shown.indexOf(chosen);
                if (model && index >= 0) model->setNameFilters(filters[size_t(index)].patterns);
            };
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, matchWindowsPatterns);
            matchWindowsPatterns(dialog.selectedNameFilter());
        }
        const QString directory = hostPathForDialog(request.initialDirectory);
        if (!directory.isEmpty()) dialog.setDirectory(directory);
        const QString name = hostPathForDialog(request.initialName);
        if (!name.isEmpty()) dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }
};

} // namespace

int messageBoxWidthForTitle(const QWidget& box, const QString& title) {
    QFont bold = box.font();
    bold.setBold(true);
    const int bar = std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box), 20);
    // The window manager's icon and three buttons, its margins, and a title font that is
    // often larger than the window's own (openbox cut "File-Trash" with five bars).
    return QFontMetrics(bold).horizontalAdvance(title) * 5 / 4 + 6 * bar;
}

std::vector<WindowsFileFilter> windowsFileFilters(const QString& windowsFilter) {
    std::vector<WindowsFileFilter> filters;
    const QStringList parts = windowsFilter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        WindowsFileFilter filter;
        const QString description = parts[i].trimmed();
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (!p.isEmpty()) filter.patterns << (p == u"*.*" ? QStringLiteral("*") : p);
        }
        if (filter.patterns.isEmpty()) filter.patterns << QStringLiteral("*");
        // The description is shown as written; one without its own patterns gets them.
        const bool ownPatterns = description.endsWith(u')') && description.lastIndexOf(u'(') > 0;
        filter.shown = ownPatterns ? description
                                   : description + QStringLiteral(" (") + filter.patterns.join(u' ') + u')';
        filters.push_back(filter);
    }
    return filters;
}

QStringList qtNameFilters(const QString& windowsFilter) {
    QStringList shown;
    for (const WindowsFileFilter& filter : windowsFileFilters(windowsFilter))
        shown << filter.shown;
    return shown;
}

// The program is this process's own child, so that its exit status can be read: a timer
// looks for its end without blocking, often at first and then once a second, for as long
// as it runs. A child still running when this program ends runs on.
bool WidgetSeam::startWatchedProcess(const QString& program, const QStringList& arguments,
                                     std::function<void()> failed) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    auto* timer = new QTimer(qApp);
    int looks = 0;
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, pid, failed = std::move(failed), looks]() mutable {
                         int status = 0;
                         const pid_t ended = ::waitpid(pid, &status, WNOHANG);
                         if (ended == 0) {
                             if (++looks == 50) timer->setInterval(1000);
                             return;
                         }
                         timer->stop();
                         timer->deleteLater();
                         if (ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && failed)
                             failed();
                     });
    timer->start(20);
    return true;
}

// The page in a browser of the program's own: read-only, links inside the page followed,
// nothing started for a link that leads out of it.
bool WidgetSeam::showDocument(const QString& file, const QString& title) {
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly)) return false;
    page.close();
    static QPointer<QTextBrowser> browser;
    if (browser.isNull()) {
        browser = new QTextBrowser;
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setReadOnly(true);
        browser->setOpenExternalLinks(false);
        browser->resize(720, 560);
    }
    browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    const QString pageTitle = browser->documentTitle();
    browser->setWindowTitle(pageTitle.isEmpty() ? title : pageTitle);
    browser->show();
    browser->raise();
    browser->activateWindow();
    return true;
}

void installWidgetSeam() {
    static WidgetSeam widgetSeam;
    setSeam(&widgetSeam);
}
