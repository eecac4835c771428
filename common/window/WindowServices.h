// The services every window shares: texts by number with their fallbacks, the alert
// beep, the drive message, the steps each dialog runs when it opens and paints, the
// 3-D look, the edit context menu of input fields and the single-instance check.
#pragma once

#include "common/SystemTexts.h"

#include <QString>
#include <QStringList>

class QEvent;
class QWidget;
class QListView;
class QLineEdit;
class QPlainTextEdit;
class QPainter;

// Sounds the message beep of that type unless the settings key "Beep" is "OFF".
void alertBeep(unsigned type);
// The exclamation beep (always) and the drive-not-ready message for the drive of the text,
// in a box that belongs to owner's window.
void reportDriveNotReady(QWidget* owner, const QString& driveText);

// The main window's title, which the run's message boxes take as theirs: "Quillmar" until
// the main window sets it when it starts and with each switch of the language.
const QString& applicationTitle();
void setApplicationTitle(const QString& title);

// The look of the run's dialogs: plain, or the raised-and-sunken look of the first or
// the second version of the 3-D control library. The program's own 3-D look is the first.
enum class ThreeDLook { Plain, FirstLibrary, SecondLibrary };

// True when the system's version text contains "95"; set by detectWindowsVersion.
bool isWindows95();
// The 3-D look in use; set by register3dLook and unregister3dLook.
ThreeDLook threeDMode();
// The dialogs that draw their own raised and sunken parts do so with the 3-D look and on
// Windows 95.
bool threeDLookOrWindows95();
// Test hooks: the system and the look of another start.
void setWindows95(bool windows95);
void setThreeDMode(ThreeDLook look);

// The screen's measures for the layouts given in twips: 1440 / the screen's logical DPI
// (15 at 96 DPI). The main window takes them from its screen when it starts.
struct ScreenMeasures {
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
};
const ScreenMeasures& screenMeasures();
void setScreenMeasures(const ScreenMeasures& measures);

// Twips to pixels with the screen's measures.
inline int twipsToPixelsX(double twips) {
    return int(twips / screenMeasures().twipsPerPixelX + 0.5);
}
inline int twipsToPixelsY(double twips) {
    return int(twips / screenMeasures().twipsPerPixelY + 0.5);
}

void detectWindowsVersion();
// The classic raised-and-sunken look (Qt's "Windows" style, ThreeDLook::FirstLibrary),
// unless the arguments after the program's own path hold "/NO3D" in any case.
void register3dLook(const QStringList& arguments);
// Puts the style back that was in use before register3dLook; the look becomes plain.
void unregister3dLook();

// On Windows 95 only: push buttons, labels, check boxes, option buttons and group boxes
// of the window lose their bold font.
void prepareWindowFonts(QWidget* window);
// The window manager's menu follows the window flags: sizeOnly fixes the window at its
// present size and takes the maximize button away (the size command); otherwise the
// minimize and maximize buttons go (what stands for the task-list command on Linux).
// Call it before the window is shown.
void trimSystemMenu(QWidget* window, bool sizeOnly);
// Button-face background on Windows 95, and with the 3-D look for dialogs of fixed size.
void applyDialogLook(QWidget* window);
// Sunken frames around the visible children whose "tag" property is "3".
void paint3dFrames(QWidget* window, QPainter& painter);
// Moves a top-level window back inside its screen.
void keepOnScreen(QWidget* window);
// Places a shown window on its screen, frame included: centred across, its top at the
// free height divided by topDivisor (2 centres it, 2.5 sets it a little higher).
void placeOnScreen(QWidget* window, double topDivisor);
// height in pixels: true when the list's lines after the first do not fit into height
// lines of the window's font and a line after the first is selected.
bool listNeedsScrolling(QWidget* window, QListView* list, int height);

// Drag-over handling of a control that takes no drop: while a drag enters or moves over
// it the drop is refused, so that the pointer shows "no drop"; leaving needs nothing, the
// drag's own pointer and picture come back with the next target. event is a drag enter,
// move or leave event; others are left alone.
void dragFeedback(QWidget* control, QEvent* event);
// Gives window and every control in it (now and added later) the handling above, except
// controls that take drops themselves.
void refuseDropsIn(QWidget* window);
// On Windows 95 only: a left press and release sent to the control, with the pending
// events let through between them, so that it looks pressed for a moment.
void pressOnWindows95(QWidget* control);

// The edit context menu of input fields (right button only).
void showEditContextMenu(QLineEdit* box, int button);
void showEditContextMenu(QPlainTextEdit* box, int button);

// False when another instance runs: its window has been brought back and this one must end.
// The first instance listens for later starts and calls onActivate for each. The socket
// lies in a folder that only the user may enter ($XDG_RUNTIME_DIR, else "quillmar" in
// $XDG_CACHE_HOME or ~/.cache, made with mode 0700); where there is no such folder, or a
// program of another user answers, the program runs without the check and says why on
// standard error. Only a start of the same user is heard, and only its first byte is read.
class QObject;
bool checkSingleInstance(QObject* owner, void (*onActivate)(QObject* owner));
// Test hook: the socket path the instances meet at (empty: the per-user default); its
// folder must pass the same test as the default one.
void setSingleInstanceName(const QString& name);
// Why the last check ran without the single instance, as told on standard error; empty
// when it did not.
QString singleInstanceProblem();
// True when the process at the other end of a connected local socket runs as userId.
bool socketPeerIsUser(int socketDescriptor, unsigned userId);

// The hourglass pointer for the time of a command; every way out puts the normal pointer
// back. With processEvents, pending events run once the pointer is set, so that it shows.
class WaitPointer {
  public:
    explicit WaitPointer(bool processEvents = false);
    ~WaitPointer();
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};
