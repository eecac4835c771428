// SwitchToThisWindow on X11: the window manager's client list (_NET_CLIENT_LIST) names the
// top-level windows, _NET_WM_PID their processes, and a _NET_ACTIVE_WINDOW message with
// the source of a task switcher asks the manager to show and raise one.
#include "platform/window/WindowSwitch.h"

#include "platform/Kernel.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb) && defined(QUILLMAR_HAVE_XCB)
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>
#endif

namespace {

#if QT_CONFIG(xcb) && defined(QUILLMAR_HAVE_XCB)

// A desktop of a few hundred windows is large; the list is read no further than this.
constexpr uint32_t kMaxClientWindows = 4096;
// Descendants are found by walking parents up from a window's process; wine and desktop
// launchers nest only a few levels deep.
constexpr int kMaxAncestry = 32;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit items of a window's property, at most maxItems of them.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                 uint32_t maxItems) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, name, type, 0, maxItems);
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0) return {};
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const size_t count = std::min<size_t>(size_t(length) / 4, maxItems);
    return std::vector<uint32_t>(items, items + count);
}

bool descendsFrom(qint64 process, qint64 ancestor) {
    std::set<qint64> seen;
    for (int depth = 0; depth < kMaxAncestry && process > 1 && seen.insert(process).second; ++depth) {
        if (process == ancestor) return true;
        const auto stat = readProcessStat(QStringLiteral("/proc"), process);
        if (!stat) return false;
        process = stat->ppid;
    }
    return false;
}

bool activateOnX11(xcb_connection_t* c, qint64 pid) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t activeWindow = atom(c, "_NET_ACTIVE_WINDOW");
    if (clientList == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE || activeWindow == XCB_ATOM_NONE) return false;

    // The list runs from the oldest mapped window to the newest: the newest wins.
    const std::vector<uint32_t> windows =
        property32(c, screen->root, clientList, XCB_ATOM_WINDOW, kMaxClientWindows);
    xcb_window_t target = XCB_WINDOW_NONE;
    for (auto it = windows.rbegin(); it != windows.rend() && target == XCB_WINDOW_NONE; ++it) {
        const std::vector<uint32_t> owner = property32(c, *it, wmPid, XCB_ATOM_CARDINAL, 1);
        if (!owner.empty() && descendsFrom(qint64(owner.front()), pid)) target = *it;
    }
    if (target == XCB_WINDOW_NONE) return false;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = activeWindow;
    message.data.data32[0] = 2; // source: a task switcher, as Alt+Tab is
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

#endif

} // namespace

bool activateProcessWindow(qint64 pid) {
    if (pid <= 1) return false;
#if QT_CONFIG(xcb) && defined(QUILLMAR_HAVE_XCB)
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* c = x11->connection()) return activateOnX11(c, pid);
    }
#endif
    return false;
}
