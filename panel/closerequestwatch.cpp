/*
 * Filters the application's native events for the window system's close request aimed at one
 * top-level window and reports it through requested(), leaving the event itself to the toolkit.
 * Under X11 it needs the WM_PROTOCOLS and WM_DELETE_WINDOW atoms, fetched once at construction; on
 * Windows it looks for WM_CLOSE.
 */
#include "panel/closerequestwatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#ifdef VELUNKA_XCB
#include <xcb/xcb.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef VELUNKA_XCB
namespace {
std::uint32_t internedAtom(xcb_connection_t *connection, const char *name)
{
    // With only_if_exists 0 the server creates the atom if missing; the reply costs a round trip
    // to the X server, and a failed request yields 0.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}
} // namespace
#endif

CloseRequestWatch::CloseRequestWatch(QWidget *window) : QObject(window), m_window(window)
{
#ifdef VELUNKA_XCB
    // Other platforms (offscreen) answer too, without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr) {
        m_protocolsAtom = internedAtom(connection, "WM_PROTOCOLS");
        m_deleteWindowAtom = internedAtom(connection, "WM_DELETE_WINDOW");
    }
#endif
    // The watch is a child of the window, so it and its filter go away with the window.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseRequestWatch::~CloseRequestWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool CloseRequestWatch::isOurWindow(std::uintptr_t nativeWindow) const
{
    const QWidget *topLevel = m_window->window();
    // A widget without a native window yet reports 0, which the first test keeps from matching.
    return nativeWindow != 0 && topLevel->internalWinId() == WId(nativeWindow);
}

bool CloseRequestWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef VELUNKA_XCB
    // A zero atom, as when there is no X11 connection, turns this branch off.
    if (m_deleteWindowAtom != 0 && eventType == "xcb_generic_event_t") {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // A window manager sends the request with SendEvent, which sets the top bit of
        // response_type; the mask keeps those events.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (client->format == 32 && client->type == m_protocolsAtom
                && client->data.data32[0] == m_deleteWindowAtom && isOurWindow(client->window))
                emit requested();
        }
    }
#endif
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG") {
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_CLOSE && isOurWindow(reinterpret_cast<std::uintptr_t>(msg->hwnd)))
            emit requested();
    }
#endif
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    // The toolkit goes on with the request as ever; the window hears of it besides.
    return false;
}
