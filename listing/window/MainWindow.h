// The main window: location line, the list, status line and the menu bar with every
// command of the program.
#pragma once

#include "details/window/ListOwner.h"
#include "listing/Listing.h"

#include <QMainWindow>

class DetailsWindow;
class EditorFiles;
struct DetailsRequest;
class TabListBox;
class QAction;
class QKeySequence;
class QLabel;
class QMenu;

class MainWindow : public QMainWindow, public ListOwner {
    Q_OBJECT
  public:
    explicit MainWindow(const QStringList& arguments, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence after the window is built: size, show, start dialog. False
    // when another instance runs: its window has been brought back and this one must end.
    bool start();

    // State that the dialogs change.
    QString currentPath() const;
    void setCurrentPath(const QString& path);
    QString pattern() const;
    void setPattern(const QString& pattern);
    // 1, 2, 3: the Directory item that carries the check mark; 0 for none.
    void setDirectoryCheck(int item);
    QString thirdDirectory() const;
    void setThirdDirectory(const QString& path);
    // What find-next (F3) looks for in the list; the search window sets it.
    QString searchText() const;
    void setSearchText(const QString& text);

    // The unused libraries of these folders (DOS paths) instead of a directory listing:
    // set before start(), which then lists them instead of showing the start dialog. Every
    // listing but the loaded modules' searches them again, until a directory or pattern is
    // chosen. Empty in the directory mode.
    void setOrphanFolders(const QStringList& folders);
    QStringList orphanFolders() const;

    // Runs a listing; modules: loaded-modules mode.
    void listFiles(bool modules);
    // Waits until the free pages a listing left are handed back to the system (that runs
    // on a thread of its own after each listing).
    void waitForFreePages();
    bool modulesMode() const; // exactly when the location line is empty
    TabListBox* list() const;
    QString locationLine() const;
    // The location line as it stands in the window, cut to its width.
    QString shownLocationLine() const;
    // The last listing's lines, totals, widths and texts. Its facts are not kept: the window
    // keeps per file only its paths beside the list line, and listedFile gives them back.
    const ListingResult& lastListing() const;
    // The files still listed (lines after the header).
    int listedFileCount() const;
    // The facts of list line row (1 for the first file) as the listing found them: the DOS
    // and host paths and the shown fields of the line. The size and kind are not kept (0 and
    // empty). An empty record for the header or a row beyond the list.
    FileFacts listedFile(int row) const;
    QString currentHeaderLine() const;

    // The language switch and the captions of the language of the moment.
    void applyLanguage();

    // Other windows ask for a fresh directory-mode listing. While a listing runs, the
    // request waits for its end.
    void requestListing();

    // The details window of the selected line (Details..., double-click, Enter); in delete
    // mode for Delete File... or while Ctrl is held. Without a chosen file line it says
    // so; a file that is gone since the listing gives a fresh listing instead.
    void showDetails(bool deleteRequest);
    // True only while the details window is being loaded and shown.
    bool detailsOpening() const;
    // The details window of a request (the open one instead while its search runs), and
    // the open one, or nullptr.
    DetailsWindow* openDetailsWindow(const DetailsRequest& request);
    DetailsWindow* detailsWindow() const;

    // The start dialog (F5), then the listing it asks for.
    void showStartDialog();
    // Enables or disables the seven menus of the menu bar; Edit and Details only while
    // the list holds more than the header line.
    void enableCommands(bool on);
    bool listingRunning() const;

    bool greyBackground() const;
    bool graphicalFileLength() const;

    // The help page: beside the program, else in the installed share folder. Empty when
    // there is none. Tests point it elsewhere with setHelpFileOverride.
    static QString helpFile();
    static void setHelpFileOverride(const QString& path);

    // The files Paste to Notepad handed to the text editor; they go when the window ends.
    EditorFiles& editorFiles();

    // Data exchange: a client linked / unlinked.
    void setExchangeLinked(bool linked);
    bool exchangeLinked() const;

    // Takes line row out of the list when it still holds that line: a file collected for
    // the trash, or a module unloaded from the details window.
    void removeCollectedLine(int row, const QString& line) override;

    // What the details window asks of the list it came from.
    QWidget* listWindow() override { return this; }
    QString listTitle() const override { return windowTitle(); }
    int selectedRow() const override;
    QString lineAt(int row) const override;
    void setListBusy(bool busy) override;
    TrashWindows& trashWindows() override;
    QString& lastTextSearch() override;
    TrueTypeSamples& trueTypeSamples() override;

  Q_SIGNALS:
    void exchangeTextChanged(const QString& text);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The menu bar's menus and commands; a command runs only while no listing runs and
    // its menu is enabled.
    QMenu* addMenu(const char* name);
    QAction* addCommand(QMenu* menu, const char* name, const QKeySequence& key,
                        void (MainWindow::*handler)());
    void addSelectionKey(const QKeySequence& key, void (MainWindow::*handler)());
    // The commands of the menus, of Update!, Details... and of the selection keys.
    void saveList();
    void copyList();
    void pasteList();
    void toggleGreyBackground();
    void toggleGraphicalFileLength();
    void exitProgram();
    void chooseSystemDirectory();
    void chooseWindowsDirectory();
    void chooseOtherDirectory();
    void listLoadedModules();
    void openSearch();
    void findNextInList();
    void deleteSelectedFile();
    void openTrashBox();
    void updateList();
    void switchToEnglish();
    void switchToGerman();
    void showSelectedDetails();
    void showActivatedLine();
    void showAbout();
    void copySelection();
    void pasteSelection();
    // The menus check what they offer when they open.
    void prepareListMenu();
    void prepareEditMenu();
    void prepareHelpMenu();

    void refreshMenuBarStyle();
    // Drags line row of the list to the File-Trash window; a collected line leaves the list.
    void dragLineToTrash(int row);
    // Help (F1): the help page in the desktop's browser, or a message that says why not.
    void showHelp();
    // Tab stops and horizontal extent of the list for the last listing and the header
    // line of the moment.
    void layoutColumns();
    struct Private;
    Private* d;
};
