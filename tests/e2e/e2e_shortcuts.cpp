// The editing shortcuts of the real program's text fields, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and
// Ctrl+Z, on a Russian desktop (LANG=ru_RU.UTF-8, Qt's texts translated) with the keyboard's
// two layouts, US and Russian, and either of them active, typed on the X server's keyboard
// (XTEST). What a shortcut did is seen on the clipboard, which the test owns and reads as
// another program would: the field's text is copied out of the field, and pasted into it.
// The program handles the keys in order; a ping is answered before the keys that came ahead
// of it have reached the field, so the test waits for what it expects on the clipboard.
#include "program_on_x.h"

#include <QTest>

namespace {

// Keysyms, as X names them.
enum : quint32 {
    XK_Home = 0xff50, XK_Insert = 0xff63, XK_F2 = 0xffbf, XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3,
    XK_ISO_Next_Group = 0xfe08,
};

enum class Field { Memo, Edit1, ComboBox1, TreeEditor };
// Every field that the tests type into, by the name its rows carry.
const struct {
    const char *name;
    Field field;
} kFields[] = {{"memo", Field::Memo}, {"Edit1", Field::Edit1}, {"ComboBox1's field", Field::ComboBox1},
               {"the tree's in-place editor", Field::TreeEditor}};
enum class Layout { US, Russian };
enum class Paste { CtrlV, ShiftInsert, MiddleButton };

// Places in the window's client area: the person page's tab, the memo, Edit1, ComboBox1's
// field and the tree's fourth row ("Производственный"), which is not selected at the start.
const QPoint kPersonTab(43, 18), kMemo(400, 200), kEdit1(135, 55), kComboBox1(380, 55), kTreeFourthRow(90, 138);

} // namespace

Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Paste)

class e2e_Shortcuts : public QObject {
    Q_OBJECT
private slots:
    void editingShortcuts_data();
    void editingShortcuts();
    void pasteFromAnEmptyClipboard_data();
    void pasteFromAnEmptyClipboard();
};

namespace {
// Puts the keyboard focus into the field with the pointer, as a user does.
bool focusField(XServer &x, xcb_window_t window, Field field)
{
    const QPoint origin = x.geometry(window).topLeft();
    auto click = [&](QPoint inWindow) {
        x.movePointer(origin + inWindow);
        x.sendButton(1, true);
        x.sendButton(1, false);
    };
    switch (field) {
    case Field::Memo:
        click(kMemo);
        break;
    case Field::Edit1:
    case Field::ComboBox1:
        click(kPersonTab);
        if (!x.ping(window))
            return false;
        click(field == Field::Edit1 ? kEdit1 : kComboBox1);
        break;
    case Field::TreeEditor:
        // A node that is not selected yet is selected by a click, then F2 edits it; a click on
        // the selected node would start an edit of its own once the double-click time had passed.
        click(kTreeFourthRow);
        if (!x.ping(window))
            return false;
        if (!x.pressKeys({XK_F2}))
            return false;
        break;
    }
    return x.ping(window);
}

// What the test offers on the clipboard before a copy, to see the copy replace it.
const QString kSentinel = QStringLiteral("(the test's own)");

// The clipboard once it holds something else than `before`, or `before` after a time-out.
QString clipboardAfter(XServer &x, const QString &before)
{
    QString text = before;
    x.waitFor([&] { return (text = x.clipboardText()) != before; }, 10000);
    return text;
}

// The focused field's whole text, as Ctrl+A and Ctrl+C put it on the clipboard.
QString copiedOut(XServer &x, xcb_window_t window)
{
    x.offerClipboard(kSentinel);
    if (!x.pressKeys({XK_Control_L, 'a'}) || !x.pressKeys({XK_Control_L, 'c'}) || !x.ping(window))
        return QStringLiteral("(the keys could not be sent)");
    return clipboardAfter(x, kSentinel);
}

QPoint placeOf(Field field)
{
    switch (field) {
    case Field::Memo:
        return kMemo;
    case Field::Edit1:
        return kEdit1;
    case Field::ComboBox1:
        return kComboBox1;
    case Field::TreeEditor:
        break;
    }
    return kTreeFourthRow;
}
} // namespace

void e2e_Shortcuts::editingShortcuts_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Layout>("layout");
    // What the keys q, w and e type in the layout.
    QTest::addColumn<QString>("qw");
    QTest::addColumn<QString>("e");
    for (const auto &f : kFields) {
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
    QString error;
    const xcb_window_t window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
    QVERIFY2(window, qPrintable(error));

    auto sync = [&] { return x.ping(window); };
    auto type = [&](quint32 keysym) { return x.pressKeys({keysym}); };
    auto ctrl = [&](quint32 keysym) { return x.pressKeys({XK_Control_L, keysym}); };
    auto copied = [&] { return copiedOut(x, window); };

    if (layout == Layout::Russian) {
        QVERIFY(type(XK_ISO_Next_Group));
        QVERIFY(sync());
    }
    QVERIFY2(focusField(x, window, field), qPrintable(program.status()));

    // Ctrl+A, then typing, replaces the whole text; Ctrl+A and Ctrl+C copy it.
    QVERIFY(ctrl('a') && type('q') && type('w'));
    QCOMPARE(copied(), qw);
    // Ctrl+X puts the text on the clipboard and leaves the field empty.
    x.offerClipboard(kSentinel);
    QVERIFY(ctrl('x') && sync());
    QCOMPARE(clipboardAfter(x, kSentinel), qw);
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

    const QString failure = closeAndWaitForEnd(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void e2e_Shortcuts::pasteFromAnEmptyClipboard_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Paste>("paste");
    // What the field holds after the paste and a typed "q".
    QTest::addColumn<QString>("after");
    for (const auto &f : kFields) {
        // Only the memo holds a text of its own at the start.
        const QString after = f.field == Field::Memo ? QStringLiteral("Memo1q") : QStringLiteral("q");
        QTest::addRow("%s, Ctrl+V", f.name) << f.field << Paste::CtrlV << after;
        QTest::addRow("%s, Shift+Insert", f.name) << f.field << Paste::ShiftInsert << after;
        // The tree's editor starts with its text selected, which is the program's own selection.
        if (f.field != Field::TreeEditor)
            QTest::addRow("%s, middle button", f.name) << f.field << Paste::MiddleButton << after;
    }
}

// A desktop's clipboards hold nothing until a program puts something there: a paste from
// them pastes nothing, and the program goes on and ends as usual.
void e2e_Shortcuts::pasteFromAnEmptyClipboard()
{
    QFETCH(Field, field);
    QFETCH(Paste, paste);
    QFETCH(QString, after);

    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    QString error;
    const xcb_window_t window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
    QVERIFY2(window, qPrintable(error));
    QVERIFY2(focusField(x, window, field), qPrintable(program.status()));

    switch (paste) {
    case Paste::CtrlV:
        QVERIFY(x.pressKeys({XK_Control_L, 'v'}));
        break;
    case Paste::ShiftInsert:
        QVERIFY(x.pressKeys({XK_Shift_L, XK_Insert}));
        break;
    case Paste::MiddleButton:
        x.movePointer(x.geometry(window).topLeft() + placeOf(field));
        x.sendButton(2, true);
        x.sendButton(2, false);
        break;
    }
    QVERIFY2(x.ping(window), qPrintable(program.status()));

    // The field still takes keys, and holds what it held with them.
    QVERIFY(x.pressKeys({'q'}));
    QCOMPARE(copiedOut(x, window), after);

    const QString failure = closeAndWaitForEnd(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_Shortcuts)
#include "e2e_shortcuts.moc"
