// An error that nothing catches during start-up, here the window's description missing
// from the executable: the "Application Error" box reports it, the main window never
// appears, and closing the box ends the program with exit code 1. The box's caption and text
// are read as a screen reader reads them, from the box itself.
#include "accessibility_reader.h"
#include "program_on_x.h"
#include "session_bus.h"

#include <QRegularExpression>
#include <QTest>

constexpr quint32 XK_Return = 0xff0d;
constexpr quint32 XK_Escape = 0xff1b;

enum class CloseBy { CloseRequest, Return, Escape };

class e2e_StartupError : public QObject {
    Q_OBJECT
private slots:
    void reportedInABox_data();
    void reportedInABox();
    void readFromTheBox();
};

void e2e_StartupError::reportedInABox_data()
{
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("close request") << CloseBy::CloseRequest;
    QTest::newRow("Return on OK") << CloseBy::Return;
    QTest::newRow("Escape") << CloseBy::Escape;
}

void e2e_StartupError::reportedInABox()
{
    QFETCH(CloseBy, closeBy);
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    QVERIFY(program.start(programWithoutDescriptionPath(), {}, x.display()));

    const xcb_window_t box = x.waitForViewable(QStringLiteral("Application Error"));
    QVERIFY2(box, qPrintable(program.status()));
    // The box takes the keyboard: no window manager here gives it the focus otherwise.
    QVERIFY(x.waitFor([&] { return x.inputFocus() == box; }, 10000));
    const QRegularExpression text(QStringLiteral(
        "^Application Error: Exception EResNotFound in module Project1-nodescription at [0-9A-F]{8,16}\\.\n"
        "Resource TForm1 not found\\.$"), QRegularExpression::MultilineOption);
    QVERIFY2(text.match(program.standardError()).hasMatch(), qPrintable(program.standardError()));
    QVERIFY(program.running());

    switch (closeBy) {
    case CloseBy::CloseRequest:
        x.sendCloseRequest(box);
        break;
    case CloseBy::Return:
        QVERIFY(x.pressKeys({XK_Return}));
        break;
    case CloseBy::Escape:
        QVERIFY(x.pressKeys({XK_Escape}));
        break;
    }
    const QString failure = program.waitForEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    x.processEvents();
    // The box is the one window that ever appeared: no "Form1", not even for a moment
    // (a window gone before it was seen would show up here nameless).
    QCOMPARE(x.mappedWindowNames(), QStringList{QStringLiteral("Application Error")});
}

// What the box says is read over AT-SPI: standard error has the same report, written before
// the box is made, and would still have it if the box showed nothing.
void e2e_StartupError::readFromTheBox()
{
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    SessionBus buses;
    QVERIFY2(buses.start(), qPrintable(buses.error()));
    AccessibilityReader reader;
    QVERIFY2(reader.connect(buses.address()), qPrintable(reader.error()));
    ProgramProcess program;
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
    QVERIFY(program.start(programWithoutDescriptionPath(), {}, x.display()));
    const xcb_window_t box = x.waitForViewable(QStringLiteral("Application Error"));
    QVERIFY2(box, qPrintable(program.status()));

    // The box is the program's one window on the bus; its caption is the window's name.
    AccessibilityReader::Node dialog;
    QVERIFY2(x.waitFor([&] {
        const AccessibilityReader::Node app = reader.application(QStringLiteral("Project1-nodescription"));
        const QList<AccessibilityReader::Node> windows = app.isNull() ? QList<AccessibilityReader::Node>() : reader.children(app);
        dialog = windows.size() == 1 ? windows.front() : AccessibilityReader::Node();
        return !dialog.isNull();
    }), qPrintable(QStringLiteral("the box is not on the accessibility bus; ") + program.status()));
    QCOMPARE(reader.name(dialog), QStringLiteral("Application Error"));

    // Its text: the report that standard error has too, word for word, in one label.
    const QRegularExpression report(QStringLiteral(
        "^Application Error: (Exception EResNotFound in module Project1-nodescription at [0-9A-F]{8,16}\\.\n"
        "Resource TForm1 not found\\.)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch reported = report.match(program.standardError());
    QVERIFY2(reported.hasMatch(), qPrintable(program.standardError()));
    QStringList texts;
    for (const AccessibilityReader::Node &node : reader.walk(dialog))
        if (const QString name = reader.name(node); !name.isEmpty())
            texts << name;
    QVERIFY2(texts.contains(reported.captured(1)), qPrintable(QStringLiteral("the box reads \"%1\", not \"%2\"")
                                                                 .arg(texts.join(QStringLiteral("\", \"")), reported.captured(1))));
    // And the button that closes it.
    QVERIFY2(!reader.find(dialog, AccessibleRole::PushButton, QStringLiteral("OK")).isNull(), qPrintable(texts.join(", ")));

    QVERIFY(x.waitFor([&] { return x.inputFocus() == box; }));
    QVERIFY(x.pressKeys({XK_Return}));
    const QString failure = program.waitForEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_StartupError)
#include "e2e_startup_error.moc"
