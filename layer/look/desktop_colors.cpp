// The desktop's request for high contrast, from wherever a desktop makes it (the portal's
// settings, the platform theme's palette, the GTK theme's name), and the palette it gives.
#include "desktop_colors.h"

#include "guard.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <cmath>
#include <optional>
#include <thread>
#include <utility>

namespace DesktopColors {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString kGnomeHighContrast = QStringLiteral("high-contrast");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kContrast = QStringLiteral("contrast");
// The appearance's preference for dark (1) or light (2): with high contrast asked, dark is the
// inverse scheme. It asks for no high contrast by itself.
const QString kColorScheme = QStringLiteral("color-scheme");

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor &from, const QColor &to, double t)
{
    const QColor a = from.toRgb(), b = to.toRgb();
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// One setting that the portal is asked for: its answer when it has come, and whether it came.
struct PortalSetting {
    QString space;
    QString key;
    std::optional<QDBusPendingCall> call; // once asked
    bool answered = false; // an answer, not an error
    bool done = false;     // the answer or the error is taken
    bool on = false;
};

// The portal's value of a setting: one variant in newer portals, a variant in a variant in
// xdg-desktop-portal 1.16 (Debian 12).
QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool isOn(const PortalSetting &setting, const QVariant &value)
{
    if (setting.key == kContrast || setting.key == kColorScheme)
        return value.canConvert<uint>() && value.toUInt() == 1;
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

} // namespace

// The one watcher of the desktop's colours, a child of the application object that goes with
// it. It is reached through a pointer that it clears itself as it goes.
class Watcher : public QObject {
    Q_OBJECT
public:
    Watcher() : QObject(QCoreApplication::instance())
    {
        s_instance = this;
        m_settings = {{kGnomeInterface, kGnomeHighContrast, {}}, {kAppearance, kContrast, {}}, {kAppearance, kColorScheme, {}}};
    }
    ~Watcher() override
    {
        if (m_asking.joinable())
            m_asking.join();
        if (s_instance == this)
            s_instance = nullptr;
    }
    static Watcher *instance() { return s_instance; }

    void start(const QPalette &classic)
    {
        m_classic = classic;
        // Only a theme that has a palette of its own tells of a change that matters here; the
        // filter sees every event of the program, so it is there only then.
        if (themeHasPalette()) {
            readPlatformPalette();
            qApp->installEventFilter(this);
        }
        // Without a session bus there is no portal, and asking would have the bus library
        // launch a bus of its own.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        // Connecting to the bus takes the better part of a millisecond, and more on a busy
        // machine: a thread of its own connects and asks while the forms are built, off the
        // way to the first frame.
        m_asking = std::thread([this] { ask(); });
    }

    void settle(QDeadlineTimer deadline)
    {
        if (m_settled)
            return;
        waitForAsking();
        // The answers come on Qt's bus thread: waiting for them here runs nothing of the
        // program's, and no event reaches the form before it is shown.
        while (!allAnswered() && !deadline.hasExpired())
            QThread::usleep(200);
        for (PortalSetting &setting : m_settings)
            if (setting.call && setting.call->isFinished())
                take(setting);
        m_settled = true;
        choose();
    }

    const QPalette *highContrast() const { return m_scheme ? &*m_scheme : nullptr; }
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

public slots:
    void settingChanged(const QDBusMessage &message)
    {
        guarded([&] {
            const QVariantList arguments = message.arguments();
            if (arguments.size() != 3)
                return;
            for (PortalSetting &setting : m_settings) {
                if (setting.space != arguments[0].toString() || setting.key != arguments[1].toString())
                    continue;
                setting.answered = setting.done = true;
                setting.on = isOn(setting, unwrapped(arguments[2]));
            }
            if (m_settled)
                choose();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt tells every window of a change of the platform theme (a KDE colour scheme chosen
        // in the desktop's settings); the palette is read again once, after them all.
        if (event->type() == QEvent::ThemeChange && !m_themeChangePending) {
            m_themeChangePending = true;
            QTimer::singleShot(0, this, [this] {
                guarded([&] {
                    m_themeChangePending = false;
                    readPlatformPalette();
                    if (m_settled)
                        choose();
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // On the asking thread: the calls are Qt's to send from any thread, and the portal's
    // signal reaches this object on its own thread.
    void ask()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // From any sender: naming the service would have Qt look up its owner, a round trip.
        bus.connect(QString(), kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QDBusMessage)));
        for (PortalSetting &setting : m_settings) {
            QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings, QStringLiteral("Read"));
            read << setting.space << setting.key;
            setting.call = bus.asyncCall(read);
        }
    }

    // Back on the object's thread, once the calls are out: each answer is taken when it comes.
    void waitForAsking()
    {
        if (!m_asking.joinable())
            return;
        m_asking.join();
        for (PortalSetting &setting : m_settings) {
            if (!setting.call)
                continue;
            auto *watcher = new QDBusPendingCallWatcher(*setting.call, this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, &setting](QDBusPendingCallWatcher *w) {
                guarded([&] {
                    take(setting);
                    if (m_settled)
                        choose();
                });
                w->deleteLater();
            });
        }
    }

    bool allAnswered() const
    {
        for (const PortalSetting &setting : m_settings)
            if (setting.call && !setting.call->isFinished())
                return false;
        return true;
    }

    void take(PortalSetting &setting)
    {
        if (setting.done || !setting.call)
            return;
        setting.done = true;
        const QDBusMessage reply = setting.call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return; // no portal, no such setting, or no answer in the call's own time
        setting.answered = true;
        setting.on = isOn(setting, unwrapped(reply.arguments().constFirst()));
    }

    // Whether Qt's platform theme may have a palette of the desktop's: KDE's, which Qt's own
    // KDE theme reads from the colour scheme, or one that the user names. Qt's generic theme
    // has none, and asking it for its palette costs a quarter of a MiB at start-up.
    static bool themeHasPalette()
    {
        return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive) ||
               !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
    }

    void readPlatformPalette()
    {
        // Only a palette that the platform theme gives counts (KDE's, from its colour
        // scheme); without one Qt's palette is the style's.
        const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
        const QPalette *palette = theme ? theme->palette(QPlatformTheme::SystemPalette) : nullptr;
        m_platformPalette.reset();
        if (palette && isHighContrast(*palette))
            m_platformPalette = withReadableRoles(*palette);
    }

    // Where no portal answers, the GTK theme's name says what GNOME and other GTK desktops
    // chose: GTK_THEME, then GTK 3's settings file.
    static std::optional<bool> gtkThemeInverse()
    {
        QString name = qEnvironmentVariable("GTK_THEME");
        if (name.isEmpty()) {
            QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
            if (config.isEmpty())
                config = QDir::homePath() + QStringLiteral("/.config");
            const QString path = config + QStringLiteral("/gtk-3.0/settings.ini");
            if (!QFile::exists(path))
                return std::nullopt;
            QSettings ini(path, QSettings::IniFormat);
            name = ini.value(QStringLiteral("Settings/gtk-theme-name")).toString();
        }
        if (!name.contains(QLatin1String("HighContrast"), Qt::CaseInsensitive))
            return std::nullopt;
        // "HighContrastInverse", or the theme's dark variant ("HighContrast:dark").
        return name.contains(QLatin1String("Inverse"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(":dark"));
    }

    void choose()
    {
        bool portalAnswered = false, portalAsks = false, prefersDark = false;
        for (const PortalSetting &setting : m_settings) {
            portalAnswered |= setting.answered;
            (setting.key == kColorScheme ? prefersDark : portalAsks) |= setting.answered && setting.on;
        }
        std::optional<QPalette> scheme;
        if (m_platformPalette)
            scheme = m_platformPalette;
        else if (portalAsks)
            // GNOME's portal has no word for the inverse scheme: the theme the user names, or
            // the appearance's preference for dark, says it.
            scheme = withReadableRoles(gnomeHighContrast(prefersDark || gtkThemeInverse().value_or(false)));
        else if (!portalAnswered)
            if (const std::optional<bool> inverse = gtkThemeInverse())
                scheme = withReadableRoles(gnomeHighContrast(*inverse));
        if (scheme == m_scheme)
            return;
        m_scheme = std::move(scheme);
        QApplication::setPalette(m_scheme ? *m_scheme : m_classic);
        if (m_changed)
            m_changed();
    }

    static inline Watcher *s_instance = nullptr;
    std::vector<PortalSetting> m_settings;
    QPalette m_classic;
    std::optional<QPalette> m_platformPalette;
    std::optional<QPalette> m_scheme;
    std::function<void()> m_changed;
    bool m_settled = false;
    bool m_themeChangePending = false;
    std::thread m_asking;
};

void start(const QPalette &classic)
{
    if (!Watcher::instance())
        (new Watcher)->start(classic);
}

void settle(QDeadlineTimer deadline)
{
    if (Watcher *watcher = Watcher::instance())
        watcher->settle(deadline);
}

const QPalette *highContrast()
{
    const Watcher *watcher = Watcher::instance();
    return watcher ? watcher->highContrast() : nullptr;
}

void setChangeHandler(std::function<void()> handler)
{
    if (Watcher *watcher = Watcher::instance())
        watcher->setChangeHandler(std::move(handler));
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor standingOut(const QColor &color, const QColor &background, double ratio)
{
    if (contrast(color, background) >= ratio)
        return color.toRgb();
    // Towards whichever end stands further from the background.
    const QColor end = contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    // The least step that reaches the ratio: contrast grows steadily along the way.
    double low = 0, high = 1;
    for (int i = 0; i < 20; ++i) {
        const double mid = (low + high) / 2;
        (contrast(mixed(color, end, mid), background) >= ratio ? high : low) = mid;
    }
    return mixed(color, end, high);
}

namespace {
// A text colour and its background at `ratio`: the text moves first, and where it cannot
// reach it, the background moves the other way.
void keepReadable(QPalette &p, QPalette::ColorGroup group, QPalette::ColorRole text, QPalette::ColorRole background, double ratio)
{
    QColor fg = standingOut(p.color(group, text), p.color(group, background), ratio);
    QColor bg = p.color(group, background);
    if (contrast(fg, bg) < ratio)
        bg = standingOut(bg, fg, ratio);
    p.setColor(group, text, fg);
    p.setColor(group, background, bg);
}
} // namespace

QPalette withReadableRoles(QPalette p)
{
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        // The selection stands out from the field it is drawn in, focused or not.
        p.setColor(group, QPalette::Highlight,
                   standingOut(p.color(group, QPalette::Highlight), p.color(group, QPalette::Base), 3.0));
        for (auto [text, background] : {std::pair{QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
                                        {QPalette::ButtonText, QPalette::Button},
                                        {QPalette::HighlightedText, QPalette::Highlight}})
            keepReadable(p, group, text, background, 7.0);
    }
    // A disabled control keeps the active face, fields and selection, as the classic scheme
    // does; only its text turns grey.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor face = p.color(group, QPalette::Button);
        // An edge the desktop leaves short of 3:1 is one pixel thin: it is taken well past it.
        for (auto edge : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            if (contrast(p.color(group, edge), face) < 3.0)
                p.setColor(group, edge, standingOut(p.color(group, edge), face, 4.5));
        p.setColor(group, QPalette::PlaceholderText, standingOut(p.color(group, QPalette::PlaceholderText), face, 3.0));
    }
    const QColor face = p.color(QPalette::Disabled, QPalette::Button);
    for (auto text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, text, standingOut(p.color(QPalette::Disabled, text), face, 3.0));
    // A menu's disabled item under the highlight shows its grey text on the disabled
    // selection: that selection moves away from the face, so that it still stands out from
    // the menu, as far as the grey needs to read on it.
    const QColor grey = p.color(QPalette::Disabled, QPalette::Text);
    const QColor away = contrast(Qt::black, face) >= contrast(Qt::white, face) ? QColor(Qt::black) : QColor(Qt::white);
    const QColor selection = p.color(QPalette::Disabled, QPalette::Highlight);
    for (int step = 1; step <= 20 && contrast(p.color(QPalette::Disabled, QPalette::Highlight), grey) < 3.0; ++step)
        p.setColor(QPalette::Disabled, QPalette::Highlight, mixed(selection, away, step / 20.0));
    return p;
}

bool isHighContrast(const QPalette &p)
{
    for (auto [text, background] : {std::pair{QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
                                    {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight}})
        if (contrast(p.color(QPalette::Active, text), p.color(QPalette::Active, background)) < 7.0)
            return false;
    return true;
}

QPalette gnomeHighContrast(bool inverse)
{
    // GTK 3's HighContrast and HighContrastInverse themes (libgtk-3-0's resources, as GNOME
    // draws its own windows): foreground on background, text on base, the selection, the
    // insensitive text and the borders.
    struct Theme {
        QRgb fg, bg, text, base, selectedBg, selectedFg, insensitive, borders;
    };
    static constexpr Theme light = {0x272c2e, 0xfdfdfc, 0x000000, 0xffffff, 0x1b6acb, 0xffffff, 0x929495, 0x877b6e};
    static constexpr Theme dark = {0xf3f3f1, 0x303030, 0xffffff, 0x2d2d2d, 0x0f3b71, 0xffffff, 0x919191, 0x686868};
    const Theme &t = inverse ? dark : light;
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, QRgb rgb) { p.setColor(role, QColor(rgb)); };
    set(QPalette::Window, t.bg);
    set(QPalette::Button, t.bg);
    set(QPalette::WindowText, t.fg);
    set(QPalette::ButtonText, t.fg);
    set(QPalette::Base, t.base);
    set(QPalette::AlternateBase, t.base);
    set(QPalette::Text, t.text);
    set(QPalette::Highlight, t.selectedBg);
    set(QPalette::HighlightedText, t.selectedFg);
    set(QPalette::ToolTipBase, t.bg);
    set(QPalette::ToolTipText, t.fg);
    set(QPalette::BrightText, t.selectedFg);
    set(QPalette::PlaceholderText, t.insensitive);
    // GNOME draws every edge in its border colour; the classic bevel has four, the outer
    // ones in the text colour and the bright ones in the face's.
    set(QPalette::Light, t.base);
    set(QPalette::Midlight, t.bg);
    set(QPalette::Mid, t.borders);
    set(QPalette::Dark, t.borders);
    set(QPalette::Shadow, t.fg);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(t.insensitive));
    return p;
}

} // namespace DesktopColors

#include "desktop_colors.moc"
