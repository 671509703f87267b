// The application title comes from the executable's file name, and the window carries it
// where a desktop looks for it: the class in WM_CLASS and the icon name (the text of the
// taskbar button).
#include "program_on_x.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class e2e_Title : public QObject {
    Q_OBJECT
private slots:
    void windowCarriesTheTitle_data();
    void windowCarriesTheTitle();
};

void e2e_Title::windowCarriesTheTitle_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("as built") << "Project1" << "Project1";
    QTest::newRow("capitals and several dots") << "PROJECT1.TEST.BIN" << "Project1";
    QTest::newRow("first character kept as it is") << "pERSONNEL.exe" << "personnel";
    QTest::newRow("Cyrillic name") << "КАРТОЧКА.bin" << "Карточка";
}

void e2e_Title::windowCarriesTheTitle()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QTemporaryDir dir;
    const QString executable = dir.filePath(fileName);
    QVERIFY(QFile::copy(programPath(), executable));

    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    QString error;
    const xcb_window_t window = startProgramWindow(x, XServer::WindowManager::None, program, &error, {}, executable);
    QVERIFY2(window, qPrintable(error));

    // WM_CLASS: the instance (the resource name, which X takes from the file name), then
    // the class, which names the application.
    QCOMPARE(x.strings(window, "WM_CLASS"), QStringList({fileName, title}));
    QCOMPARE(x.text(window, "_NET_WM_ICON_NAME"), title);
    // The caption stays the form's own.
    QCOMPARE(x.windowName(window), QStringLiteral("Form1"));

    const QString failure = closeAndWaitForEnd(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_Title)
#include "e2e_title.moc"
