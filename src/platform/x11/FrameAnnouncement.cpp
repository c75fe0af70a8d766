#include "platform/FrameAnnouncement.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// On X11 the window manager draws the frame, and tells it when asked.

namespace {

// One X11 request's reply, freed when it goes.
template <typename Reply> using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, empty when it has none.
QList<quint32> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr),
        &std::free);
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

// The X connection and the window's id; no connection off X11.
struct XWindow {
    xcb_connection_t* connection = nullptr;
    xcb_window_t id = 0;
};

XWindow X11Window(QWindow* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    return {x11->connection(), xcb_window_t(window->winId())};
}

// Asks the window manager for the frame it will give the window,
// before the window is mapped (_NET_REQUEST_FRAME_EXTENTS of the EWMH): the
// manager answers by setting _NET_FRAME_EXTENTS on the window, usually within
// a millisecond or two. Nothing happens where the manager does not offer the
// request (or there is none).
}  // namespace

namespace FrameAnnouncement {

bool Available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void Request(QWindow* window)
{
    const XWindow x = X11Window(window);
    if (!x.connection)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.connection)).data->root;
    const xcb_atom_t request = Atom(x.connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!Property(x.connection, root, Atom(x.connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(request))
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = x.id;
    message.type = request;
    xcb_send_event(x.connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x.connection);
}

// The window manager's answer to RequestFrame, if it has come.
std::optional<QMargins> Announced(QWindow* window)
{
    const XWindow x = X11Window(window);
    if (!x.connection)
        return std::nullopt;
    const QList<quint32> values =
        Property(x.connection, x.id, Atom(x.connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (values.size() != 4)
        return std::nullopt;
    // Left, right, top, bottom, in the screen's pixels; Qt's own scaling
    // (QT_SCALE_FACTOR) divides them as it divides every length.
    const qreal ratio = window->devicePixelRatio();
    const auto logical = [ratio](quint32 length) { return qRound(length / ratio); };
    return QMargins(logical(values[0]), logical(values[2]), logical(values[1]), logical(values[3]));
}

}  // namespace FrameAnnouncement
