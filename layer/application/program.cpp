// What the program's application object stands on, brought up at its first use and taken
// down when its Run() has finished with the forms.
#include "program.h"

#include "device_scale.h"
#include "exceptions.h"
#include "session_end.h"
#include "wayland_buffers.h"
#include "window_system.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client-core.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The last resort for an error that the layer's own guards (guard.h) did not catch: it has
// crossed Qt's code on its way here, and Qt supports nothing after that but leaving the loop.
// The application object reports it once the loop has ended, and the program ends with 1.
class LayerApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (!Application)
                std::terminate(); // nobody left to tell: the end of an error that nothing catches
            Application->abandonLoop(std::current_exception());
            return false;
        }
    }
};

// The process's arguments, as the kernel keeps them: the entry hands the application
// object none. Without /proc, the program's name alone.
std::vector<QByteArray> processArguments()
{
    std::vector<QByteArray> arguments;
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        QByteArray all = cmdline.readAll();
        if (all.endsWith('\0'))
            all.chop(1);
        for (const QByteArray &argument : all.split('\0'))
            arguments.push_back(argument);
    }
    if (arguments.empty() || arguments.front().isEmpty())
        arguments.assign(1, QByteArray(program_invocation_name));
    return arguments;
}

// The executable's file name, for messages; a plain array, so that nothing is left to
// destroy when the process ends.
char s_programName[256] = "program";
bool s_startingQt = false;
QtMessageHandler s_previousHandler = nullptr;

// Each platform that Qt tried and could not start, as Qt said it before its fatal message: the
// cause that message is explained by. Plain arrays, so that nothing is left to destroy when
// the process ends.
enum class PlatformFailure { Unreachable, Missing, Unloadable };
struct FailedPlatform {
    PlatformFailure failure;
    char name[64];
    char detail[128]; // the reason of the connection that failed
};
FailedPlatform s_failedPlatforms[8];
int s_failedPlatformCount = 0;
bool s_connectionFailed = false;
char s_connectionDetail[128] = "";

void copyText(char (&to)[128], QStringView text) { std::snprintf(to, sizeof to, "%s", text.toLocal8Bit().constData()); }

// What Qt 6 says while it starts a platform: the connection of the X11 or Wayland plugin that
// failed ("could not connect to display :4", "Failed to create wl_display (No such file or
// directory)"), then the plugin that could not be found or could not be loaded (the message
// for a plugin whose start failed is the same as for one that could not be loaded).
void noteStartMessage(const QString &message)
{
    static constexpr QLatin1StringView x11Connection("could not connect to display");
    static constexpr QLatin1StringView waylandConnection("Failed to create wl_display (");
    static constexpr QLatin1StringView missing("Could not find the Qt platform plugin \"");
    static constexpr QLatin1StringView unloadable("Could not load the Qt platform plugin \"");
    if (message.startsWith(x11Connection)) {
        s_connectionFailed = true;
        copyText(s_connectionDetail, QStringView(message).mid(x11Connection.size()).trimmed());
        return;
    }
    if (message.startsWith(waylandConnection)) {
        s_connectionFailed = true;
        QStringView reason = QStringView(message).mid(waylandConnection.size());
        copyText(s_connectionDetail, reason.endsWith(u')') ? reason.chopped(1) : reason);
        return;
    }
    const bool notFound = message.startsWith(missing);
    if (!notFound && !message.startsWith(unloadable))
        return;
    if (s_failedPlatformCount == int(std::size(s_failedPlatforms)))
        return;
    const QStringView rest = QStringView(message).mid(notFound ? missing.size() : unloadable.size());
    FailedPlatform &failed = s_failedPlatforms[s_failedPlatformCount++];
    failed.failure = notFound             ? PlatformFailure::Missing
                     : s_connectionFailed ? PlatformFailure::Unreachable
                                          : PlatformFailure::Unloadable;
    const QByteArray name = rest.left(std::max<qsizetype>(0, rest.indexOf(u'"'))).toLocal8Bit();
    std::snprintf(failed.name, sizeof failed.name, "%s", name.constData());
    std::memcpy(failed.detail, s_connectionDetail, sizeof failed.detail);
    s_connectionFailed = false;
    s_connectionDetail[0] = '\0';
}

// One line for each platform that Qt could not start, with its cause.
void explainFailedStart()
{
    for (int i = 0; i < s_failedPlatformCount; ++i) {
        const FailedPlatform &failed = s_failedPlatforms[i];
        const bool x11 = std::strncmp(failed.name, "xcb", 3) == 0;
        const bool wayland = std::strncmp(failed.name, "wayland", 7) == 0;
        if (failed.failure == PlatformFailure::Unreachable && x11) {
            if (failed.detail[0])
                std::fprintf(stderr, "%s: cannot open the display \"%s\": no X server there accepts the program's connection.\n",
                             s_programName, failed.detail);
            else
                std::fprintf(stderr,
                             "%s: cannot open the display (DISPLAY is not set): there is no window system to show the window on.\n",
                             s_programName);
        } else if (failed.failure == PlatformFailure::Unreachable && wayland) {
            const char *display = std::getenv("WAYLAND_DISPLAY");
            if (display && *display)
                std::fprintf(stderr, "%s: cannot reach the Wayland compositor \"%s\": %s.\n", s_programName, display, failed.detail);
            else
                std::fprintf(stderr,
                             "%s: cannot reach a Wayland compositor (WAYLAND_DISPLAY is not set, \"wayland-0\" was tried): %s.\n",
                             s_programName, failed.detail);
        } else if (failed.failure == PlatformFailure::Missing) {
            std::fprintf(stderr,
                         "%s: there is no platform \"%s\": Qt has no plugin of that name (-platform or QT_QPA_PLATFORM names it).\n",
                         s_programName, failed.name);
        } else {
            std::fprintf(stderr,
                         "%s: the platform plugin \"%s\" is there but cannot be loaded or started (QT_DEBUG_PLUGINS=1 shows why).\n",
                         s_programName, failed.name);
        }
    }
}

// A fatal message from Qt ends the program with 1. One that comes while Qt starts is preceded
// by the cause of each platform that Qt could not start, where it said one; otherwise Qt's own
// message stands alone.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (s_startingQt)
            noteStartMessage(message);
        if (s_previousHandler)
            s_previousHandler(type, context, message);
        return;
    }
    if (s_startingQt)
        explainFailedStart();
    std::fprintf(stderr, "%s: %s\n", s_programName, qUtf8Printable(message));
    std::fflush(stderr);
    _exit(1);
}

// An error that nothing catches during start-up: the box, then exit code 1.
[[noreturn]] void onTerminate()
{
    if (std::exception_ptr error = std::current_exception()) {
        const QString module = Application ? Application->exeName() : QString::fromLocal8Bit(s_programName);
        TApplication::showMessageBox({QStringLiteral("Application Error"), TApplication::startupErrorText(error, module)});
    } else {
        std::fputs("terminate called without an error\n", stderr);
    }
    std::fflush(stderr);
    _exit(1);
}

} // namespace

// What a program's application object stands on. Its members come up in this order and go
// in the reverse one.
class ProgramSession {
public:
    ProgramSession(std::vector<QByteArray> arguments, ShowRequest show)
        : m_arguments(std::move(arguments)), m_argv(argvOf(m_arguments)), m_argc(int(m_argv.size()) - 1),
          m_qt(startQt(m_argc, m_argv.data())), m_fontList(readFontList()),
          m_application(std::in_place, QCoreApplication::applicationFilePath(), show)
    {
        m_sessionEnd.listen();
    }
    ~ProgramSession()
    {
        m_sessionEnd.loopEnded();
        // The application object goes first, while Qt is still up, and with it any form
        // left; Qt goes last, once the font thread has finished.
        m_application.reset();
        m_fontList.join();
        settleWaylandConnection();
        m_sessionEnd.stopListening();
        m_qt.reset();
    }
    TApplication *application() { return &*m_application; }

private:
    static std::vector<char *> argvOf(std::vector<QByteArray> &arguments)
    {
        std::vector<char *> argv;
        for (QByteArray &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        return argv;
    }
    static std::unique_ptr<LayerApplication> startQt(int &argc, char **argv)
    {
        // The platform is Qt's choice: Wayland where a Wayland display is given and Qt's
        // Wayland plugin is installed, X11 otherwise, and the user's QT_QPA_PLATFORM or
        // -platform before either. The program keeps it even where XWayland is there to give
        // the window its designed place: on Wayland the window is drawn at the compositor's
        // scale instead of being enlarged, keeps its designed outer size, and waits for no X
        // server to start (README, "Wayland sessions").
        // One device factor for the whole window, and the form's own scaling for the text
        // size only where that factor is 1.
        DeviceScale::prepareQt(s_programName, argc, argv);
        // On Wayland, shared memory for the window's pixels and no GPU stack.
        WaylandBuffers::prepareQt(argc, argv);
        // The id of the program's desktop entry, which names its icon too: the window's
        // app_id on Wayland, by which the desktop finds its icon and name. (On X11 the
        // desktop finds the entry by the window's class, StartupWMClass.)
        QGuiApplication::setDesktopFileName(QStringLiteral(PROGRAM_DESKTOP_ENTRY_ID));
        s_startingQt = true;
        auto qt = std::make_unique<LayerApplication>(argc, argv);
        s_startingQt = false;
        setUpLayer();
        return qt;
    }
    // Qt 6.4's Wayland connection can hang its own end: it stops its two event threads one
    // after the other, and when the first one stops just after the main thread prepared a
    // read for it, that read stays open; a message from the compositor arriving then (an
    // answer to the window's last requests) makes the second thread wait for it for ever.
    // One round trip once the windows are gone takes in every answer before Qt ends, so that
    // nothing arrives while it stops its threads.
    static void settleWaylandConnection()
    {
        if (WindowSystem::platform() != WindowSystem::Platform::Wayland)
            return;
        if (auto *display = static_cast<wl_display *>(
                QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display")))
            wl_display_roundtrip(display);
    }
    static std::jthread readFontList()
    {
        // No new heaps from here on: the font thread, and threads that start later, share
        // the ones there are. A heap of its own would keep what the font thread freed
        // resident and unused for the life of the process (about 0.25 MiB); sharing costs a
        // little waiting on a lock while two threads allocate. Set earlier, Qt's X event
        // reader would share too, and it allocates for every event: start-up was measurably
        // slower.
        mallopt(M_ARENA_MAX, 1);
        // Reading the system's fonts is the longest step of start-up (fontconfig parses its
        // configuration and maps every font cache, then Qt lists every font), and nothing
        // needs them before the first text is measured: a thread of its own reads them
        // meanwhile. Qt's font database is thread-safe; whoever measures text first waits
        // for the list under its lock.
        return std::jthread([] { (void)QFontDatabase::families(); });
    }

    // First: the session's end is caught before Qt starts, and until it has gone, when a
    // signal once more does what it did before the program.
    SessionEnd m_sessionEnd;
    std::vector<QByteArray> m_arguments;
    std::vector<char *> m_argv;
    int m_argc;
    std::unique_ptr<LayerApplication> m_qt;
    // Joined on every path: by the destructor, and as it goes when the application object
    // cannot be made, before Qt goes (a joinable std::thread would end the process there).
    std::jthread m_fontList;
    std::optional<TApplication> m_application;
};

constinit ApplicationHandle Application;

ApplicationHandle &ApplicationHandle::operator=(TApplication *application)
{
    if (m_application)
        m_application->setHost(nullptr);
    m_application = application;
    if (m_application)
        m_application->setHost(this);
    return *this;
}

TApplication *ApplicationHandle::startProgram()
{
    // Qt has gone with the session, and a second one would come up without the forms.
    if (m_ended)
        throw Exception(QStringLiteral("Application is used after Run() has returned: the program has ended"));
    std::vector<QByteArray> arguments = processArguments();
    const char *path = arguments.front().constData();
    const char *slash = std::strrchr(path, '/');
    std::snprintf(s_programName, sizeof s_programName, "%s", slash ? slash + 1 : path);
    // The toolkit options that carry the show request; they are not the program's, nor Qt's.
    ShowRequest show = ShowRequest::Normal;
    std::vector<QByteArray> forQt;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0 && arguments[i] == "-iconic")
            show = ShowRequest::MinimizedNoActivate;
        else if (i > 0 && arguments[i] == "-maximized")
            show = ShowRequest::Maximized;
        else
            forQt.push_back(arguments[i]);
    }
    std::set_terminate(onTerminate);
    s_previousHandler = qInstallMessageHandler(messageHandler);
    m_session = new ProgramSession(std::move(forQt), show);
    *this = m_session->application();
    return m_application;
}

void ApplicationHandle::runEnded(TApplication &application, int exitCode)
{
    if (!m_session || &application != m_application)
        return; // an application object that a test made: it goes on
    ProgramSession *session = m_session;
    m_session = nullptr;
    m_ended = true;
    delete session; // the application object, then Qt
    // The entry returns 0 after Run(); a loop that ended otherwise ends the process here, with
    // nothing of Qt left, as a return from the entry would.
    if (exitCode != 0)
        std::exit(exitCode);
}

void ApplicationHandle::applicationDestroyed(TApplication &application)
{
    if (&application == m_application)
        m_application = nullptr;
}
