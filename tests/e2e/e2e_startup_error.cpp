// An error that nothing catches during start-up, here the window's description missing
// from the executable: the "Application Error" box reports it, the main window never
// appears, and closing the box ends the program with exit code 1.
#include "program_on_x.h"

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

QTEST_GUILESS_MAIN(e2e_StartupError)
#include "e2e_startup_error.moc"
