// What a screen reader's review of a long field costs: 20,000 character rectangles asked of a
// 20,000-character field, through the field's accessible interface, against the measure it
// had before (a walk along the text on every call), in one run.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_character_rect [--calls N] [--length N]
#include "program.h"
#include "unit1.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

// The measure before: from where the caret is drawn, by the advance of the text between the two.
QRect walkedRect(QLineEdit &edit, int offset)
{
    const QString ch = edit.text().mid(offset, 1);
    if (ch.isEmpty())
        return {};
    const QFontMetrics fm(edit.font());
    const QString all = edit.text();
    const int caret = edit.cursorPosition();
    const int x = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + fm.horizontalAdvance(all.left(offset)) -
                  fm.horizontalAdvance(all.left(caret));
    const QRect r(edit.mapToGlobal(QPoint(x, edit.textMargins().top())), QSize(fm.horizontalAdvance(ch), fm.height()));
    return r.width() > 0 ? r : QRect();
}

int option(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    const int calls = option(argc, argv, "--calls", 20000);
    const int length = option(argc, argv, "--length", 20000);
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    QTimer::singleShot(0, [&] {
        // The field shown and drawn, scrolled to its caret at the end, as the user leaves it.
        Form1->PageControl1->setActivePage(Form1->TabSheet1);
        QLineEdit *edit = Form1->Edit1->lineEdit();
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(i % 7 == 6 ? u' ' : char16_t(u'а' + i % 32));
        Form1->Edit1->setText(text);
        edit->repaint();
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(edit);
        QAccessibleTextInterface *t = field ? field->textInterface() : nullptr;
        if (!t) {
            std::fprintf(stderr, "the field has no text interface\n");
            std::exit(1);
        }
        qint64 sum = 0; // kept, so that no call is left out
        QElapsedTimer timer;
        timer.start();
        sum += t->characterRect(0).width();
        const double first = timer.nsecsElapsed() / 1e6;
        for (int i = 1; i < calls; ++i)
            sum += t->characterRect(i % length).width();
        const double now = timer.nsecsElapsed() / 1e6;
        timer.restart();
        for (int i = 0; i < calls; ++i)
            sum += walkedRect(*edit, i % length).width();
        const double before = timer.nsecsElapsed() / 1e6;
        std::printf("%d characterRect calls on a %d-character field\n", calls, length);
        std::printf("before (a walk per call): %10.1f ms\n", before);
        std::printf("now (measured per change): %9.1f ms, of which the first call, which lays the text out: %.1f ms\n", now,
                    first);
        std::printf("before / now: %.0fx (checksum %lld)\n", before / now, static_cast<long long>(sum));
        Application->terminate();
    });
    Application->Run();
    return 0;
}
