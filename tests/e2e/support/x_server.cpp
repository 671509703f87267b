// Xvfb and an optional window manager per test, and the few X requests the tests need.
#include "x_server.h"

#include "program_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xtest.h>

namespace {

// xcb allocates its replies with malloc and leaves them to the caller, so the deleter is
// std::free; a plain unique_ptr would call delete on them.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes over a reply from an xcb_*_reply() call. A failed request gives a null reply, which stays
// null here, so callers test the pointer before they read it.
template <class Reply>
ReplyPtr<Reply> own(Reply *reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

} // namespace

XServer::XServer()
{
    endWithTheTest(m_xvfb);
    endWithTheTest(m_windowManager);
}

XServer::~XServer() { stop(); }

// The window manager is a client of the Xvfb and so ends before it. With m_connection null,
// processEvents() polls no X events; the selection window went with the connection, and its id is
// zeroed so that selectionWindow() makes another on the next one.
void XServer::stop()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_selectionWindow = 0;
    }
    stopProcess(m_windowManager);
    stopProcess(m_xvfb);
}

// The order matters: startXvfb() finds out m_display, attach() connects to it and sets m_root, and
// startOpenbox() reads properties of that root. The first step that fails leaves its reason in
// m_error.
bool XServer::start(WindowManager wm, QSize screen)
{
    if (!startXvfb(screen) || !attach(m_display))
        return false;
    if (wm == WindowManager::Openbox && !startOpenbox())
        return false;
    return true;
}

bool XServer::attach(const QString &display)
{
    m_display = display;
    int screenNumber = 0;
    // xcb_connect() returns a connection object even when it fails, so the error is asked for
    // separately. A failed one stays in m_connection, and stop() releases it.
    m_connection = xcb_connect(qPrintable(m_display), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        m_error = QStringLiteral("cannot connect to the Xvfb on %1").arg(m_display);
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Structure notify too: Qt sends its answers to _NET_WM_PING to the root with that mask.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Substructure notify brings the map and unmap events of the root's children, which
    // processEvents() records.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    return true;
}

bool XServer::startXvfb(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed (apt-get install xvfb)");
        return false;
    }
    // -displayfd: the server takes the first free display itself and writes its number
    // to standard output, so parallel tests never race for a number.
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // A screen of 1280 x 800 gives "1280x800x24"; capture() counts on that depth. With -noreset
    // the server keeps its state when its last client leaves.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
    QByteArray number;
    QDeadlineTimer deadline(kWindowTimeoutMs);
    // The number may arrive in pieces, and only the newline shows that it is whole: a "1" could be
    // the start of "12". The short waits let the loop notice a server that has ended instead of
    // waiting out the deadline.
    while (!number.contains('\n') && !deadline.hasExpired()) {
        if (m_xvfb.state() == QProcess::NotRunning)
            break;
        m_xvfb.waitForReadyRead(100);
        number += m_xvfb.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_error = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(m_xvfb.readAllStandardError()));
        return false;
    }
    // "12\n" becomes ":12".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

bool XServer::startOpenbox()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_error = QStringLiteral("openbox is not installed (apt-get install openbox)");
        return false;
    }
    // Its stock configuration, not the user's: the default key bindings (Alt+F4) and
    // focus for new windows.
    m_home = std::make_unique<QTemporaryDir>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    for (const char *dir : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(dir), m_home->path());
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    // Openbox runs the --startup command once it has started up: it announces itself on the
    // root before it is ready, and a window mapped in between may never be managed.
    const QString ready = m_home->filePath(QStringLiteral("openbox-ready"));
    m_windowManager.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                    QStringLiteral("touch '%1'").arg(ready)});
    // Both signs are needed: the root property names the window manager's check window, and the
    // file shows that the startup command has run. values() is empty while the property is
    // missing, hence the test before first().
    const bool running = waitFor([this, &ready] {
        const QList<quint32> check = values(m_root, "_NET_SUPPORTING_WM_CHECK");
        return !check.isEmpty() && check.first() != 0 && QFileInfo::exists(ready);
    });
    if (!running) {
        m_error = QStringLiteral("openbox did not take over the screen");
        return false;
    }
    return true;
}

// The 0 makes the server create an atom it does not know yet, so XCB_ATOM_NONE comes back only
// when the request itself fails. Each call is a round trip to the server.
xcb_atom_t XServer::atom(const char *name)
{
    auto reply = own(xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads a property of whatever type and leaves it on the window. A missing property and an empty
// one both give an empty array; `found` tells them apart. The length limit counts units of 4
// bytes, so at most 4 MiB are read.
QByteArray XServer::property(xcb_window_t window, const char *name, bool *found)
{
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr));
    const bool exists = reply && reply->type != XCB_ATOM_NONE;
    if (found)
        *found = exists;
    if (!exists)
        return {};
    const int bytes = xcb_get_property_value_length(reply.get());
    // The constructor copies the bytes, which is needed because the reply is freed on return.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), bytes);
}

void XServer::setText(xcb_window_t window, const char *name, const QByteArray &text)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_STRING, 8, quint32(text.size()),
                        text.constData());
    xcb_flush(m_connection);
}

// For properties of 32-bit items, such as atoms, windows and cardinals. A rest shorter than 4
// bytes is dropped: 10 bytes give 2 values. A missing property gives an empty list, so callers
// check the size before they index.
QList<quint32> XServer::values(xcb_window_t window, const char *name)
{
    const QByteArray bytes = property(window, name);
    QList<quint32> result(bytes.size() / 4);
    if (!result.isEmpty())
        std::memcpy(result.data(), bytes.constData(), result.size() * 4);
    return result;
}

// For lists of strings that end in a zero byte each: "a\0b\0" gives "a" and "b". Without the chop
// the last zero would add an empty third item. A missing property gives a list of one empty
// string, since split() returns one part even for no bytes.
QStringList XServer::strings(xcb_window_t window, const char *name)
{
    QByteArray bytes = property(window, name);
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList result;
    for (const QByteArray &part : bytes.split('\0'))
        result << QString::fromUtf8(part);
    return result;
}

QString XServer::text(xcb_window_t window, const char *name)
{
    return QString::fromUtf8(property(window, name));
}

bool XServer::hasAtom(xcb_window_t window, const char *property, const char *atomName)
{
    return values(window, property).contains(atom(atomName));
}

// _NET_WM_NAME is UTF-8 and comes first. `found` decides rather than the text, so a window that
// sets it to an empty name does not fall back to WM_NAME.
QString XServer::windowName(xcb_window_t window)
{
    bool found = false;
    const QByteArray name = property(window, "_NET_WM_NAME", &found);
    return found ? QString::fromUtf8(name) : text(window, "WM_NAME");
}

// Looks at all direct children before it goes deeper, so a match at this level wins over one
// nested in a sibling. A window that vanishes during the walk has no tree reply and counts as
// having no match. The result is 0 when nothing matches.
xcb_window_t XServer::findIn(xcb_window_t parent, const QString &name)
{
    auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (windowName(children[i]) == name)
            return children[i];
    }
    for (int i = 0; i < count; ++i) {
        if (xcb_window_t w = findIn(children[i], name))
            return w;
    }
    return 0;
}

xcb_window_t XServer::findWindow(const QString &name) { return findIn(m_root, name); }

// Viewable means that the window and all its ancestors are mapped: a mapped window inside an
// unmapped frame gives false, and so does a window that is gone.
bool XServer::isViewable(xcb_window_t window)
{
    auto reply = own(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The root's direct children, bottom of the stack first. Under a window manager that reparents,
// these are its frames rather than the programs' own windows.
QList<xcb_window_t> XServer::topLevelWindows()
{
    auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

bool XServer::isOverrideRedirect(xcb_window_t window)
{
    auto reply = own(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return reply && reply->override_redirect;
}

// The server gives each client its own range of ids, and the bits outside the mask tell the ranges
// apart. With the mask 0x1fffff, 0x400003 and 0x400010 both reduce to 0x400000, one client;
// 0x600001 reduces to 0x600000, another.
bool XServer::sameClient(xcb_window_t a, xcb_window_t b)
{
    const quint32 mask = xcb_get_setup(m_connection)->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

// The geometry reply has its position relative to the parent, which may be a frame, so only the
// size is taken from it; the position is the window's origin translated to the root. Null if
// either request fails.
QRect XServer::geometry(xcb_window_t window)
{
    auto geometry = own(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    auto onRoot = own(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !onRoot)
        return {};
    return QRect(onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height);
}

// Depth first, each window ahead of its own descendants; `window` itself is not in the list.
QList<xcb_window_t> XServer::descendants(xcb_window_t window)
{
    QList<xcb_window_t> result;
    auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return result;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        result << children[i];
        result << descendants(children[i]);
    }
    return result;
}

// Captures until two rounds in a row show the same picture, so at least two captures are taken.
// The ping ahead of each has the program answer first, which keeps a busy program from passing as
// a settled one. On a timeout the latest capture is returned although it may still be changing, or
// a null image if there was none.
QImage XServer::settledCapture(xcb_window_t window, const QRect &area)
{
    QImage last;
    QImage now;
    waitFor([&] {
        if (!ping(window))
            return false;
        last = now;
        now = capture(area);
        return !now.isNull() && now == last;
    });
    return now;
}

// geometry() is in root coordinates, so taking away the parent's corner gives the place within the
// parent: a child at (110, 60) in a parent at (100, 50) gives (10, 10). Windows that vanish before
// their tree is read are left out.
QList<QRect> XServer::viewableRectanglesInParents(xcb_window_t window)
{
    QList<QRect> rects;
    for (xcb_window_t w : descendants(window)) {
        if (!isViewable(w))
            continue;
        auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, w), nullptr));
        if (!tree)
            continue;
        rects << geometry(w).translated(-geometry(tree->parent).topLeft());
    }
    return rects;
}

// Reads from the root, so the picture has whatever is on the screen there, other windows included.
// The area must lie within the screen: the server refuses one that reaches outside, and the result
// is a null image.
QImage XServer::capture(const QRect &area)
{
    auto reply = own(xcb_get_image_reply(m_connection,
                                         xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()),
                                                       qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
                                         nullptr));
    // Xvfb's 24-bit screen: 32 bits a pixel, blue first, as QImage's RGB32 on this machine.
    if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
        return {};
    const QImage view(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
    // `view` only points into the reply's memory, which is freed on return, so the pixels have to
    // be copied.
    return view.copy();
}

// Adds the window manager's frame to the client's rectangle. The property's order differs from
// that of adjusted(), hence the indices 0, 2, 1, 3. A 200 x 100 client at (101, 120) with extents
// 1, 1, 20, 5 gives 202 x 125 at (100, 100). Without the property the client's rectangle is the
// result.
QRect XServer::outerGeometry(xcb_window_t window)
{
    const QList<quint32> extents = values(window, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    const QRect client = geometry(window);
    if (extents.size() != 4)
        return client;
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

// The server's own view of the focus, which need not match activeWindow(). The value can also be 0
// (no focus) or 1 (the focus follows the pointer's root), neither of which is a window.
xcb_window_t XServer::inputFocus()
{
    auto reply = own(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return reply ? reply->focus : 0;
}

// What the window manager announces on the root; 0 when it has set nothing.
xcb_window_t XServer::activeWindow()
{
    const QList<quint32> active = values(m_root, "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

// The property has four values for each desktop, and the first desktop's are used. When no window
// manager has set it, the whole screen counts as the work area.
QRect XServer::workArea()
{
    const QList<quint32> area = values(m_root, "_NET_WORKAREA");
    if (area.size() >= 4)
        return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

// The first value is the state: 0 withdrawn, 1 normal, 3 iconic. A window without the property
// gives 0 as well, so it reads as withdrawn.
quint32 XServer::wmState(xcb_window_t window)
{
    const QList<quint32> state = values(window, "WM_STATE");
    return state.isEmpty() ? 0 : state.first();
}

void XServer::sendProtocolMessage(xcb_window_t window, xcb_atom_t protocol, quint32 data1, quint32 data2)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = protocol;
    event.data.data32[1] = data1;
    event.data.data32[2] = data2;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client has selected.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

// Goes straight to the program and works without a window manager; requestClose() takes the way
// through the window manager instead.
void XServer::sendCloseRequest(xcb_window_t window) { sendProtocolMessage(window, atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME); }

// The event names `window` but is sent to the root. The window manager is the client that holds
// substructure redirect there, so this mask reaches it; without a window manager nobody acts on
// the request.
void XServer::sendToWindowManager(xcb_window_t window, const char *type, quint32 data0, quint32 data1)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

// The request comes from a pager or taskbar, on the user's behalf (source indication 2).
void XServer::requestActivation(xcb_window_t window) { sendToWindowManager(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); }

// This message has the time first and the source indication second, the reverse of
// _NET_ACTIVE_WINDOW.
void XServer::requestClose(xcb_window_t window) { sendToWindowManager(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2); }

// The table has perCode symbols for each keycode, starting at min_keycode, so the division gives
// the row. With 7 symbols a key and a first keycode of 8, index 30 is in row 4, keycode 12. A
// symbol that needs Shift is found too, but the caller has to press Shift itself. 0 means that no
// key has the symbol; real keycodes start at 8.
xcb_keycode_t XServer::keycode(quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto mapping = own(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int i = 0; i < count * perCode; ++i)
        if (syms[i] == keysym)
            return xcb_keycode_t(setup->min_keycode + i / perCode);
    return 0;
}

// Looks up every key before it presses the first, so an unknown symbol returns false with nothing
// left held down. True means that the input was sent, not that a program has handled it.
bool XServer::pressKeys(const QList<quint32> &keysyms)
{
    QList<xcb_keycode_t> codes;
    for (quint32 keysym : keysyms) {
        const xcb_keycode_t code = keycode(keysym);
        if (!code)
            return false;
        codes << code;
    }
    for (xcb_keycode_t code : codes)
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Released in reverse, so that a modifier listed first, as Alt in Alt+F4, is held until the
    // other keys are up.
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
    return true;
}

// Sends one half of a keystroke, so a test can hold a key; the key stays down in the server until
// the caller sends the release.
bool XServer::sendKey(quint32 keysym, bool press)
{
    const xcb_keycode_t code = keycode(keysym);
    if (!code)
        return false;
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
    return true;
}

void XServer::sendButton(quint8 button, bool press, int delayMs)
{
    // XTEST's time field is a delay in milliseconds; 0 (CurrentTime) is none.
    xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, quint32(delayMs), XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

void XServer::movePointer(QPoint onScreen)
{
    // The detail 0 makes the position absolute on the root rather than a step from where the
    // pointer is.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(onScreen.x()),
                        qint16(onScreen.y()), 0);
    xcb_flush(m_connection);
}

// Asks the program for a sign of life through its window: the answer shows that its event handling
// got as far as this message. It comes in through processEvents(), which waitFor() runs. False if
// it does not come in time.
bool XServer::ping(xcb_window_t window, int timeoutMs)
{
    // The atoms are looked up on the first ping; until m_ping is set, processEvents() passes over
    // client messages.
    if (m_ping == XCB_ATOM_NONE) {
        m_wmProtocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
    }
    // The program sends the message back to the root window (with the structure-notify
    // mask, selected in start()), with the stamp it was given.
    const quint32 stamp = ++m_pingsSent;
    sendProtocolMessage(window, m_ping, stamp, window);
    // Stamps grow with each ping, so a late answer to an earlier one does not count: if ping 4
    // timed out and 5 is waiting, the answer 4 is still below 5. A newer answer does cover an
    // older ping.
    return waitFor([&] { return m_lastPingAnswered >= stamp; }, timeoutMs);
}

bool XServer::setKeyboardLayouts(const QString &layouts, const QString &options)
{
    const QString setxkbmap = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
    if (setxkbmap.isEmpty()) {
        m_error = QStringLiteral("setxkbmap is not installed (apt-get install x11-xkb-utils)");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // An empty -option first clears the options there were.
    process.start(setxkbmap, {QStringLiteral("-display"), m_display, QStringLiteral("-layout"), layouts,
                              QStringLiteral("-option"), QString(), QStringLiteral("-option"), options});
    // waitForFinished() is also false when the program could not be started. The exit code means
    // something only after a normal exit, so the status is checked first.
    if (!process.waitForFinished(kWindowTimeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("setxkbmap -layout %1 failed: %2").arg(layouts, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// One window, made on first use and not mapped, serves both as owner of the offered clipboard and
// as receiver of text from others. It keeps its id until stop().
xcb_window_t XServer::selectionWindow()
{
    if (!m_selectionWindow) {
        m_selectionWindow = xcb_generate_id(m_connection);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_selectionWindow, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    return m_selectionWindow;
}

// Only claims the selection; the text is handed over when another program asks for it. That
// request is answered in processEvents(), so the test has to keep running it, for example in
// waitFor(), while the other program pastes.
void XServer::offerClipboard(const QString &text)
{
    m_clipboardOffer = text;
    xcb_set_selection_owner(m_connection, selectionWindow(), atom("CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

// Asks the clipboard's owner to write the text into a property of the selection window, waits for
// its notification and reads the property. The result is empty when there is no owner, when the
// owner refuses or does not answer in time, and when the text itself is empty.
QString XServer::clipboardText(int timeoutMs)
{
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    auto owner = own(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, clipboard), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    // The test's own offer is returned directly, without a request to itself.
    if (owner->owner == m_selectionWindow)
        return m_clipboardOffer;
    const xcb_atom_t property = atom("E2E_SELECTION");
    // Reset before the request goes out, so that a notification from an earlier conversion does
    // not end the wait.
    m_selectionNotified = false;
    xcb_convert_selection(m_connection, selectionWindow(), clipboard, atom("UTF8_STRING"), property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    if (!waitFor([this] { return m_selectionNotified; }, timeoutMs) || m_selectionProperty == XCB_ATOM_NONE)
        return {};
    bool found = false;
    const QByteArray text = this->property(m_selectionWindow, "E2E_SELECTION", &found);
    // Removed after reading, so that the next conversion cannot find this text in its place.
    xcb_delete_property(m_connection, m_selectionWindow, property);
    xcb_flush(m_connection);
    return found ? QString::fromUtf8(text) : QString();
}

// What an owner of CLIPBOARD answers: the targets it has, or the text as UTF8_STRING.
void XServer::answerSelectionRequest(const xcb_selection_request_event_t &request)
{
    const xcb_atom_t targets = atom("TARGETS"), utf8 = atom("UTF8_STRING");
    // An old client names no property: the target is the property then.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    bool answered = false;
    if (request.owner == m_selectionWindow && request.selection == atom("CLIPBOARD")) {
        if (request.target == targets) {
            const xcb_atom_t offered[] = {targets, utf8};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
            answered = true;
        } else if (request.target == utf8) {
            const QByteArray text = m_clipboardOffer.toUtf8();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                quint32(text.size()), text.constData());
            answered = true;
            // Counts the times the text was handed over; a question for TARGETS does not count.
            ++m_clipboardTextsGiven;
        }
    }
    // A notification goes out for refused requests too, with no property in it: that is how a
    // requestor learns of a refusal, and without it the requestor would go on waiting.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
}

// Has the window manager answer a request about a probe window that is not mapped. It receives its
// events in order, so an answer shows that it has also received those the server sent it before.
// False after the timeout, as with no window manager to set the property. The probe is destroyed
// either way.
bool XServer::syncWithWindowManager(int timeoutMs)
{
    const xcb_window_t probe = xcb_generate_id(m_connection);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, probe, m_root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    sendToWindowManager(probe, "_NET_REQUEST_FRAME_EXTENTS", 0, 0);
    const bool answered = waitFor([&] {
        bool found = false;
        property(probe, "_NET_FRAME_EXTENTS", &found);
        return found;
    }, timeoutMs);
    xcb_destroy_window(m_connection, probe);
    xcb_flush(m_connection);
    return answered;
}

// Empties the X event queue into the members the waits look at, then lets Qt handle its own
// events. Without a connection only Qt's part runs. Each polled event is allocated by xcb and
// freed at the end of its round.
void XServer::processEvents()
{
    while (xcb_generic_event_t *event = m_connection ? xcb_poll_for_event(m_connection) : nullptr) {
        // The top bit marks an event sent by a client with SendEvent; it is masked off to get the
        // type.
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            answerSelectionRequest(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            m_selectionProperty = notify->property;
            m_selectionNotified = true;
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            // The name is read now, not at the moment of mapping, so it is the one the window has
            // when the event is handled.
            m_mappedNames << windowName(map->window);
        } else if (type == XCB_UNMAP_NOTIFY && (event->response_type & 0x80)) {
            // Only unmap events sent by a client count: a program that withdraws a window sends
            // one to the root, while the server's own also come when a window is merely hidden.
            const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
            if (unmap->event == m_root)
                m_withdrawn << unmap->window;
        } else if (type == XCB_CLIENT_MESSAGE && m_ping != XCB_ATOM_NONE) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // An answer counts when it arrives on the root with the ping protocol in its first
            // slot. The maximum keeps a late answer from pulling the stamp back.
            if (message->window == m_root && message->type == m_wmProtocols && message->data.data32[0] == m_ping)
                m_lastPingAnswered = std::max(m_lastPingAnswered, message->data.data32[1]);
        }
        std::free(event);
    }
    QCoreApplication::processEvents();
}

// Searches anew in each round, since the window may not exist yet or may be replaced while
// waiting. Returns the window that passed the check, or 0 after the timeout.
xcb_window_t XServer::waitForViewable(const QString &name, int timeoutMs)
{
    xcb_window_t window = 0;
    const bool viewable = waitFor([&] {
        window = findWindow(name);
        return window && isViewable(window);
    }, timeoutMs);
    return viewable ? window : 0;
}

// Events are processed ahead of each check, so the condition sees fresh state, and it is checked
// at least once even with a timeout of 0. The deadline comes after the check, so success in the
// last round still counts. A slow condition can overrun the timeout. Calls may nest, as ping()
// does inside settledCapture().
bool XServer::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        processEvents();
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}
