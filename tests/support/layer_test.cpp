/*
 * Runs a test object between the setup and teardown of Qt and the global Application, while
 * message boxes collect in one list shared by the whole process.
 */
#include "layer_test.h"

std::vector<MessageBoxRequest> &LayerTest::shownBoxes()
{
    static std::vector<MessageBoxRequest> boxes;
    return boxes;
}

namespace {
QtMessageHandler s_defaultHandler = nullptr;

// The offscreen platform says this for every top-level window; it is not about the program.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    s_defaultHandler(type, context, message);
}
} // namespace

int runLayerTest(int argc, char **argv, QObject *test)
{
    s_defaultHandler = qInstallMessageHandler(quietHandler);
    // Qt reads this while QApplication is constructed, so it has to be set first.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    setUpLayer();
    TApplication application(QStringLiteral("Project1"));
    Application = &application;
    TApplication::setMessageBoxHandler([](const MessageBoxRequest &r) { LayerTest::shownBoxes().push_back(r); });
    const int result = QTest::qExec(test, argc, argv);
    // The application object is a local that dies on return, before app, so the global lets go of
    // it here.
    Application = nullptr;
    return result;
}
