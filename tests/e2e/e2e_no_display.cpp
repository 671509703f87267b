// Without a display the program cannot show its window: it says so on standard error and
// ends with exit code 1, never with an abort or a core dump.
#include "program_process.h"
#include "x_server.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class e2e_NoDisplay : public QObject {
    Q_OBJECT
private slots:
    void endsWithAMessage_data();
    void endsWithAMessage();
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

QTEST_GUILESS_MAIN(e2e_NoDisplay)
#include "e2e_no_display.moc"
