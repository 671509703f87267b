// The editing shortcuts of the real program's text fields, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and
// Ctrl+Z, on a Russian desktop (LANG=ru_RU.UTF-8, Qt's texts translated) with the keyboard's
// two layouts, US and Russian, and either of them active, typed on the X server's keyboard
// (XTEST). What a shortcut did is seen on the clipboard, which the test owns and reads as
// another program would: the field's text is copied out of the field, and pasted into it.
// The program handles the keys in order; a ping is answered before the keys that came ahead
// of it have reached the field, so the test waits for what it expects on the clipboard.
#include "program_process.h"
#include "x_server.h"

#include <QTest>

namespace {

// Keysyms, as X names them.
enum : quint32 {
    XK_Home = 0xff50, XK_F2 = 0xffbf, XK_Control_L = 0xffe3, XK_ISO_Next_Group = 0xfe08,
};

enum class Field { Memo, Edit1, ComboBox1, TreeEditor };
enum class Layout { US, Russian };

// Places in the window's client area: the person page's tab, the memo, Edit1, ComboBox1's
// field and the tree's fourth row ("Производственный"), which is not selected at the start.
const QPoint kPersonTab(43, 18), kMemo(400, 200), kEdit1(135, 55), kComboBox1(380, 55), kTreeFourthRow(90, 138);

} // namespace

Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Layout)

class e2e_Shortcuts : public QObject {
    Q_OBJECT
private slots:
    void editingShortcuts_data();
    void editingShortcuts();
};

void e2e_Shortcuts::editingShortcuts_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Layout>("layout");
    // What the keys q, w and e type in the layout.
    QTest::addColumn<QString>("qw");
    QTest::addColumn<QString>("e");
    const struct {
        const char *name;
        Field field;
    } fields[] = {{"memo", Field::Memo}, {"Edit1", Field::Edit1}, {"ComboBox1's field", Field::ComboBox1},
                  {"the tree's in-place editor", Field::TreeEditor}};
    for (const auto &f : fields) {
        QTest::addRow("%s, US layout", f.name) << f.field << Layout::US << "qw" << "e";
        QTest::addRow("%s, Russian layout", f.name) << f.field << Layout::Russian << "йц" << "у";
    }
}

void e2e_Shortcuts::editingShortcuts()
{
    QFETCH(Field, field);
    QFETCH(Layout, layout);
    QFETCH(QString, qw);
    QFETCH(QString, e);

    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    // A Russian desktop's keyboard: US first, Russian second, Caps Lock switches between them.
    QVERIFY2(x.setKeyboardLayouts(QStringLiteral("us,ru"), QStringLiteral("grp:caps_toggle")), qPrintable(x.error()));
    ProgramProcess program;
    program.setEnvironment(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        program.unsetEnvironment(QString::fromLatin1(name));
    QVERIFY(program.start(programPath(), {}, x.display()));
    const xcb_window_t window = x.waitForViewable(QStringLiteral("Form1"));
    QVERIFY2(window, qPrintable(program.status()));
    QVERIFY2(x.ping(window), qPrintable(program.status()));
    const QPoint origin = x.geometry(window).topLeft();

    auto sync = [&] { return x.ping(window); };
    auto click = [&](QPoint inWindow) {
        x.movePointer(origin + inWindow);
        x.sendButton(1, true);
        x.sendButton(1, false);
    };
    auto type = [&](quint32 keysym) { return x.pressKeys({keysym}); };
    auto ctrl = [&](quint32 keysym) { return x.pressKeys({XK_Control_L, keysym}); };
    // The clipboard once it holds something else than `before`, or `before` after a time-out.
    auto clipboardAfter = [&](const QString &before) {
        QString text = before;
        x.waitFor([&] { return (text = x.clipboardText()) != before; }, 10000);
        return text;
    };
    // The field's whole text, as Ctrl+A and Ctrl+C put it on the clipboard.
    const QString sentinel = QStringLiteral("(the test's own)");
    auto copied = [&] {
        x.offerClipboard(sentinel);
        if (!ctrl('a') || !ctrl('c') || !sync())
            return QStringLiteral("(the keys could not be sent)");
        return clipboardAfter(sentinel);
    };

    if (layout == Layout::Russian) {
        QVERIFY(type(XK_ISO_Next_Group));
        QVERIFY(sync());
    }
    switch (field) {
    case Field::Memo:
        click(kMemo);
        break;
    case Field::Edit1:
    case Field::ComboBox1:
        click(kPersonTab);
        QVERIFY(sync());
        click(field == Field::Edit1 ? kEdit1 : kComboBox1);
        break;
    case Field::TreeEditor:
        // A node is selected, then F2; a second click on the selected node would start an
        // edit of its own once the double-click time has passed.
        click(kTreeFourthRow);
        QVERIFY(sync());
        QTest::qWait(450);
        QVERIFY(type(XK_F2));
        break;
    }
    QVERIFY2(sync(), qPrintable(program.status()));

    // Ctrl+A, then typing, replaces the whole text; Ctrl+A and Ctrl+C copy it.
    QVERIFY(ctrl('a') && type('q') && type('w'));
    QCOMPARE(copied(), qw);
    // Ctrl+X puts the text on the clipboard and leaves the field empty.
    x.offerClipboard(sentinel);
    QVERIFY(ctrl('x') && sync());
    QCOMPARE(clipboardAfter(sentinel), qw);
    QVERIFY(type(XK_Home) && type('e'));
    QCOMPARE(copied(), e);
    // Ctrl+V puts the clipboard's text in place of the selection.
    const QString pasted = QStringLiteral("Вставка из буфера");
    x.offerClipboard(pasted);
    const int given = x.clipboardTextsGiven();
    QVERIFY(ctrl('a') && ctrl('v'));
    // The program has the text once it took it; the keys after it wait for the paste.
    QVERIFY2(x.waitFor([&] { return x.clipboardTextsGiven() > given; }, 10000), "the program did not ask for the text");
    QCOMPARE(copied(), pasted);
    // Ctrl+Z takes the paste back.
    QVERIFY(ctrl('z'));
    QCOMPARE(copied(), e);

    x.sendCloseRequest(window);
    QVERIFY2(program.waitForExit(kExitTimeoutMs), "the program did not end after the close request");
    const QString failure = program.unexpectedEnd(0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_Shortcuts)
#include "e2e_shortcuts.moc"
