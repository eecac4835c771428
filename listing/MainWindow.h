// The main window: location line, the list, status line and the menu bar with every
// command of the program.
#pragma once

#include "listing/Listing.h"

#include <QMainWindow>

class TabListBox;
class QLabel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QStringList& arguments, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence after the window is built: size, show, start dialog.
    void start();

    // State that the dialogs change.
    QString currentPath() const;
    void setCurrentPath(const QString& path);
    QString pattern() const;
    void setPattern(const QString& pattern);
    // 1, 2, 3: the Directory item that carries the check mark; 0 for none.
    void setDirectoryCheck(int item);
    QString thirdDirectory() const;
    void setThirdDirectory(const QString& path);

    // Select Pattern (F5): the start dialog, then the listing its answer asks for.
    void showStartDialog();

    // Runs a listing; modules: loaded-modules mode.
    void listFiles(bool modules);
    bool modulesMode() const; // exactly when the location line is empty
    TabListBox* list() const;
    QString locationLine() const;
    const ListingResult& lastListing() const;
    QString currentHeaderLine() const;

    // The language switch and the captions of the language of the moment.
    void applyLanguage();

    // Other windows ask for a fresh directory-mode listing.
    void requestListing();

    // Data exchange: a client linked / unlinked.
    void setExchangeLinked(bool linked);
    bool exchangeLinked() const;

Q_SIGNALS:
    void exchangeTextChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Private;
    Private* d;
};

// The program's main window, while there is one.
MainWindow* mainWindow();
