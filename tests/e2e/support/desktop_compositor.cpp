// Starts mutter or kwin_wayland headless and drives them through their own services.
#include "desktop_compositor.h"

#include "program_process.h"
#include "weston_session.h"
#include "x_server.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/mount.h>
#include <poll.h>
#include <unistd.h>

// Where a KWin script sends what it found: a service of the test's on the session bus.
class ScriptReports : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.e2e.ScriptReports")
public:
    // Grows by one entry for each report and is not cleared here: runKWinScript() notes its length
    // before a script starts and takes the entry at that index as the answer.
    QStringList reports;
public slots:
    // The bus reaches it as an exported slot. It takes a single string, so a script with several
    // results joins them with newlines and runKWinScript() splits them again.
    void report(const QString &text) { reports << text; }
};

namespace {
// The service's name on the bus and the interface's name at once: the scripts pass it to callDBus
// for both, so it must stay equal to the class info of ScriptReports.
constexpr char kReportService[] = "org.e2e.ScriptReports";
// Linux input codes of mutter's close key, Alt+F4.
constexpr quint32 kLeftAlt = 56, kF4 = 62;
} // namespace

DesktopCompositor::DesktopCompositor(Kind kind) : m_kind(kind) { endWithTheTest(m_process); }

QDBusMessage DesktopCompositor::call(const QString &service, const QString &path, const QString &interface,
                                     const QString &method, const QVariantList &arguments)
{
    // A plain call: an interface object would read the service's introspection and keep a
    // meta-object of it with the connection.
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks for at most 20 seconds. A failure comes back as an error message, which callers
    // detect by putting the result into a QDBusReply. It needs m_bus, so start() must have
    // connected first.
    return m_bus->call(message, QDBus::Block, 20000);
}

namespace {

// The document portal, which the bus starts with the desktop portal that the program asks for
// its settings, mounts its file system as "doc" in the runtime folder it is given: the bus's
// own, or the one the compositor hands the bus for the session's services. The mount outlives
// the session and would keep the folder from being removed: it is let go (lazily, as the
// portal may still be running) and its mount point removed.
void releaseDocumentPortal(const QString &folder)
{
    // With an empty folder the path below would be the relative "doc", in whatever directory the
    // test runs in.
    if (folder.isEmpty())
        return;
    const QString documents = QDir(folder).filePath(QStringLiteral("doc"));
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return;
    // The mount point is a field of its own between two spaces. With both in the pattern, a mount
    // at /run/a/doc2 is not taken for /run/a/doc.
    const QByteArray mountPoint = ' ' + QFile::encodeName(documents) + ' ';
    // The direct unmount needs privileges; where it is refused, fusermount3 does it for an
    // ordinary user. If nothing is mounted there, neither is tried.
    if (mounts.readAll().contains(mountPoint) && ::umount2(QFile::encodeName(documents).constData(), MNT_DETACH) != 0) {
        QProcess unmount;
        unmount.start(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), documents});
        unmount.waitForFinished(5000);
    }
    // Removes an empty directory only, so files below a mount that could not be let go are not
    // touched.
    QDir().rmdir(documents);
}

} // namespace

// The compositor ends first, then the mounts are let go. Both must happen in this body:
// m_runtimeDir removes its folder when the members are destroyed afterwards, and a mount still in
// it would prevent that.
DesktopCompositor::~DesktopCompositor()
{
    if (m_bus)
        QDBusConnection::disconnectFromBus(m_bus->name());
    stopProcess(m_process);
    releaseDocumentPortal(m_runtimeDir.path());
    // The bus's folder: where its address points ("unix:path=FOLDER/dbus-...,guid=...").
    const QString path = m_busAddress.section(QLatin1Char(','), 0, 0).section(QStringLiteral("unix:path="), 1);
    // For "unix:path=/tmp/a/dbus-1,guid=5" the path is /tmp/a/dbus-1 and the folder /tmp/a. An
    // address of another kind, such as an abstract socket, leaves the path empty and there is
    // nothing to release.
    if (!path.isEmpty())
        releaseDocumentPortal(QFileInfo(path).path());
}

bool DesktopCompositor::start(const QString &busAddress, const QStringList &dataDirs)
{
    // Kept before anything can fail, as the destructor finds the bus's folder by it and prepare()
    // hands it to the programs.
    m_busAddress = busAddress;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these the compositor sees nothing of the display or session that the test itself was
    // started from.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    // The Wayland socket is made in this folder under m_socketName: the wait below looks for it
    // there, and prepare() gives clients the same pair.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    QStringList dirs = dataDirs;
    // Earlier folders win, so the test's own entries hide installed ones. With dataDirs of /t and
    // the variable unset, the result is /t:/usr/local/share:/usr/share.
    dirs << qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':'));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), dirs.join(QLatin1Char(':')));
    // Errors and ordinary output go into one file, which log() reads while the compositor runs or
    // after it has ended; there is no pipe that would have to be emptied.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_runtimeDir.filePath(QStringLiteral("compositor.log")));

    if (m_kind == Kind::Mutter) {
        const QString mutter = QStandardPaths::findExecutable(QStringLiteral("mutter"));
        if (mutter.isEmpty()) {
            m_error = QStringLiteral("mutter is not installed (apt-get install mutter)");
            return false;
        }
        m_process.setProcessEnvironment(env);
        // The monitor's size must agree with output(), as must the one in startKWin(). The
        // socket's name is given rather than left to mutter, so that the test knows it beforehand.
        m_process.start(mutter, {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                                 QStringLiteral("--virtual-monitor"), QStringLiteral("1280x1024"),
                                 QStringLiteral("--wayland-display=") + m_socketName});
    } else if (!startKWin(env)) {
        return false;
    }
    if (!m_process.waitForStarted(kWindowTimeoutMs)) {
        m_error = name() + QStringLiteral(" did not start");
        return false;
    }
    // Qt shares connections by name, and a name in use would return the existing one. The object's
    // address in it gives each compositor living at the same time its own connection.
    m_bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("desktop-compositor-%1").arg(quintptr(this)));
    if (!m_bus->isConnected()) {
        m_error = QStringLiteral("cannot reach the session bus: ") + m_bus->lastError().message();
        return false;
    }
    // Up when its socket is there and its own services are on the bus: mutter's remote
    // desktop, KWin's scripting.
    const QString service = m_kind == Kind::Mutter ? QStringLiteral("org.gnome.Mutter.RemoteDesktop")
                                                   : QStringLiteral("org.kde.KWin");
    // A compositor that has exited ends the wait too, instead of using up the whole timeout; the
    // state is therefore looked at again below before it counts as up.
    const bool up = WestonSession::waitFor([&] {
        return m_process.state() == QProcess::NotRunning ||
               (QFile::exists(m_runtimeDir.filePath(m_socketName)) &&
                m_bus->interface()->isServiceRegistered(service).value());
    }, kWindowTimeoutMs);
    if (!up || m_process.state() == QProcess::NotRunning) {
        m_error = name() + QStringLiteral(" did not come up; its log:\n") + log();
        return false;
    }
    if (m_kind == Kind::KWin) {
        // Made for KWin alone. Under mutter the pointer stays null, so windows() and closeWindow()
        // must turn away from runKWinScript() there.
        m_reports = std::make_unique<ScriptReports>();
        if (!m_bus->registerService(QString::fromLatin1(kReportService)) ||
            !m_bus->registerObject(QStringLiteral("/"), m_reports.get(), QDBusConnection::ExportAllSlots)) {
            m_error = QStringLiteral("cannot offer the scripts' report service on the bus");
            return false;
        }
    }
    return true;
}

// True means only that the launch was requested; start() then waits for the process, its socket
// and its service, as for mutter.
bool DesktopCompositor::startKWin(QProcessEnvironment env)
{
    // kwin_wayland carries a file capability (cap_sys_resource) that a container may not
    // grant, and then cannot be executed at all; a plain copy runs, under the same name, by
    // which alone KWin takes its own Qt platform.
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty()) {
        m_error = QStringLiteral("kwin_wayland is not installed (apt-get install kwin-wayland breeze)");
        return false;
    }
    const QString copy = m_runtimeDir.filePath(QStringLiteral("bin/kwin_wayland"));
    // QFile::copy refuses a target that exists, so KWin can be started only once for each object.
    if (!QDir().mkpath(m_runtimeDir.filePath(QStringLiteral("bin"))) || !QFile::copy(installed, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_error = QStringLiteral("cannot copy ") + installed;
        return false;
    }
    // The screenshots a test takes are allowed without the desktop's permission prompt.
    env.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    // Its configuration and caches in the session's folder, not the tester's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtimeDir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_runtimeDir.filePath(QStringLiteral("cache")));
    m_process.setProcessEnvironment(env);
    m_process.start(copy, {QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"), QStringLiteral("--socket"),
                           m_socketName, QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--height"),
                           QStringLiteral("1024")});
    return true;
}

void DesktopCompositor::prepare(ProgramProcess &program) const
{
    program.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    program.setEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    program.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), m_socketName);
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
}

// Loads the source as a script, runs it and returns the lines of its report. A script must report
// even when it finds nothing, or the wait runs for its full ten seconds. No value means that it
// failed; an empty list means that it ran and had nothing to tell.
std::optional<QStringList> DesktopCompositor::runKWinScript(const QString &source)
{
    // The counter gives each run its own file and plugin name, script-1.js with e2e-1 and then
    // script-2.js with e2e-2, so that a run cannot meet an earlier one's script in KWin.
    const QString path = m_runtimeDir.filePath(QStringLiteral("script-%1.js").arg(++m_scripts));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0)
        return std::nullopt;
    // Closing writes out what is still buffered; KWin opens the file by its path in the next step.
    file.close();
    const auto scripting = [&](const QString &method, const QVariantList &arguments = {}) {
        return call(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                    method, arguments);
    };
    const QString plugin = QStringLiteral("e2e-%1").arg(m_scripts);
    const QDBusReply<int> id = scripting(QStringLiteral("loadScript"), {path, plugin});
    if (!id.isValid() || id.value() < 0)
        return std::nullopt;
    // Counted before the start, since the report may arrive at any moment after it.
    const qsizetype before = m_reports->reports.size();
    scripting(QStringLiteral("start"));
    const bool reported = WestonSession::waitFor([&] { return m_reports->reports.size() > before; }, 10000);
    // Unloaded whether it reported or not, so that scripts do not pile up in KWin over a test.
    scripting(QStringLiteral("unloadScript"), {plugin});
    if (!reported)
        return std::nullopt;
    const QString report = m_reports->reports.value(before);
    // Splitting an empty string would give one empty line, not none.
    return report.isEmpty() ? QStringList() : report.split(QLatin1Char('\n'));
}

std::optional<QList<DesktopCompositor::Window>> DesktopCompositor::windows(const QString &title)
{
    if (m_kind != Kind::KWin)
        return std::nullopt;
    // One line a window: pid active maximized width height uuid desktopFileName.
    const QString source = QStringLiteral(R"(
const lines = [];
for (const c of workspace.clientList()) {
    if (c.caption !== %1) continue;
    const area = workspace.clientArea(KWin.MaximizeArea, c);
    const g = c.frameGeometry;
    const maximized = g.x === area.x && g.y === area.y && g.width === area.width && g.height === area.height;
    lines.push([c.pid, c.active ? 1 : 0, maximized ? 1 : 0, g.width, g.height, c.internalId, c.desktopFileName].join(" "));
}
callDBus("%2", "/", "%2", "report", lines.join("\n"));
)").arg(QStringLiteral("\"%1\"").arg(title), QString::fromLatin1(kReportService));
    // A window arrives as, for example, "41 1 0 800 600 {u} My App": process 41, active, not
    // maximized, 800 by 600 with its frame.
    const std::optional<QStringList> lines = runKWinScript(source);
    if (!lines)
        return std::nullopt;
    QList<Window> out;
    for (const QString &line : *lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 6)
            continue;
        Window w;
        w.pid = f[0].toLongLong();
        w.active = f[1] == QLatin1String("1");
        w.maximized = f[2] == QLatin1String("1");
        w.frame = QSize(f[3].toInt(), f[4].toInt());
        w.uuid = f[5];
        // The name comes last because it may contain spaces: "My" and "App", the fields from the
        // seventh on, are joined to "My App" again. It may also be empty, which is why six fields
        // are enough above.
        w.desktopFileName = f.mid(6).join(QLatin1Char(' '));
        out << w;
    }
    return out;
}

bool DesktopCompositor::closeWindow(const QString &title)
{
    // The title plays no part here: the keys reach whichever window is active, so the caller must
    // have the right one active. True then means that mutter took the keys, not that a window
    // closed.
    if (m_kind == Kind::Mutter)
        return pressMutterKeys({kLeftAlt, kF4});
    const QString source = QStringLiteral(R"(
let closed = 0;
for (const c of workspace.clientList()) {
    if (c.caption === %1) { c.closeWindow(); ++closed; }
}
callDBus("%2", "/", "%2", "report", "" + closed);
)").arg(QStringLiteral("\"%1\"").arg(title), QString::fromLatin1(kReportService));
    const std::optional<QStringList> lines = runKWinScript(source);
    // The script reports how many windows it closed: "2" gives true, while "0" or no report at all
    // gives false.
    return lines && lines->value(0).toInt() > 0;
}

bool DesktopCompositor::pressMutterKeys(const QList<quint32> &keys)
{
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    const QString sessionInterface = service + QStringLiteral(".Session");
    // One remote-desktop session serves all later key presses. Its path is stored only after Start
    // succeeded, so a failed attempt is made anew at the next call.
    if (m_remoteDesktopSession.isEmpty()) {
        const QDBusReply<QDBusObjectPath> session =
            call(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service, QStringLiteral("CreateSession"));
        if (!session.isValid())
            return false;
        if (!QDBusReply<void>(call(service, session.value().path(), sessionInterface, QStringLiteral("Start"))).isValid())
            return false;
        m_remoteDesktopSession = session.value().path();
    }
    // The variants' types make up the D-Bus signature, an unsigned 32-bit number and a boolean, so
    // the code has to stay a quint32.
    const auto key = [&](quint32 code, bool pressed) {
        return QDBusReply<void>(call(service, m_remoteDesktopSession, sessionInterface, QStringLiteral("NotifyKeyboardKeycode"),
                                     {code, pressed}))
            .isValid();
    };
    // Pressed in the order given and released in reverse: Alt down, F4 down, F4 up, Alt up. F4
    // thus arrives while Alt is held.
    for (quint32 code : keys)
        if (!key(code, true))
            return false;
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        if (!key(*it, false))
            return false;
    return true;
}

QImage DesktopCompositor::captureWindow(const QString &uuid)
{
    if (m_kind != Kind::KWin)
        return {};
    int fds[2];
    // Closed on exec, so that a program started meanwhile does not inherit the writing end and
    // keep the read loop from seeing the end of the data.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const QVariantMap options{{QStringLiteral("include-decoration"), true}, {QStringLiteral("include-cursor"), false},
                              {QStringLiteral("native-resolution"), true}};
    // The message carries a duplicate of the writing end, which goes with it. Once our own is
    // closed as well, only KWin holds one, and the read below ends when KWin closes it.
    const QDBusReply<QVariantMap> reply =
        call(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"),
             QStringLiteral("CaptureWindow"), {uuid, options, QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))});
    ::close(fds[1]);
    if (!reply.isValid()) {
        ::close(fds[0]);
        return {};
    }
    // KWin writes the pixels from a thread of its own once it has answered; read to the end.
    QByteArray data;
    char buffer[65536];
    for (;;) {
        // The ten seconds apply to each wait for more data, not to the whole picture. A timeout
        // leaves the data short, which the size check below turns into a null image.
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fds[0]);
    const QVariantMap r = reply.value();
    const int width = r.value(QStringLiteral("width")).toInt(), height = r.value(QStringLiteral("height")).toInt();
    const int stride = r.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(r.value(QStringLiteral("format")).toInt());
    // QImage would read stride times height bytes without checking: with a stride of 3200 and 600
    // rows, 1920000 bytes have to be there.
    if (width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height)
        return {};
    // The image made here only points into data, which is gone on return; the copy owns its
    // pixels.
    return QImage(reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format).copy();
}

QString DesktopCompositor::log() const
{
    QFile file(m_runtimeDir.filePath(QStringLiteral("compositor.log")));
    // The last 6000 bytes at most, as a failure shows at the end of the log; empty if there is no
    // file yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(6000)) : QString();
}

#include "desktop_compositor.moc"
