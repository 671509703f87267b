// Without a display the program cannot show its window: it says so on standard error and
// ends with exit code 1, never with an abort or a core dump. Every start that fails before
// the window names its cause: no display variable, a display or a compositor that cannot be
// reached, a platform that does not exist or cannot be loaded.
#include "program_process.h"
#include "x_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

class e2e_NoDisplay : public QObject {
    Q_OBJECT
private slots:
    void endsWithAMessage_data();
    void endsWithAMessage();
    void failedStartNamesItsCause_data();
    void failedStartNamesItsCause();
};

// A display number that no server on this machine has.
static QString unusedDisplay()
{
    for (int n = 4242;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

void e2e_NoDisplay::endsWithAMessage_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("message");
    QTest::newRow("DISPLAY not set") << QString() << "Project1: cannot open the display (DISPLAY is not set)";
    const QString display = unusedDisplay();
    QTest::newRow("no server on DISPLAY") << display
                                          << QStringLiteral("Project1: cannot open the display \"%1\"").arg(display);
}

void e2e_NoDisplay::endsWithAMessage()
{
    QFETCH(QString, display);
    QFETCH(QString, message);
    ProgramProcess program;
    QVERIFY(program.start(programPath(), {}, display));
    const QString failure = program.waitForEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(program.standardError().contains(message), qPrintable(program.standardError()));
}

// Where the program is started: without a display, on one that no server has, or on an X
// server of the test's own, which works.
enum class StartOn { NoDisplay, UnusedDisplay, WorkingDisplay };

void e2e_NoDisplay::failedStartNamesItsCause_data()
{
    QTest::addColumn<StartOn>("display");
    // Of the program's environment, "NAME=value", and its arguments; "%1" stands for the
    // unused display.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    // The program's lines before Qt's own fatal message, in order.
    QTest::addColumn<QStringList>("causes");

    const QString noServer =
        QStringLiteral("Project1: cannot open the display \"%1\": no X server there accepts the program's connection.");
    const QString noCompositor =
        QStringLiteral("Project1: cannot reach the Wayland compositor \"nosuch\": No such file or directory.");
    const QString noPlatform = QStringLiteral(
        "Project1: there is no platform \"nosuch\": Qt has no plugin of that name (-platform or QT_QPA_PLATFORM names it).");
    QTest::newRow("no display variable")
        << StartOn::NoDisplay << QStringList() << QStringList()
        << QStringList{"Project1: cannot open the display (DISPLAY is not set): there is no window system to show the window on."};
    QTest::newRow("no server on DISPLAY") << StartOn::UnusedDisplay << QStringList() << QStringList() << QStringList{noServer};
    // Qt's own option names the display it tries, over DISPLAY.
    QTest::newRow("no server on -display, DISPLAY working")
        << StartOn::WorkingDisplay << QStringList() << QStringList{"-display", "%1"} << QStringList{noServer};
    QTest::newRow("no compositor on WAYLAND_DISPLAY")
        << StartOn::NoDisplay << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nosuch"} << QStringList()
        << QStringList{noCompositor};
    QTest::newRow("Wayland without WAYLAND_DISPLAY")
        << StartOn::NoDisplay << QStringList{"QT_QPA_PLATFORM=wayland"} << QStringList()
        << QStringList{"Project1: cannot reach a Wayland compositor (WAYLAND_DISPLAY is not set, \"wayland-0\" was tried): "
                       "No such file or directory."};
    QTest::newRow("QT_QPA_PLATFORM names no platform, the display working")
        << StartOn::WorkingDisplay << QStringList{"QT_QPA_PLATFORM=nosuch"} << QStringList() << QStringList{noPlatform};
    QTest::newRow("-platform names no platform, the display working")
        << StartOn::WorkingDisplay << QStringList() << QStringList{"-platform", "nosuch"} << QStringList{noPlatform};
    QTest::newRow("a platform plugin that cannot be loaded, the display working")
        << StartOn::WorkingDisplay
        << QStringList{"QT_QPA_PLATFORM=unloadable", QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH=") + unloadablePlatformFolder()}
        << QStringList()
        << QStringList{"Project1: the platform plugin \"unloadable\" is there but cannot be loaded or started "
                       "(QT_DEBUG_PLUGINS=1 shows why)."};
    // Qt tries each platform of the list in turn: each has its line.
    QTest::newRow("each platform of a list, none reachable")
        << StartOn::UnusedDisplay << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=nosuch"} << QStringList()
        << QStringList{noCompositor, noServer};
}

// The failed start ends quickly by itself with 1, and its lines say why, and only that: the
// display is never said to be out of reach where it works.
void e2e_NoDisplay::failedStartNamesItsCause()
{
    QFETCH(StartOn, display);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, causes);
    const QString unused = unusedDisplay();
    XServer x;
    if (display == StartOn::WorkingDisplay)
        QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    for (const QString &variable : variables)
        program.setEnvironment(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%1"), unused);
    for (QString &cause : causes)
        cause.replace(QStringLiteral("%1"), unused);

    QElapsedTimer clock;
    clock.start();
    const QString on = display == StartOn::NoDisplay ? QString() : display == StartOn::UnusedDisplay ? unused : x.display();
    QVERIFY(program.start(programPath(), arguments, on));
    const QString failure = program.waitForEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("the failed start took %1 ms").arg(clock.elapsed())));

    const QString output = program.standardError();
    QStringList lines = output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Project1: ")));
    // The last is Qt's own fatal message.
    QVERIFY2(!lines.isEmpty(), qPrintable(output));
    lines.removeLast();
    QCOMPARE(lines, causes);
    if (!causes.join(QLatin1Char('\n')).contains(QStringLiteral("cannot open the display")))
        QVERIFY2(!output.contains(QStringLiteral("cannot open the display")), qPrintable(output));
}

QTEST_GUILESS_MAIN(e2e_NoDisplay)
#include "e2e_no_display.moc"
