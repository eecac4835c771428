// The window mode's display check: the platforms Qt would try, and servers that answer
// or not, played by sockets the tests open themselves.
#include "platform/DisplayCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket that takes connections into its backlog without accepting them.
class Listener {
  public:
    // A socket file at `path`, or with `abstractName` the same name in the abstract namespace.
    static Listener local(const QString& path, bool abstractName = false) {
        Listener l;
        l.fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // A name in the abstract namespace begins with a zero byte. The address was cleared above,
        // so skipping one byte leaves that zero in place.
        const size_t skip = abstractName ? 1 : 0;
        std::memcpy(a.sun_path + skip, name.constData(), size_t(name.size()));
        // A path counts its closing zero, while an abstract name must not, since each byte within
        // the length belongs to the name. For a name of 9 bytes both forms come to 10 after the
        // offset: 9 + 1 for the path, 1 + 9 for the abstract name.
        const socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + skip + size_t(name.size()) + (1 - skip));
        // A failure goes into ok, because this function returns a value and can't use ASSERT.
        // Tests check ok before they rely on the server.
        l.ok = ::bind(l.fd, reinterpret_cast<sockaddr*>(&a), length) == 0 && ::listen(l.fd, 4) == 0;
        return l;
    }
    // TCP on 127.0.0.1, on a port the system picks.
    static Listener tcp() {
        Listener l;
        l.fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(a);
        // The order matters: the port is chosen when binding port 0, and getsockname then writes
        // it back into the same address, from which it is read below.
        l.ok = ::bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(l.fd, 4) == 0 &&
               ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &size) == 0;
        l.port = ntohs(a.sin_port);
        return l;
    }
    // The descriptor has one owner. The source is set to -1 so that its destructor doesn't close
    // the socket the new object now holds. Declaring this constructor also rules out copying.
    Listener(Listener&& o) noexcept : fd(o.fd), port(o.port), ok(o.ok) { o.fd = -1; }
    // Closes the descriptor but leaves a socket file in its folder, which goes with the test's
    // QTemporaryDir.
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    int port = 0;
    bool ok = false;

  private:
    Listener() = default;
};

// The argument comes before QT_QPA_PLATFORM, and that comes before the session. Either of the
// first two replaces the whole list, while a Wayland session or display name just puts wayland
// ahead of xcb, which stays as the second choice.
TEST(DisplayCheckTest, PlatformsInQtsOrder) {
    struct Case {
        const char* name;
        const char* argument;
        const char* qpa;
        const char* session;
        const char* wayland;
        QStringList expected;
    } cases[] = {
        {"nothing set: X11", "", "", "", "", {"xcb"}},
        {"Wayland session first", "", "", "wayland", "", {"wayland", "xcb"}},
        {"WAYLAND_DISPLAY alone", "", "", "x11", "wayland-1", {"wayland", "xcb"}},
        {"QT_QPA_PLATFORM wins", "", "offscreen", "wayland", "wayland-0", {"offscreen"}},
        {"a list of platforms", "", "wayland;xcb", "", "", {"wayland", "xcb"}},
        {"-platform wins over the variable", "minimal", "xcb", "", "", {"minimal"}},
    };
    for (const Case& c : cases) {
        DisplayEnvironment env;
        env.platformArgument = c.argument;
        env.qpaPlatform = c.qpa;
        env.sessionType = c.session;
        env.waylandDisplay = c.wayland;
        EXPECT_EQ(displayPlatforms(env), c.expected) << c.name;
    }
}

TEST(DisplayCheckTest, PlatformArgumentWithOneDashOrTwo) {
    for (const QStringList& args :
         {QStringList{"quillmar", "-platform", "vnc"}, QStringList{"quillmar", "--platform", "vnc"},
          QStringList{"quillmar", "/NO3D", "-platform=vnc"}})
        EXPECT_EQ(displayEnvironment(args).platformArgument, "vnc") << args.join(' ').toStdString();
    // The option is the last argument and has no value after it. The result is empty, and nothing
    // is read past the end of the list.
    EXPECT_EQ(displayEnvironment({"quillmar", "-platform"}).platformArgument, "");
}

// The display number picks the socket file, so ":7" leads to X7 in the given folder. A screen
// number after the point, as in ":7.1", doesn't change the file.
TEST(DisplayCheckTest, X11DisplayThroughItsLocalSocket) {
    QTemporaryDir dir;
    const Listener file = Listener::local(dir.path() + "/X7");
    ASSERT_TRUE(file.ok);
    for (const char* display : {":7", ":7.0", "unix:7", "unix:7.1", "unix/unix:7"})
        EXPECT_TRUE(x11DisplayAnswers(display, dir.path())) << display;
    // ":8" is well formed but has no listener. The others fail as names: no number, no digits, no
    // colon or a negative number.
    for (const char* display : {":8", "", ":", ":x", "7", ":-1"})
        EXPECT_FALSE(x11DisplayAnswers(display, dir.path())) << display;
}

TEST(DisplayCheckTest, X11DisplayInTheAbstractNamespace) {
    QTemporaryDir dir;
    const Listener abstract = Listener::local(dir.path() + "/X3", true);
    ASSERT_TRUE(abstract.ok);
    EXPECT_TRUE(x11DisplayAnswers(":3", dir.path()));
    // With no file of that name, the answer above can have come only through the abstract socket.
    EXPECT_FALSE(QFile::exists(dir.path() + "/X3"));
}

TEST(DisplayCheckTest, X11DisplayAsASocketPath) {
    QTemporaryDir dir;
    const Listener file = Listener::local(dir.path() + "/org.x:0");
    ASSERT_TRUE(file.ok);
    // Here the whole display text is the path of the socket, with ":0" as part of the file name.
    // The socket folder doesn't exist, so it can't be what answers.
    EXPECT_TRUE(x11DisplayAnswers(dir.path() + "/org.x:0", "/nonexistent"));
    EXPECT_FALSE(x11DisplayAnswers(dir.path() + "/org.y:0", "/nonexistent"));
}

TEST(DisplayCheckTest, X11DisplayOverTcp) {
    Listener server = Listener::tcp();
    ASSERT_TRUE(server.ok);
    // A display number is the port less 6000: port 41234 is display 35234. A lower port would give
    // a negative number, which is no display.
    if (server.port < 6000) GTEST_SKIP() << "the system gave a port below 6000";
    const QString number = QString::number(server.port - 6000);
    EXPECT_TRUE(x11DisplayAnswers("127.0.0.1:" + number, "/nonexistent"));
    EXPECT_TRUE(x11DisplayAnswers("127.0.0.1:" + number + ".0", "/nonexistent"));
    ::close(server.fd);
    // The socket was closed by hand to show that the same display then stops answering. Without -1
    // the destructor would close that descriptor number again, and it may belong to something else
    // by then.
    server.fd = -1;
    EXPECT_FALSE(x11DisplayAnswers("127.0.0.1:" + number, "/nonexistent"));
}

// A plain name is looked up in the runtime folder and an absolute path is used as it stands. That
// is why the path works without a runtime folder and the name doesn't.
TEST(DisplayCheckTest, WaylandSocketInTheRuntimeFolder) {
    QTemporaryDir dir;
    const Listener compositor = Listener::local(dir.path() + "/wayland-0");
    ASSERT_TRUE(compositor.ok);
    EXPECT_TRUE(waylandDisplayAnswers("wayland-0", dir.path()));
    EXPECT_TRUE(waylandDisplayAnswers("", dir.path())); // Qt's default name
    EXPECT_TRUE(waylandDisplayAnswers(dir.path() + "/wayland-0", ""));
    EXPECT_FALSE(waylandDisplayAnswers("wayland-1", dir.path()));
    EXPECT_FALSE(waylandDisplayAnswers("wayland-0", "")); // no runtime folder
}

TEST(DisplayCheckTest, AvailableWhenOneOfThePlatformsAnswers) {
    QTemporaryDir dir;
    // Both servers listen through the whole table, so a false result comes from the settings of
    // the case: ":6" and "wayland-9" name sockets that nobody opened. With xcb asked for, even the
    // live wayland-0 doesn't help.
    const Listener x = Listener::local(dir.path() + "/X5");
    const Listener wayland = Listener::local(dir.path() + "/wayland-0");
    ASSERT_TRUE(x.ok && wayland.ok);
    struct Case {
        const char* name;
        const char* qpa;
        const char* session;
        const char* display;
        const char* waylandDisplay;
        const char* waylandSocket;
        bool available;
    } cases[] = {
        {"no display at all", "", "", "", "", "", false},
        {"an X server", "", "", ":5", "", "", true},
        {"DISPLAY without a server", "", "", ":6", "", "", false},
        {"Wayland session", "", "wayland", "", "", "", true}, // wayland-0 answers
        {"Wayland gone, X there", "", "", ":5", "wayland-9", "", true},
        {"both gone", "", "wayland", ":6", "wayland-9", "", false},
        {"xcb asked for, no server", "xcb", "", ":6", "wayland-0", "", false},
        {"wayland asked for, socket handed over", "wayland", "", "", "wayland-9", "4", true},
        {"offscreen needs no server", "offscreen", "", "", "", "", true},
        {"a fallback list", "xcb;offscreen", "", "", "", "", true},
    };
    for (const Case& c : cases) {
        DisplayEnvironment env;
        env.qpaPlatform = c.qpa;
        env.sessionType = c.session;
        env.display = c.display;
        env.waylandDisplay = c.waylandDisplay;
        // "4" stands for a descriptor that was handed over. Its case names wayland-9, which has no
        // listener, so it passes on the strength of this setting alone.
        env.waylandSocket = c.waylandSocket;
        // Both folders point to the test's own directory, so a display running on the machine
        // can't change the results.
        env.runtimeDir = dir.path();
        env.x11SocketDir = dir.path();
        EXPECT_EQ(displayAvailable(env), c.available) << c.name;
    }
}

} // namespace
