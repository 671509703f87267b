// Brings the layer up before the program's entry runs: Qt, the application object, and the
// report of an error that nothing catches during start-up. Linked into programs only; tests
// set the layer up themselves.
#include "application.h"

#include <QApplication>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Errors that escape an event handler are reported, and the loop carries on.
class LayerApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (Application)
                Application->HandleException(std::current_exception());
            return false;
        }
    }
};

struct Layer {
    int argc = 0;
    std::vector<char *> argv;
    std::unique_ptr<LayerApplication> qt;
    std::unique_ptr<TApplication> application;
    std::thread fontList;
    void end()
    {
        application.reset();
        if (fontList.joinable())
            fontList.join();
        qt.reset();
    }
    ~Layer()
    {
        // Still up here means that exit() was called from inside the running loop, as Qt does
        // when the connection to the display is lost. Qt's own statics are gone by now, and
        // tearing the forms down would use them; the process ends anyway, so what is left is
        // kept (and stays reachable, for the leak checker), and only the font thread is
        // waited for, which must not be destroyed while joinable.
        if (qt) {
            if (fontList.joinable())
                fontList.join();
            static TApplication *const leftApplication = application.release();
            static LayerApplication *const leftQt = qt.release();
            (void)leftApplication;
            (void)leftQt;
            return;
        }
        end();
    }
};

Layer &layer()
{
    static Layer instance;
    return instance;
}

// The executable's file name, from the arguments the process was started with.
const char *programName()
{
    const char *program = layer().argc > 0 ? layer().argv[0] : "program";
    if (const char *slash = std::strrchr(program, '/'))
        program = slash + 1;
    return program;
}

bool s_startingQt = false;
QtMessageHandler s_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (s_previousHandler)
            s_previousHandler(type, context, message);
        // Qt says this when the display's connection is lost, and calls exit(1) next, from
        // inside its event handling. There is nothing left to show or to save; ending here
        // spares the exit handlers a tear-down that Qt's own would have to come before.
        if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
            std::fflush(stderr);
            _exit(1);
        }
        return;
    }
    const char *program = programName();
    if (s_startingQt) {
        const char *display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the display%s%s%s: there is no window system to show the window on.\n",
                     program, display ? " \"" : "", display ? display : "", display ? "\"" : " (DISPLAY is not set)");
    }
    std::fprintf(stderr, "%s: %s\n", program, qUtf8Printable(message));
    std::fflush(stderr);
    _exit(1);
}

[[noreturn]] void onTerminate()
{
    if (std::exception_ptr error = std::current_exception()) {
        // An error in the layer's own start-up comes before the application object.
        const QString module = Application ? Application->ExeName() : QString::fromLocal8Bit(programName());
        TApplication::showMessageBox({QStringLiteral("Application Error"), TApplication::startupErrorText(error, module),
                                      MessageBoxRequest::Icon::Stop});
    } else {
        std::fputs("terminate called without an error\n", stderr);
    }
    std::fflush(stderr);
    _exit(1);
}

void tearDown() { layer().end(); }

void startUp(int argc, char **argv, char **)
{
    Layer &l = layer();
    // The toolkit options that carry the show request; they are not the program's.
    ShowRequest show = ShowRequest::Normal;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "-iconic") == 0)
            show = ShowRequest::MinimizedNoActivate;
        else if (i > 0 && std::strcmp(argv[i], "-maximized") == 0)
            show = ShowRequest::Maximized;
        else
            l.argv.push_back(argv[i]);
    }
    l.argc = int(l.argv.size());
    l.argv.push_back(nullptr);

    std::set_terminate(onTerminate);
    s_previousHandler = qInstallMessageHandler(messageHandler);
    // The form scales itself for the screen's text size; Qt must not scale on top of that.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    s_startingQt = true;
    l.qt = std::make_unique<LayerApplication>(l.argc, l.argv.data());
    s_startingQt = false;
    setUpLayer();
    // No new heaps from here on: the font thread, and threads that start later, share the
    // ones there are. A heap of its own would keep what the font thread freed resident and
    // unused for the life of the process (about 0.25 MiB); sharing costs a little waiting
    // on a lock while two threads allocate. Set earlier, Qt's X event reader would share
    // too, and it allocates for every event: start-up was measurably slower.
    mallopt(M_ARENA_MAX, 1);
    // Reading the system's fonts is the longest step of start-up (fontconfig parses its
    // configuration and maps every font cache, then Qt lists every font), and nothing needs
    // them before the first text is measured: a thread of its own reads them meanwhile.
    // Qt's font database is thread-safe; whoever measures text first waits for the list
    // under its lock.
    l.fontList = std::thread([] { (void)QFontDatabase::families(); });
    l.application = std::make_unique<TApplication>(QCoreApplication::applicationFilePath(), show);
    Application = l.application.get();
    // Qt must be gone before its own statics are destroyed after main returns. Those it
    // creates lazily while running go before earlier exit handlers, so the tear-down is
    // registered when the loop ends, after they all exist.
    QObject::connect(l.qt.get(), &QCoreApplication::aboutToQuit, [] {
        static const bool registered = std::atexit(tearDown) == 0;
        (void)registered;
    });
}

} // namespace

// glibc passes the program's arguments to the functions in .init_array.
[[gnu::used, gnu::section(".init_array")]] static void (*const s_startUp)(int, char **, char **) = &startUp;
