/*
 * Replaces both X11 title properties of a window with empty text, and does nothing when Qt is not
 * running on xcb.
 */
#include "window_caption.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace mirevo::platform {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist yet.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates the reply with malloc and leaves it to the caller; free accepts the null of a
    // failed request.
    free(reply);
    return result;
}

} // namespace

void showNoCaption(QWidget* window)
{
    // Qt answers for X11 whatever the platform; only a connection shows that there is an X server.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != u"xcb")
        return;
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_NAME"),
        atom(connection, "UTF8_STRING"), 8, 0, "");
    // xcb buffers requests, so without a flush the change could wait for later traffic.
    xcb_flush(connection);
}

} // namespace mirevo::platform
