/*
 * Reads, requests and sets window frames by talking to the X server directly over Qt's xcb
 * connection. It relies on an EWMH window manager for this. Atom names are interned once and
 * cached, and every request a window manager must understand is first checked against
 * _NET_SUPPORTED on the root. frameExtents and normalWindowFrame read _NET_FRAME_EXTENTS; when it
 * is not there yet, they send _NET_REQUEST_FRAME_EXTENTS and poll the property for up to
 * kAnswerMs. clientOnScreen and moveClientArea read and set another window's client area once the
 * window manager has it. Without an X11 connection, every function returns nullopt or false.
 */
#include "platform/forms/WmFrames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace forms::wm {
namespace {

// A window manager answers a request for a frame within milliseconds; one that has not after this never will.
constexpr int kAnswerMs = 1000;

// xcb reply structs are allocated with malloc and must be released with free; Reply owns one so
// that each early return below frees it, and a null reply from a failed request is simply not
// freed.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Null without a QGuiApplication or on a platform other than X11 (offscreen included), and each
// public function below then gives up at once.
xcb_connection_t* connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The process has one connection to one X server: atoms are kept by name.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    if (const auto found = known.find(name); found != known.end()) return found->second;
    // only_if_exists is 0, so the server creates the atom when no client has named it yet.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    // A failed intern is not stored, so the next call for the same name asks the server again.
    if (!reply) return XCB_ATOM_NONE;
    known[name] = reply->atom;
    return reply->atom;
}

// The root window of the screen window is on, taken from its geometry; XCB_WINDOW_NONE when the
// request fails.
xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return XCB_WINDOW_NONE;
    return geometry->root;
}

// Whether the window manager running names `name` among what it supports (_NET_SUPPORTED on the root).
bool supported(xcb_connection_t* c, xcb_window_t root, const char* name) {
    const xcb_atom_t wanted = atom(c, name);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32 || wanted == XCB_ATOM_NONE) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes and each atom is 32 bits: 12 bytes means 3 atoms to compare.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted) return true;
    return false;
}

std::optional<QMargins> readExtents(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // The property must hold exactly four 32-bit cardinals (16 bytes); anything shorter or of
    // another format counts as not set yet.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
}

// A frame already set is returned without asking; otherwise the request is only sent when the
// window manager lists it as supported.
std::optional<QMargins> askExtents(xcb_connection_t* c, xcb_window_t window) {
    if (const auto known = readExtents(c, window)) return known;
    const xcb_window_t root = rootOf(c, window);
    if (root == XCB_WINDOW_NONE || !supported(c, root, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
    // Zero-initialised, so the message carries no data words.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    // Client messages meant for the window manager go to the root with both substructure masks,
    // where the window manager is listening.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(c);
    // The answer is a property on the window: read it again until it is there (no event of ours is handled).
    QElapsedTimer waited;
    waited.start();
    // Blocks the calling thread, polling every 2 ms; after kAnswerMs with no property, nullopt.
    while (waited.elapsed() < kAnswerMs) {
        if (const auto answered = readExtents(c, window)) return answered;
        QThread::msleep(2);
    }
    return std::nullopt;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(c, name), XCB_ATOM_ANY, 0, 1), nullptr));
    // Asks for at most one 32-bit item of any type; a reply typed XCB_ATOM_NONE means the property
    // does not exist.
    return reply && reply->type != XCB_ATOM_NONE;
}

}  // namespace

std::optional<QMargins> frameExtents(QWidget* window, bool ask) {
    xcb_connection_t* c = connection();
    // Child widgets have no frame of their own.
    if (!c || !window || !window->isWindow()) return std::nullopt;
    if (window->internalWinId() == 0) {
        // Its native window is made only for a window manager that can be asked.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (!ask || !supported(c, root, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
    }
    // winId() creates the native window when there is none, which only happens here on the ask
    // path, since a window without one has returned above otherwise.
    const auto id = static_cast<xcb_window_t>(window->winId());
    return ask ? askExtents(c, id) : readExtents(c, id);
}

std::optional<QMargins> frameExtents(const QWidget* window) {
    xcb_connection_t* c = connection();
    // Never creates a native window; a window without one has no frame to read.
    if (!c || !window || window->internalWinId() == 0) return std::nullopt;
    return readExtents(c, static_cast<xcb_window_t>(window->internalWinId()));
}

std::optional<QMargins> normalWindowFrame() {
    xcb_connection_t* c = connection();
    if (!c || !supported(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    // The probe's native window is created but never shown, and is destroyed when the function
    // returns.
    QWindow probe;
    probe.setFlags(Qt::Window);
    probe.create();
    return askExtents(c, static_cast<xcb_window_t>(probe.winId()));
}

std::optional<QRect> clientOnScreen(const QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window || window->internalWinId() == 0) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!hasProperty(c, id, "WM_STATE")) return std::nullopt;
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry) return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!at) return std::nullopt;
    return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

bool moveClientArea(quint64 window, const QRect& client) {
    xcb_connection_t* c = connection();
    // True only means the request was sent; whether the window manager honoured it is not checked.
    if (!c || window == 0 || client.isEmpty()) return false;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_window_t root = rootOf(c, id);
    if (root == XCB_WINDOW_NONE) return false;
    if (supported(c, root, "_NET_MOVERESIZE_WINDOW")) {
        // Managed once the window manager has set WM_STATE on it.
        QElapsedTimer waited;
        waited.start();
        while (!hasProperty(c, id, "WM_STATE") && waited.elapsed() < kAnswerMs) QThread::msleep(5);
        constexpr uint32_t kStaticGravity = 10;  // x and y are the client area's, not the frame's
        constexpr uint32_t kAllGiven = 0xF00;    // x, y, width and height
        constexpr uint32_t kFromATool = 2u << 12;  // a pager's request, which the window manager obeys
        xcb_client_message_event_t move{};
        move.response_type = XCB_CLIENT_MESSAGE;
        move.format = 32;
        move.window = id;
        move.type = atom(c, "_NET_MOVERESIZE_WINDOW");
        // Gravity sits in bits 0–7, the given fields in bits 8–11 and the source in bits 12–13: 10
        // | 0xF00 | 0x2000 = 0x2F0A.
        move.data.data32[0] = kStaticGravity | kAllGiven | kFromATool;
        move.data.data32[1] = static_cast<uint32_t>(client.x());
        move.data.data32[2] = static_cast<uint32_t>(client.y());
        move.data.data32[3] = static_cast<uint32_t>(client.width());
        move.data.data32[4] = static_cast<uint32_t>(client.height());
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&move));
    } else {
        // xcb takes the values in the order of the mask bits (x, y, width, height).
        const uint32_t values[] = {static_cast<uint32_t>(client.x()), static_cast<uint32_t>(client.y()),
                                   static_cast<uint32_t>(client.width()), static_cast<uint32_t>(client.height())};
        xcb_configure_window(c, id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    // Sends the queued request now, since nothing waits for a reply that would flush it.
    xcb_flush(c);
    return true;
}

}  // namespace forms::wm
