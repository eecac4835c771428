// Whether the window mode has a display to open on: the platforms Qt's GUI would try, and
// whether the server of one of them answers. Checked before any GUI library is loaded, so
// that a start without a display ends with a message instead of an abort inside Qt.
#pragma once

#include <QString>
#include <QStringList>

struct DisplayEnvironment {
    QString platformArgument; // "-platform NAME" or "-platform=NAME" of the command line
    QString qpaPlatform;      // QT_QPA_PLATFORM
    QString sessionType;      // XDG_SESSION_TYPE
    QString display;          // DISPLAY
    QString waylandDisplay;   // WAYLAND_DISPLAY
    QString waylandSocket;    // WAYLAND_SOCKET, a descriptor handed over by the compositor
    QString runtimeDir;       // XDG_RUNTIME_DIR
    QString x11SocketDir = QStringLiteral("/tmp/.X11-unix");
};

// The environment of this process, with the -platform argument of `arguments`.
DisplayEnvironment displayEnvironment(const QStringList& arguments);

// The platform plugins Qt tries in turn, in its order: the -platform argument, else
// QT_QPA_PLATFORM, else Wayland (with WAYLAND_DISPLAY or a Wayland session) and X11.
QStringList displayPlatforms(const DisplayEnvironment& env);

// True when one of those platforms can be used: an X server or a Wayland compositor that
// takes a connection, or a platform that needs no server (offscreen, minimal, vnc, ...).
bool displayAvailable(const DisplayEnvironment& env);

// Whether the X server DISPLAY names takes a connection: ":0", "unix:0.1" and "/path:0"
// through the local socket, "host:10" over TCP (given at most two seconds).
bool x11DisplayAnswers(const QString& display, const QString& socketDir);
// Whether the compositor's socket takes a connection: `name` is a path, or a socket name
// in `runtimeDir` ("wayland-0" when empty).
bool waylandDisplayAnswers(const QString& name, const QString& runtimeDir);
