// Quick presses on the real program's controls, with the X server's own mouse (XTEST): a
// double click is two presses 100 ms apart, well within Qt's double-click time, which
// Qt hands the widget as a press and then a double click. Each press does what a single
// press does: on a tree's expand button, a spinner's arrow, the slider's channel, a combo
// box's arrow, a tab, a check box and a radio button. What the controls show is read over
// AT-SPI, as a screen reader reads it, and where the controls are too.
#include "accessibility_reader.h"
#include "program_on_x.h"
#include "session_bus.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

enum : quint32 { XK_Return = 0xff0d, XK_Escape = 0xff1b };

// Qt's double-click time on X, where no desktop settings (XSETTINGS) give another, as on
// this server: the program's tree takes it from Qt's style hints.
constexpr int kDoubleClickTimeMs = 400;
// The second press of a double click comes this long after the first.
constexpr int kPressGapMs = 100;
// Longer than the double-click time: a press after it is a press of its own, whatever came
// before, and an edit that a click started would have begun.
constexpr int kPauseMs = 800;
// For what the program is to show after the presses.
constexpr int kShowTimeoutMs = 10000;
// The tree's indent (TreeView1.Indent): a node's expand button is centred in the indent
// left of the node's picture, where the node's accessible extents begin. The pictures are
// 16 pixels wide with 2 pixels before the text.
constexpr int kTreeIndent = 19;
constexpr int kTreePictureAndGap = 18;

enum class Gesture { Click, DoubleClick };

// What the tree shows of "Производственный" after a gesture on its expand button.
struct Step {
    Gesture gesture;
    bool expanded;
};

// Where a control is pressed.
enum class Part { Centre, UpperHalf, LowerHalf, ComboArrow, SliderChannelRight };
// What a control shows, read as text.
enum class Reading { Checked, Selected, Value, ListShown };

} // namespace

Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(AccessibleRole)
Q_DECLARE_METATYPE(Part)
Q_DECLARE_METATYPE(Reading)

namespace {

// One program on its own X server, with a session bus and the accessibility bus, read
// over AT-SPI.
class Session {
public:
    // Empty once the program's window is on the screen and the program on the bus;
    // otherwise what went wrong.
    QString start()
    {
        if (!x.start())
            return x.error();
        if (!buses.start())
            return buses.error();
        if (!reader.connect(buses.address()))
            return reader.error();
        program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        QString error;
        window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
        if (!window)
            return error;
        x.waitFor([&] { return !(app = reader.application(QStringLiteral("Project1"))).isNull(); });
        if (app.isNull())
            return QStringLiteral("the program does not appear on the accessibility bus; ") + program.status();
        return {};
    }

    // The control of that role and name, once it is there (the person page makes its
    // widgets after the window is first drawn), or a null node.
    AccessibilityReader::Node find(AccessibleRole role, const QString &name)
    {
        AccessibilityReader::Node node;
        x.waitFor([&] { return !(node = reader.find(app, role, name)).isNull(); }, kShowTimeoutMs);
        return node;
    }
    // A node of the tree by its text: Qt's bridge makes rows tree items or table cells.
    AccessibilityReader::Node treeNode(const QString &text)
    {
        for (AccessibleRole role : {AccessibleRole::TreeItem, AccessibleRole::TableCell})
            if (AccessibilityReader::Node node = reader.find(app, role, text); !node.isNull())
                return node;
        return {};
    }
    bool expanded(const QString &text) { return reader.hasState(treeNode(text), AccessibleState::Expanded); }
    // Whether the tree itself has the keyboard focus: its in-place editor, when open, takes it.
    bool treeHasFocus()
    {
        const AccessibilityReader::Node tree = reader.findTree(app, QStringLiteral("Отделы"));
        return !tree.isNull() && reader.hasState(tree, AccessibleState::Focused);
    }

    // A place within the node on the screen.
    QPoint onScreen(const AccessibilityReader::Node &node, Part part)
    {
        const QRect r = reader.screenExtents(node);
        switch (part) {
        case Part::Centre:
            break;
        case Part::UpperHalf:
            return QPoint(r.center().x(), r.top() + r.height() / 4);
        case Part::LowerHalf:
            return QPoint(r.center().x(), r.bottom() - r.height() / 4);
        case Part::ComboArrow:
            // The arrow button fills the right end of the field, 16 pixels wide.
            return QPoint(r.right() - 8, r.center().y());
        case Part::SliderChannelRight:
            // Near the right end, at the height of the thumb (20 pixels long, 2 below the
            // top edge): far beyond the thumb, which every press pages towards the place.
            return QPoint(r.left() + r.width() * 9 / 10, r.top() + 12);
        }
        return r.center();
    }

    void gesture(Gesture g, QPoint onScreen)
    {
        x.movePointer(onScreen);
        x.sendButton(1, true);
        x.sendButton(1, false);
        if (g == Gesture::DoubleClick) {
            x.sendButton(1, true, kPressGapMs);
            x.sendButton(1, false);
        }
    }

    // True once the program has handled everything sent to it before. It answers a ping
    // as it reads it, while the mouse events read with it are still on their way to the
    // widgets, which have them before it reads the next one.
    bool settle() { return x.ping(window) && x.ping(window); }

    // The control's state as a short text ("checked", "4", "open", ...).
    QString read(const AccessibilityReader::Node &node, Reading reading)
    {
        switch (reading) {
        case Reading::Checked:
            return reader.hasState(node, AccessibleState::Checked) ? QStringLiteral("checked") : QStringLiteral("not checked");
        case Reading::Selected:
            return reader.hasState(node, AccessibleState::Selected) ? QStringLiteral("selected") : QStringLiteral("not selected");
        case Reading::Value:
            return QString::number(reader.value(node));
        case Reading::ListShown:
            return listShown() ? QStringLiteral("open") : QStringLiteral("closed");
        }
        return {};
    }
    // A list of the program's, which bypasses the window manager, on the screen.
    bool listShown()
    {
        for (xcb_window_t w : x.topLevelWindows())
            if (w != window && x.sameClient(w, window) && x.isViewable(w) && x.isOverrideRedirect(w))
                return true;
        return false;
    }

    // Empty once the program has ended by itself with 0 after a close request.
    QString close() { return closeAndWaitForEnd(x, program, window); }

    XServer x;
    SessionBus buses;
    AccessibilityReader reader;
    ProgramProcess program;
    xcb_window_t window = 0;
    AccessibilityReader::Node app;
};

const QString kProduction = QStringLiteral("Производственный");

} // namespace

class e2e_DoubleClicks : public QObject {
    Q_OBJECT
private slots:
    void treeExpandButton_data();
    void treeExpandButton();
    void treeNodeText_data();
    void treeNodeText();
    void otherControls_data();
    void otherControls();
};

void e2e_DoubleClicks::treeExpandButton_data()
{
    QTest::addColumn<QList<Step>>("steps");
    // The department is expanded at the start.
    QTest::newRow("expanded: a double click, then a click")
        << QList<Step>{{Gesture::DoubleClick, true}, {Gesture::Click, false}};
    QTest::newRow("collapsed by a click: a double click, a click, a double click")
        << QList<Step>{{Gesture::Click, false}, {Gesture::DoubleClick, false}, {Gesture::Click, true},
                       {Gesture::DoubleClick, true}};
}

// Every press on a department's expand button opens or closes it, the second press of a
// double click too, as a single press does.
void e2e_DoubleClicks::treeExpandButton()
{
    QFETCH(QList<Step>, steps);
    Session s;
    const QString error = s.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(s.settle());
    const AccessibilityReader::Node department = s.treeNode(kProduction);
    QVERIFY2(!department.isNull(), "no tree node Производственный");
    QVERIFY(s.expanded(kProduction));
    // The rows above it never move, so neither does its button.
    const QRect node = s.reader.screenExtents(department);
    const QPoint button(node.left() - kTreeIndent / 2 - 1, node.center().y());

    for (int i = 0; i < steps.size(); ++i) {
        // The pause between gestures, which the test is about: each is a gesture of its own,
        // and a click after a double click is a single press.
        if (i > 0)
            QTest::qWait(kPauseMs);
        s.gesture(steps[i].gesture, button);
        QVERIFY2(s.settle(), qPrintable(s.program.status()));
        QVERIFY2(s.x.waitFor([&] { return s.expanded(kProduction) == steps[i].expanded; }, kShowTimeoutMs),
                 qPrintable(QStringLiteral("after gesture %1 of %2 (%3) the department is %4")
                                .arg(i + 1)
                                .arg(steps.size())
                                .arg(steps[i].gesture == Gesture::Click ? "a click" : "a double click")
                                .arg(steps[i].expanded ? "collapsed" : "expanded")));
    }
    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void e2e_DoubleClicks::treeNodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expandedAfter");
    QTest::newRow("a department: it closes") << kProduction << false;
    QTest::newRow("a post: nothing changes") << QStringLiteral("Инженер") << true;
}

// A double click on a node's text opens or closes a department once and does nothing to a
// post; it selects the node and starts no edit of its text.
void e2e_DoubleClicks::treeNodeText()
{
    QFETCH(QString, text);
    QFETCH(bool, expandedAfter);
    Session s;
    const QString error = s.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(s.settle());
    const AccessibilityReader::Node node = s.treeNode(text);
    QVERIFY2(!node.isNull(), qPrintable(QStringLiteral("no tree node ") + text));
    const QRect r = s.reader.screenExtents(node);
    s.gesture(Gesture::DoubleClick, QPoint(r.left() + kTreePictureAndGap + 8, r.center().y()));

    QVERIFY2(s.settle(), qPrintable(s.program.status()));
    QVERIFY2(s.x.waitFor([&] { return s.reader.hasState(s.treeNode(text), AccessibleState::Selected); }, kShowTimeoutMs),
             "the node is not selected");
    QVERIFY2(s.x.waitFor([&] { return s.expanded(kProduction) == expandedAfter; }, kShowTimeoutMs),
             expandedAfter ? "Производственный closed" : "Производственный is still open");
    for (const char *department : {"Управляющий", "Вспомогательный"})
        QVERIFY2(s.expanded(QString::fromUtf8(department)), department);

    // A click on a selected node starts an edit of its text on a timer of the double-click
    // time, from the release that the program has handled (settle(), above). However late a
    // busy program runs that timer, it has run once the program answers after that time: until
    // then the editor is watched for, and typed text and Enter would rename the node after.
    QVERIFY2(s.x.waitFor([&] { return s.treeHasFocus(); }, kShowTimeoutMs),
             "the tree does not hold the keyboard focus: the click did not give it, or an edit of the node took it");
    QElapsedTimer sinceSettled;
    sinceSettled.start();
    bool editing = false;
    QVERIFY2(s.x.waitFor([&] {
        if ((editing = !s.treeHasFocus()))
            return true;
        return sinceSettled.elapsed() > kDoubleClickTimeMs && s.settle() && !(editing = !s.treeHasFocus());
    }, kShowTimeoutMs), qPrintable(s.program.status()));
    QVERIFY2(!editing, "the double click started an edit of the node's text");
    QVERIFY(s.x.pressKeys({'q'}) && s.x.pressKeys({XK_Return}));
    QVERIFY(s.settle());
    QVERIFY2(s.treeNode(QStringLiteral("q")).isNull(), "the double click started an edit of the node's text");
    QVERIFY(!s.treeNode(text).isNull());

    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void e2e_DoubleClicks::otherControls_data()
{
    QTest::addColumn<AccessibleRole>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Part>("part");
    QTest::addColumn<Reading>("reading");
    // What the control shows at the start, after a double click and after a click that
    // follows it after a pause.
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("afterDoubleClick");
    QTest::addColumn<QString>("afterClick");

    const QString year = QStringLiteral("Год рождения");
    QTest::newRow("spinner's up arrow: two steps") << AccessibleRole::SpinButton << year << Part::UpperHalf
                                                   << Reading::Value << "1980" << "1982" << "1983";
    QTest::newRow("spinner's down arrow: two steps") << AccessibleRole::SpinButton << year << Part::LowerHalf
                                                     << Reading::Value << "1980" << "1978" << "1977";
    // The page size is 2.
    QTest::newRow("slider's channel: two pages") << AccessibleRole::Slider << QStringLiteral("Лояльность")
                                                 << Part::SliderChannelRight << Reading::Value << "0" << "4" << "6";
    // The first press opens the list, the second closes it.
    QTest::newRow("combo box's arrow: open and closed") << AccessibleRole::ComboBox << QStringLiteral("Образование")
                                                        << Part::ComboArrow << Reading::ListShown << "closed"
                                                        << "closed" << "open";
    QTest::newRow("check box, checked: toggled twice") << AccessibleRole::CheckBox << QStringLiteral("Военнообязанный")
                                                       << Part::Centre << Reading::Checked << "checked" << "checked"
                                                       << "not checked";
    QTest::newRow("check box, not checked: toggled twice")
        << AccessibleRole::CheckBox << QStringLiteral("Страховка") << Part::Centre << Reading::Checked << "not checked"
        << "not checked" << "checked";
    QTest::newRow("radio button: checked, and stays so")
        << AccessibleRole::RadioButton << QStringLiteral("Холост/Не замужем") << Part::Centre << Reading::Checked
        << "not checked" << "checked" << "checked";
    QTest::newRow("tab of the hidden page: shown, and stays so")
        << AccessibleRole::PageTab << QStringLiteral("Человек") << Part::Centre << Reading::Selected << "not selected"
        << "selected" << "selected";
}

// The controls of the person page, and its tab, under a double click and then a click.
void e2e_DoubleClicks::otherControls()
{
    QFETCH(AccessibleRole, role);
    QFETCH(QString, name);
    QFETCH(Part, part);
    QFETCH(Reading, reading);
    QFETCH(QString, atStart);
    QFETCH(QString, afterDoubleClick);
    QFETCH(QString, afterClick);

    Session s;
    const QString error = s.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const AccessibilityReader::Node personTab = s.find(AccessibleRole::PageTab, QStringLiteral("Человек"));
    QVERIFY2(!personTab.isNull(), "no tab Человек");
    if (role != AccessibleRole::PageTab) {
        s.gesture(Gesture::Click, s.onScreen(personTab, Part::Centre));
        QVERIFY2(s.x.waitFor([&] { return s.reader.hasState(personTab, AccessibleState::Selected); }, kShowTimeoutMs),
                 "the person page did not open");
        QTest::qWait(kPauseMs); // the click on the tab is a gesture of its own
    }
    const AccessibilityReader::Node control = s.find(role, name);
    QVERIFY2(!control.isNull(), qPrintable(QStringLiteral("no control ") + name));
    QVERIFY(s.settle());
    QCOMPARE(s.read(control, reading), atStart);
    const QPoint place = s.onScreen(control, part);

    const int mapped = s.x.mappedWindowNames().size();
    s.gesture(Gesture::DoubleClick, place);
    QVERIFY2(s.settle(), qPrintable(s.program.status()));
    if (reading == Reading::ListShown)
        QVERIFY2(s.x.waitFor([&] { return s.x.mappedWindowNames().size() > mapped; }, kShowTimeoutMs),
                 "the first press did not open the list");
    QString shown;
    s.x.waitFor([&] { return (shown = s.read(control, reading)) == afterDoubleClick; }, kShowTimeoutMs);
    QVERIFY2(shown == afterDoubleClick, qPrintable(QStringLiteral("after the double click: ") + shown));

    // The pause between the gestures, which the test is about: this click is a press of
    // its own.
    QTest::qWait(kPauseMs);
    s.gesture(Gesture::Click, place);
    QVERIFY2(s.settle(), qPrintable(s.program.status()));
    s.x.waitFor([&] { return (shown = s.read(control, reading)) == afterClick; }, kShowTimeoutMs);
    QVERIFY2(shown == afterClick, qPrintable(QStringLiteral("after the click: ") + shown));
    if (reading == Reading::ListShown) {
        QVERIFY(s.x.pressKeys({XK_Escape}));
        QVERIFY2(s.x.waitFor([&] { return !s.listShown(); }, kShowTimeoutMs), "Esc did not close the list");
    }

    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_DoubleClicks)
#include "e2e_double_clicks.moc"
