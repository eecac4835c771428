// What a user would see wrong in a window's layout, whatever the desktop font: a control
// that covers another's visible or clickable part, a control that reaches outside its
// window or its parent, a control half inside a frame, a caption cut off.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace layout {

// One line per fault, naming the controls by object name (else class and caption). Only
// the controls that show when the window shows are looked at; containers (plain widgets,
// group boxes, frames) are looked into, a control's own parts (a list's scroll bars, a
// drop-down's arrow) are not.
QStringList faults(QWidget* window);

// The part of a control that shows: for a label the text or picture it draws, for any
// other control its whole rectangle; in the coordinates of window.
QRect shownRect(QWidget* control, QWidget* window);

// The desktop fonts the windows are checked with: DejaVu Sans, which every machine that
// runs the tests has, and Noto Sans, the default sans font of a desktop with more fonts,
// each in the sizes desktops give (9 points where no desktop sets one, 10 on many).
struct DesktopFont {
    QString name;
    QString file;
    int points;
    QString title() const { return name + QStringLiteral(" %1").arg(points); }
};
QList<DesktopFont> desktopFonts();
// Loads that font (from its installed file, where Qt does not know it) and makes it the
// application's font; false when its file cannot be loaded.
bool useDesktopFont(const DesktopFont& font);
// Gives the application its font back when the test ends.
struct FontGuard {
    QFont saved;
    FontGuard();
    ~FontGuard();
    FontGuard(const FontGuard&) = delete;
    FontGuard& operator=(const FontGuard&) = delete;
};

} // namespace layout
