// Two sessions of Qt one after the other in one process, each with the layer set up, an
// application object and the main form shown and painted: nothing of the layer keeps what the
// first session's Qt owned (the controls' styles, the screen readers' interfaces, the pinned
// fonts), so that the second gets its own and works as the first did. Built with the
// sanitizers, a pointer kept into the first session is an error here.
#include "application.h"
#include "unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, int session, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "session %d: %s\n", session, what);
        ++failures;
    }
}

void runSession(int session)
{
    int argc = 1;
    char name[] = "two_sessions";
    char *argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    setUpLayer();
    TApplication application(QStringLiteral("Project1"));
    TApplication::setMessageBoxHandler([session](const MessageBoxRequest &box) {
        check(false, session, qPrintable(QStringLiteral("a box: ") + box.text));
    });
    TForm1 *form = nullptr;
    application.CreateForm<TForm1>(form);
    form->show();
    form->PageControl1->releasePages();

    // The slider's style is this session's, and draws it: 11 pixels of thumb along the channel.
    QSlider *slider = form->TrackBar->slider();
    check(slider->style()->parent() == &qt, session, "the slider's style is not a child of this application object");
    check(slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider) == 11, session, "the slider's style is not the layer's");
    check(!form->widget()->grab().isNull(), session, "the window cannot be painted");
    // Screen readers get the layer's interface of the page control: its two pages and its tab row.
    QAccessibleInterface *pages = QAccessible::queryAccessibleInterface(form->PageControl1->tabWidget());
    check(pages && pages->childCount() == 3, session, "the page control has not the layer's accessible interface");
    // Text in the pinned font.
    const QString pinned = PinnedFonts::familyFor(QStringLiteral("MS Sans Serif"));
    check(QFontInfo(form->Label1->widget()->font()).family() == pinned, session, "a label's text is not in the pinned font");
    delete form;
}

} // namespace

int main()
{
    runSession(1);
    runSession(2);
    if (failures)
        return 1;
    std::puts("two sessions, each with its own styles, interfaces and fonts: 1 passed, 0 failed");
    return 0;
}
