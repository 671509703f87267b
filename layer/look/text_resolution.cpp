// The desktop's text resolution followed while the program runs: X11's Xft.dpi watched on the
// root window, GNOME's text scaling asked of its portal on Wayland, and each change taken to Qt
// and the windows.
#include "text_resolution.h"

#include "device_scale.h"
#include "guard.h"
#include "window_system.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QBackingStore>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <private/qhighdpiscaling_p.h>
#include <private/qwindow_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace TextResolution {

namespace {

std::function<void()> s_changed;
QtMessageHandler s_forwardTo = nullptr;

// Qt warns that its global factor is meant to be set before there are windows; the windows
// are taken through the change here, as through a move to a screen of another resolution.
void withoutFactorWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QHighDpiScaling::setFactor:")))
        return;
    if (s_forwardTo)
        s_forwardTo(type, context, message);
}

// The text resolution that the window is laid out for now: the screen's resolution times
// Qt's factor (120 at factor 1, 96 at 1.5 for 144).
double current(QScreen *screen)
{
    return std::round(screen->logicalDotsPerInchY() * QHighDpiScaling::factor(screen));
}

// Qt's factor for the screen and the resolution it reports, as a start at `dpi` has them.
void setQtScaling(QScreen *screen, double dpi)
{
    using Policy = Qt::HighDpiScaleFactorRoundingPolicy;
    // With Qt's scaling turned off (QT_ENABLE_HIGHDPI_SCALING=0) the form scales itself at any
    // resolution, as at start.
    bool set = false;
    const bool scalingOff = qEnvironmentVariableIntValue("QT_ENABLE_HIGHDPI_SCALING", &set) <= 0 && set;
    const bool formScales = scalingOff || dpi <= DeviceScale::FormScalingLimitDpi;
    const double factor = formScales ? 1 : dpi / DeviceScale::BaseDpi;
    const double logical = formScales ? dpi : DeviceScale::BaseDpi;
    // Qt's factor is its global one times the screen's own, which Qt 6.4 makes of the
    // resolution that the platform gave at start, rounded by the policy; while any factor is
    // other than 1, the resolution the screen reports follows from the two. The first policy
    // that reports the one wanted is taken (any does, after a start at 96 dpi).
    const QPlatformScreen *platform = screen->handle();
    const double raw = QPlatformScreen::overrideDpi(platform->logicalDpi()).first / platform->logicalBaseDpi().first;
    const Policy policies[] = {formScales ? Policy::Floor : Policy::PassThrough, Policy::PassThrough, Policy::Floor,
                               Policy::Ceil, Policy::RoundPreferFloor};
    s_forwardTo = qInstallMessageHandler(withoutFactorWarning);
    for (const Policy policy : policies) {
        if (scalingOff)
            break;
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(policy);
        QHighDpiScaling::setGlobalFactor(factor / QHighDpiScaling::roundScaleFactor(raw));
        if (!QHighDpiScaling::isActive() || std::abs(QHighDpiScaling::logicalDpi(screen).second - logical) < 0.5)
            break;
        if (policy == policies[std::size(policies) - 1]) { // none does: the factor at least
            QGuiApplication::setHighDpiScaleFactorRoundingPolicy(policies[0]);
            QHighDpiScaling::setGlobalFactor(factor / QHighDpiScaling::roundScaleFactor(raw));
        }
    }
    qInstallMessageHandler(s_forwardTo);
    // Qt's own news of a screen's new resolution, taken at once.
    QWindowSystemInterface::handleScreenLogicalDotsPerInchChange(screen, logical, logical);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::ExcludeUserInputEvents);
}

// The one watcher of the desktop's text size, a child of the application object that goes
// with it: X11's resources through Qt's own events of the root window, or the portal's
// setting.
class Watcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    Watcher() : QObject(QCoreApplication::instance()) { s_instance = this; }
    ~Watcher() override
    {
        if (m_asking.joinable())
            m_asking.join();
        if (s_instance == this)
            s_instance = nullptr;
    }
    static Watcher *instance() { return s_instance; }

    void start()
    {
        // Under X11 Xft.dpi is the one source: GNOME sets it from the same factor.
        switch (WindowSystem::platform()) {
        case WindowSystem::Platform::X11: watchResources(); break;
        case WindowSystem::Platform::Wayland: askPortal(); break;
        default: break;
        }
    }

    void settle(QDeadlineTimer deadline)
    {
        if (m_settled)
            return;
        m_settled = true;
        waitForAsking();
        if (!m_read)
            return;
        // The answer comes on Qt's bus thread: waiting here runs nothing of the program's.
        while (!m_read->isFinished() && !deadline.hasExpired())
            QThread::usleep(200);
        if (m_read->isFinished())
            takeReply();
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        // Qt has the root window's property changes sent to it; the resources are read again
        // once, after every change that has come meanwhile.
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->atom == XCB_ATOM_RESOURCE_MANAGER && notify->window == m_root && !m_resourcesPending) {
            m_resourcesPending = true;
            QTimer::singleShot(0, this, [this] {
                guarded([this] {
                    m_resourcesPending = false;
                    readResources();
                });
            });
        }
        return false;
    }

public slots:
    void settingChanged(const QDBusMessage &message)
    {
        guarded([&] {
            const QVariantList arguments = message.arguments();
            if (arguments.size() == 3 && arguments[0].toString() == kGnomeInterface && arguments[1].toString() == kTextScaling)
                takeFactor(arguments[2]);
        });
    }

private:
    void watchResources()
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return;
        m_connection = x11->connection();
        // The root window of Qt's screen, whose property changes Qt already has sent to it.
        QScreen *screen = QGuiApplication::primaryScreen();
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (!screen || !native)
            return;
        m_root = xcb_window_t(quintptr(native->nativeResourceForScreen("rootwindow", screen)));
        if (!m_root)
            return;
        qApp->installNativeEventFilter(this);
    }

    void readResources()
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, m_root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 20);
        const std::unique_ptr<xcb_get_property_reply_t, void (*)(void *)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), std::free);
        std::optional<DeviceScale::XftDpi> xft;
        if (reply)
            xft = DeviceScale::xftDpiIn(std::string_view(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                                         std::size_t(std::max(0, xcb_get_property_value_length(reply.get())))));
        // Only a change of Xft.dpi counts: a theme's resources change nothing, and a refused
        // value is told once.
        const QByteArray text = xft ? QByteArray(xft->text) : QByteArray();
        if (m_resourcesKnown && text == m_xftText)
            return;
        m_resourcesKnown = true;
        m_xftText = text;
        changeTo(xft ? DeviceScale::plausibleTextResolution(xft->dpi, "Xft.dpi", xft->text) : DeviceScale::BaseDpi);
    }

    void askPortal()
    {
        // Without a session bus there is no portal, and asking would have the bus library
        // launch a bus of its own.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        // As the desktop's colours are asked for: on a thread of its own while the forms are
        // built, the bus connection off the way to the first frame.
        m_asking = std::thread([this] {
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!bus.isConnected())
                return;
            bus.connect(QString(), kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                        SLOT(settingChanged(QDBusMessage)));
            QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings, QStringLiteral("Read"));
            read << kGnomeInterface << kTextScaling;
            m_read = bus.asyncCall(read);
        });
    }

    // Back on the object's thread, once the call is out: its answer is taken when it comes.
    void waitForAsking()
    {
        if (!m_asking.joinable())
            return;
        m_asking.join();
        if (!m_read)
            return;
        auto *watcher = new QDBusPendingCallWatcher(*m_read, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            guarded([this] { takeReply(); });
            w->deleteLater();
        });
    }

    void takeReply()
    {
        if (m_replyTaken || !m_read)
            return;
        m_replyTaken = true;
        const QDBusMessage reply = m_read->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            takeFactor(reply.arguments().constFirst());
    }

    // The portal's value: one variant in newer portals, a variant in a variant in
    // xdg-desktop-portal 1.16 (Debian 12).
    void takeFactor(QVariant value)
    {
        for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
            value = value.value<QDBusVariant>().variant();
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (!ok || !std::isfinite(factor) || factor <= 0)
            return;
        const QByteArray text = QByteArray::number(factor);
        changeTo(DeviceScale::plausibleTextResolution(DeviceScale::BaseDpi * factor, "text-scaling-factor", text.constData()));
    }

    static void changeTo(double dpi)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (screen && current(screen) != dpi)
            TextResolution::apply(dpi);
    }

    static inline Watcher *s_instance = nullptr;
    static inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kTextScaling = QStringLiteral("text-scaling-factor");
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_resourcesPending = false;
    bool m_resourcesKnown = false;
    QByteArray m_xftText;
    std::optional<QDBusPendingCall> m_read;
    bool m_replyTaken = false;
    bool m_settled = false;
    std::thread m_asking;
};

void followParentFonts(QWidget *widget)
{
    if (!widget->isWindow() && !widget->testAttribute(Qt::WA_SetFont))
        widget->setFont(QFont());
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            followParentFonts(w);
}

} // namespace

void start()
{
    if (!Watcher::instance() && DeviceScale::followsDesktop())
        (new Watcher)->start();
}

void settle(QDeadlineTimer deadline)
{
    if (Watcher *watcher = Watcher::instance())
        watcher->settle(deadline);
}

void apply(double dpi)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->handle())
        return;
    // Each window keeps its place and size in its own units: where the factor changes, the
    // window grows or shrinks on the screen, as a start at that resolution opens it.
    struct Kept {
        QPointer<QWindow> window;
        QRect geometry;
    };
    std::vector<Kept> kept;
    for (QWindow *window : QGuiApplication::allWindows())
        if (window->handle())
            kept.push_back({window, window->geometry()});
    setQtScaling(screen, dpi);
    for (const Kept &k : kept)
        if (k.window && k.window->geometry() != k.geometry)
            k.window->setGeometry(k.geometry);
    // The pictures of the windows are made again at the new factor.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() && widget->windowHandle()->handle())
            if (QBackingStore *store = widget->backingStore())
                store->resize(widget->size());
    // Then what Qt does for a window that has reached a screen of another resolution: every
    // widget takes its fonts at the new resolution, and the window is drawn again.
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->handle())
            QWindowPrivate::get(window)->emitScreenChangedRecursion(window->screen());
    // Qt 6.4 takes each widget's font at the new resolution as the widget's own, inherited
    // parts included, so that a later change of its parent's font would no longer reach it:
    // a widget without a font of its own follows its parent's again, from the window down.
    for (QWidget *widget : QApplication::topLevelWidgets())
        followParentFonts(widget);
    if (s_changed)
        s_changed();
    // Qt's screen change above draws each window at once, in the layout from before the change
    // with the fonts of after it; the forms' new layout then only asks for its moved and resized
    // areas to be drawn later, and on a busy machine parts of that first picture (an edit of the
    // old height) were seen to stay on the screen. Each window is drawn again whole, now that
    // the layout is the new one.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            widget->repaint();
}

void setChangeHandler(std::function<void()> handler) { s_changed = std::move(handler); }

} // namespace TextResolution

#include "text_resolution.moc"
