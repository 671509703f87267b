// Feeds arbitrary bytes to the form-description reader as the description of the main form,
// then uses what it built as the program would. Whatever the bytes, reading may only end in the
// reader's own errors (Exception and its kin); a crash, a hang, a leak, undefined behaviour or
// unbounded memory is a finding. A description that is read is shown and painted offscreen on
// both pages; then its properties are set at run time through the same property tables, to the
// least and greatest values of their types, 0, -1, empty and very long texts, and it is painted
// again.
//
// An input is the description, optionally followed by a NUL byte and bytes that choose the
// run-time settings one by one (component, property, value). Without them the input's hash
// picks a few dozen settings.
#include "program.h"
#include "exceptions.h"
#include "form_reader.h"
#include "unit1.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTabWidget>

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Long enough that texts run far past every control, short enough for thousands of runs.
QString longText()
{
    QString text;
    const QString piece = QStringLiteral("Длинный текст, long text\t\U0001F600 ");
    while (text.size() < 4000)
        text += piece;
    return text;
}

// The values a run-time setter gets for a property: its type's least and greatest, 0, -1, empty
// and very long texts, every identifier and one that is none, every component's name.
std::vector<QJsonValue> boundaryValues(const PropertyInfo &p, const TForm &form, int depth = 0)
{
    static const QString text = longText();
    std::vector<QJsonValue> values;
    switch (p.kind) {
    case PropertyKind::Integer:
        return {INT_MIN, INT_MAX, 0, -1, 1, 5000000};
    case PropertyKind::Boolean:
        return {false, true};
    case PropertyKind::String:
        return {QString(), text, QStringLiteral("x")};
    case PropertyKind::Strings: {
        QJsonArray many;
        for (int i = 0; i < 1000; ++i)
            many.append(QStringLiteral("x%1").arg(i));
        return {QJsonArray(), QJsonArray{QString()}, QJsonArray{text, text}, many};
    }
    case PropertyKind::Identifier:
        for (const QString &id : p.identifiers)
            values.emplace_back(id);
        values.emplace_back(QStringLiteral("none of them"));
        return values;
    case PropertyKind::Set:
        return {QJsonArray(), QJsonArray::fromStringList(p.identifiers), QJsonArray{QStringLiteral("none of them")}};
    case PropertyKind::Object:
    case PropertyKind::Collection: {
        // One member at a time, each at its own boundary values; an item's own items once deep.
        std::vector<QJsonObject> objects;
        for (const PropertyInfo *member : p.itemProperties().all())
            if (depth == 0 || member->kind != PropertyKind::Collection)
                for (const QJsonValue &v : boundaryValues(*member, form, depth + 1))
                    objects.push_back(QJsonObject{{member->name, v}});
        if (p.kind == PropertyKind::Object) {
            values.assign(objects.begin(), objects.end());
            return values;
        }
        values.emplace_back(QJsonArray());
        for (const QJsonObject &o : objects)
            values.emplace_back(QJsonArray{o});
        if (depth == 0) {
            QJsonArray many;
            for (int i = 0; i < 500; ++i)
                many.append(QJsonObject());
            values.emplace_back(many);
        }
        return values;
    }
    case PropertyKind::Reference:
        values.emplace_back(form.name());
        for (int i = 0; i < form.componentCount(); ++i)
            values.emplace_back(form.component(i)->name());
        values.emplace_back(QStringLiteral("Nothing1"));
        return values;
    case PropertyKind::Event:
        return {QStringLiteral("FormCreate"), QStringLiteral("Nothing")};
    }
    return values;
}

// Every control's widget made, each page shown in turn and painted: the window as far as a
// screen shows it, and each control on its own, since a description may place it anywhere.
void paintBothPages(TForm1 &form)
{
    TPageControl *pages = form.PageControl1;
    pages->releasePages();
    QImage window(640, 480, QImage::Format_ARGB32_Premultiplied);
    QImage control(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < pages->pageCount(); ++i) {
        pages->tabWidget()->setCurrentIndex(i);
        QCoreApplication::sendPostedEvents();
        form.widget()->render(&window, QPoint(), QRegion(window.rect()));
    }
    for (int c = 0; c < form.componentCount(); ++c)
        if (auto *ctl = dynamic_cast<TControl *>(form.component(c)); ctl && ctl->hasWidget())
            ctl->widget()->render(&control, QPoint(), QRegion(control.rect()), QWidget::DrawWindowBackground);
}

// Run-time settings through the property tables: chosen by `choices` when it has bytes, else
// by `seed`.
void setAtRunTime(TForm1 &form, FuzzedDataProvider &choices, std::uint64_t seed)
{
    std::vector<TComponent *> components{&form};
    for (int i = 0; i < form.componentCount(); ++i)
        components.push_back(form.component(i));
    FormReader setter(form, form.formClass(), QStringLiteral("run time"));
    auto set = [&](TComponent *c, const PropertyInfo &p, const QJsonValue &v) {
        try {
            setter.setProperty(*c, p.name, v);
        } catch (const Exception &) {
            // The layer refuses the value with its reader's error: expected.
        }
    };
    if (choices.remaining_bytes() > 0) {
        while (choices.remaining_bytes() > 0) {
            TComponent *c = components[choices.ConsumeIntegralInRange<std::size_t>(0, components.size() - 1)];
            const std::vector<const PropertyInfo *> properties = c->properties().all();
            if (properties.empty())
                continue;
            const PropertyInfo &p = *properties[choices.ConsumeIntegralInRange<std::size_t>(0, properties.size() - 1)];
            const std::vector<QJsonValue> values = boundaryValues(p, form);
            set(c, p, values[choices.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1)]);
        }
        return;
    }
    // A few dozen, so that a form of hundreds of components costs no more than the window's.
    std::uint64_t n = seed;
    auto next = [&n](std::size_t count) {
        n = n * 6364136223846793005u + 1442695040888963407u;
        return std::size_t((n >> 33) % count);
    };
    for (int i = 0; i < 48; ++i) {
        TComponent *c = components[next(components.size())];
        const std::vector<const PropertyInfo *> properties = c->properties().all();
        if (properties.empty())
            continue;
        const PropertyInfo &p = *properties[next(properties.size())];
        const std::vector<QJsonValue> values = boundaryValues(p, form);
        set(c, p, values[next(values.size())]);
    }
}

// What a user does with the stored values: a step of each spinner both ways, and the slider's
// keys that go furthest.
void useSteppingControls(TForm1 &form)
{
    for (int i = 0; i < form.componentCount(); ++i) {
        if (auto *spinner = dynamic_cast<TUpDown *>(form.component(i))) {
            spinner->step(1);
            spinner->step(-1);
        } else if (auto *slider = dynamic_cast<TTrackBar *>(form.component(i)); slider && slider->hasWidget()) {
            for (int key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Home, Qt::Key_PageUp, Qt::Key_Left}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(slider->widget(), &press);
            }
        }
    }
}

// Qt's warnings about what it is given are no findings, and writing them slows every run; a
// fatal message still ends the run, as Qt ends the program after it.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

std::uint64_t hashOf(const std::uint8_t *data, std::size_t size)
{
    std::uint64_t h = 1469598103934665603u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211u;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Lives as long as the process: Qt's own statics are gone by the time static
    // destructors would take it down.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    qInstallMessageHandler(quietMessages);
    new QApplication(qtArgc, qtArgv);
    setUpLayer();
    Application = new TApplication(QStringLiteral("Project1"));
    TApplication::setMessageBoxHandler([](const MessageBoxRequest &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *nul = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const std::size_t descriptionSize = nul ? std::size_t(nul - data) : size;
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(descriptionSize));
    auto *form = new TForm1(nullptr);
    bool read = true;
    try {
        form->readDescription(json, QStringLiteral("TFORM1"));
    } catch (const Exception &) {
        // The reader's own verdict on a bad description: expected.
        read = false;
    }
    if (read) {
        form->show();
        paintBothPages(*form);
        FuzzedDataProvider choices(nul ? nul + 1 : data + size, nul ? size - descriptionSize - 1 : 0);
        setAtRunTime(*form, choices, hashOf(data, size));
        useSteppingControls(*form);
        paintBothPages(*form);
    }
    delete form;
    // What the event loop would do between two forms: objects that Qt's widgets gave to
    // deleteLater go now, so that memory reflects what the reader left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
