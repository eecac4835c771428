// The display check of the window mode: the platform list Qt would try and a connection
// attempt to the server of each, opened and closed at once.
#include "platform/DisplayCheck.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects a stream socket to the local address; `abstractName` uses the Linux abstract
// namespace (a leading NUL) instead of a file.
bool localSocketAnswers(const QByteArray& path, bool abstractName) {
    // Zeroed first, because the copy below writes neither the leading NUL of an abstract name nor
    // the NUL that ends a file path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // With Linux's 108-byte sun_path, a file path may have up to 107 bytes and an abstract name up
    // to 106. Longer ones are refused, not cut, as a cut path would name another socket.
    const size_t room = sizeof(address.sun_path) - (abstractName ? 1 : 0);
    if (path.isEmpty() || size_t(path.size()) >= room) return false;
    std::memcpy(address.sun_path + (abstractName ? 1 : 0), path.constData(), size_t(path.size()));
    // An abstract name is compared over its whole length, so the unused zero bytes must not be
    // counted. The 17 bytes of "/tmp/.X11-unix/X0" give 2 + 17 + 1 = 20 either way: the extra byte
    // is the leading NUL or the closing one.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstractName ? 1 : 0) +
                                       size_t(path.size()) + (abstractName ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int result;
    do {
        // A connect interrupted by a signal says nothing about the server, so it is repeated.
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

// A TCP connection to host:port that is given `timeoutMs` to be taken.
bool tcpAnswers(const QByteArray& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool answered = false;
    for (const addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and the poll below limits the wait. The
        // limit holds for one address: a host with two silent ones takes twice timeoutMs.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof(error);
            // A refused connection makes the socket writable too; only SO_ERROR tells it from an
            // accepted one. A poll that times out returns 0 and counts as no answer.
            if (::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                error == 0)
                answered = true;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answered;
}

bool platformAnswers(const QString& platform, const DisplayEnvironment& env) {
    // Options after the first colon are dropped: "xcb:name=value" is checked as "xcb".
    const QString base = platform.section(':', 0, 0).trimmed();
    if (base == QLatin1String("xcb")) return x11DisplayAnswers(env.display, env.x11SocketDir);
    // The prefix also takes in names such as "wayland-egl". WAYLAND_SOCKET hands over a connection
    // that is already open, so there is no socket path to try.
    if (base.startsWith(QLatin1String("wayland")))
        return !env.waylandSocket.isEmpty() || waylandDisplayAnswers(env.waylandDisplay, env.runtimeDir);
    // offscreen, minimal, vnc, eglfs, linuxfb: no server to ask, Qt itself decides.
    return !base.isEmpty();
}

} // namespace

DisplayEnvironment displayEnvironment(const QStringList& arguments) {
    DisplayEnvironment env;
    // Starts after the program's name; when the option is repeated, the last one wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Qt takes its own options with one dash or two.
        QString a = arguments[i];
        if (a.startsWith(QLatin1String("--"))) a = a.mid(1);
        if (a == QLatin1String("-platform") && i + 1 < arguments.size())
            env.platformArgument = arguments[i + 1];
        else if (a.startsWith(QLatin1String("-platform=")))
            env.platformArgument = a.mid(10);
    }
    env.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    env.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    env.display = qEnvironmentVariable("DISPLAY");
    env.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    env.waylandSocket = qEnvironmentVariable("WAYLAND_SOCKET");
    env.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return env;
}

QStringList displayPlatforms(const DisplayEnvironment& env) {
    QString names = env.platformArgument;
    if (names.isEmpty()) names = env.qpaPlatform;
    // The order of the list is kept, as "wayland;xcb" means wayland first. A value of only ";"
    // leaves an empty list, for which displayAvailable returns false.
    if (!names.isEmpty()) return names.split(';', Qt::SkipEmptyParts);
    QStringList order;
    if (!env.waylandDisplay.isEmpty() || !env.waylandSocket.isEmpty() ||
        env.sessionType == QLatin1String("wayland"))
        order << QStringLiteral("wayland");
    order << QStringLiteral("xcb");
    return order;
}

bool displayAvailable(const DisplayEnvironment& env) {
    // Stops at the first platform that answers, so a slow TCP attempt is made only when those
    // before it failed.
    for (const QString& platform : displayPlatforms(env))
        if (platformAnswers(platform, env)) return true;
    return false;
}

bool x11DisplayAnswers(const QString& display, const QString& socketDir) {
    // [protocol/]host:number[.screen]; the number is what picks the socket.
    const qsizetype colon = display.lastIndexOf(':');
    // The split is at the last colon, since a host may hold colons itself: "::1:0" is host "::1"
    // and number 0.
    if (colon < 0) return false;
    QString host = display.left(colon);
    const QString protocol =
        host.contains('/') && !host.startsWith('/') ? host.section('/', 0, 0) : QString();
    // "tcp/host:0" leaves "host"; a leading slash marks a socket path instead, which stays whole.
    if (!protocol.isEmpty()) host = host.section('/', 1);
    bool ok = false;
    const int number = display.mid(colon + 1).section('.', 0, 0).toInt(&ok);
    // 59535 is the highest number whose port, 6000 + number, still fits into 65535.
    if (!ok || number < 0 || number > 59535) return false;
    // The number belongs to the socket's file name but the screen does not: "/run/x:0.1" connects
    // to "/run/x:0".
    if (host.startsWith('/'))
        return localSocketAnswers(QFile::encodeName(host + ':' + QString::number(number)), false);
    if (host.isEmpty() || host == QLatin1String("unix") || protocol == QLatin1String("unix")) {
        const QByteArray path = QFile::encodeName(socketDir + QStringLiteral("/X") + QString::number(number));
        // The server may listen on either kind of socket, so the file is tried when the abstract
        // name gives no answer.
        return localSocketAnswers(path, true) || localSocketAnswers(path, false);
    }
    return tcpAnswers(host.toUtf8(), 6000 + number, 2000);
}

bool waylandDisplayAnswers(const QString& name, const QString& runtimeDir) {
    const QString socket = name.isEmpty() ? QStringLiteral("wayland-0") : name;
    // An absolute name is the socket's own path and works without a runtime directory; a relative
    // one cannot be placed without it.
    if (socket.startsWith('/')) return localSocketAnswers(QFile::encodeName(socket), false);
    if (runtimeDir.isEmpty()) return false;
    return localSocketAnswers(QFile::encodeName(runtimeDir + '/' + socket), false);
}
