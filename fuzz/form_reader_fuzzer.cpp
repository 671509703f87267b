// Feeds arbitrary bytes to the form-description reader as the description of the main
// form. Whatever the bytes, reading may only end in the reader's own errors (Exception and
// its kin); a crash, a hang, a leak, undefined behaviour or unbounded memory is a finding.
#include "program.h"
#include "exceptions.h"
#include "unit1.h"

#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Lives as long as the process: Qt's own statics are gone by the time static
    // destructors would take it down.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    new QApplication(qtArgc, qtArgv);
    setUpLayer();
    Application = new TApplication(QStringLiteral("Project1"));
    TApplication::setMessageBoxHandler([](const MessageBoxRequest &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    auto *form = new TForm1(nullptr);
    try {
        form->readDescription(json, QStringLiteral("TFORM1"));
    } catch (const Exception &) {
        // The reader's own verdict on a bad description: expected.
    }
    delete form;
    // What the event loop would do between two forms: objects that Qt's widgets gave to
    // deleteLater go now, so that memory reflects what the reader left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
