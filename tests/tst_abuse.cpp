// The real window under abuse: seeded storms of keys, typing, clicks, drags, wheel turns,
// page switches and in-place edits of the tree, each kind alone and all of them mixed,
// after which the window must still answer and close; and a 1 MiB paste into every text
// field, kept whole.
//
// Everything goes in through the window, as the window system would deliver it, so popups,
// focus and double clicks behave as they do for a user. ABUSE_SEED=n replays another storm.
#include "layer_test.h"
#include "main_form.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScopeGuard>
#include <QStyleHints>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <random>

#include <time.h>

namespace {

// Some of what the storm does would wait for a person: a context menu runs its own event
// loop until it is closed, and so does dragging text until the button goes up. This plays
// that person, from inside those loops.
class NestedLoopBreaker : public QObject {
public:
    explicit NestedLoopBreaker(QWindow *window) : m_window(window)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMenu *>(w) && w->isVisible()) {
                    w->close();
                    ++menus;
                }
            // A drag in progress shows its own cursor until the button goes up.
            if (QGuiApplication::overrideCursor() && m_releaseAt) {
                QTest::mouseRelease(m_window, Qt::LeftButton, {}, *m_releaseAt);
                ++drags;
            }
        });
        m_timer.start();
    }
    // Where a drag that the next moves start ends.
    void setReleasePoint(std::optional<QPoint> p) { m_releaseAt = p; }
    int menus = 0, drags = 0;

private:
    QWindow *m_window;
    QTimer m_timer;
    std::optional<QPoint> m_releaseAt;
};

void closePopups()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Types one character as a keyboard does, also the ones QTest::keyClicks cannot (Cyrillic).
void typeChar(QWindow *window, QChar c)
{
    QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void typeText(QWindow *window, const QString &text)
{
    for (QChar c : text)
        typeChar(window, c);
}

// A wheel turn at `pos` of the window, delivered as the window system delivers one.
void turnWheel(QWindow *window, QPoint pos, int notches, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent e(pos, window->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QGuiApplication::sendEvent(window, &e);
}

QPoint inWindow(QWidget *window, QWidget *w, QPoint local) { return w->mapTo(window, local); }

// The nodes whose text shows in the tree's viewport.
std::vector<QTreeWidgetItem *> visibleNodes(QTreeWidget *tree)
{
    std::vector<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItem *item = tree->topLevelItem(0); item; item = tree->itemBelow(item))
        if (tree->viewport()->rect().contains(tree->visualItemRect(item).center()))
            nodes.push_back(item);
    return nodes;
}

QString describe(const QObject *o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName() : QStringLiteral("nothing");
}

QString readable(const QString &s) { return s.size() > 60 ? s.left(60) + QStringLiteral("...") : s; }

// A text of exactly 1 MiB of characters, numbered so that a lost or doubled piece shows.
QString mebibyteText(bool lines)
{
    QString text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += QStringLiteral("%1 Сведения о сотруднике; ").arg(i) + (lines && i % 3 == 2 ? QStringLiteral("\n") : QString());
    text.truncate(1 << 20);
    return text;
}

// The processor time that this thread has used, in milliseconds.
double threadMilliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Where the texts first differ, for a message that does not print a megabyte.
QString firstDifference(const QString &actual, const QString &expected)
{
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    return QStringLiteral("%1 characters, %2 expected; they differ from %3 on").arg(actual.size()).arg(expected.size()).arg(i);
}

} // namespace

// The kinds of step a storm takes; a mixed storm draws one for each step.
enum class Step { Keys, Typing, Clicks, Drags, Wheel, PageSwitches, NodeEdits, Mixed };

class tst_Abuse : public QObject {
    Q_OBJECT
private slots:
    void init() { LayerTest::shownBoxes().clear(); }
    void randomStorm_data();
    void randomStorm();
    void hugePaste_data();
    void hugePaste();
};

void tst_Abuse::randomStorm_data()
{
    QTest::addColumn<Step>("kind");
    QTest::addColumn<int>("steps");
    // One kind of step at a time, so that a failure names its kind, half of the storm on
    // each page; then all of them mixed, as a user's hands would.
    QTest::newRow("keys") << Step::Keys << 2000;
    QTest::newRow("typing") << Step::Typing << 2000;
    QTest::newRow("clicks") << Step::Clicks << 2000;
    QTest::newRow("drags") << Step::Drags << 2000;
    QTest::newRow("wheel") << Step::Wheel << 2000;
    QTest::newRow("page switches") << Step::PageSwitches << 2000;
    QTest::newRow("node edits") << Step::NodeEdits << 500;
    QTest::newRow("mixed") << Step::Mixed << 6000;
}

void tst_Abuse::randomStorm()
{
    QFETCH(Step, kind);
    QFETCH(int, steps);
    const unsigned seed = qEnvironmentVariableIsSet("ABUSE_SEED") ? qEnvironmentVariableIntValue("ABUSE_SEED") : 20240611u;
    qInfo("seed %u (ABUSE_SEED=%u replays this storm)", seed, seed);
    std::mt19937 random(seed);
    auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    auto pick = [&random](auto &list) -> auto & { return list[random() % std::size(list)]; };

    // A quick hand at double clicks, as a user may set it: a click on the selected node
    // starts its edit once that time has passed, and F2 waits for it.
    const int doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(30);
    auto restoreInterval = qScopeGuard([=] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClickInterval); });

    MainFormPtr form = showMainForm();
    QWidget *window = form->widget();
    QWindow *handle = window->windowHandle();
    QTabBar *tabs = form->PageControl1->tabWidget()->tabBar();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    NestedLoopBreaker breaker(handle);
    auto randomPoint = [&] { return QPoint(int(random() % uint(window->width())), int(random() % uint(window->height()))); };
    // Offscreen, a popup that closes leaves the activation with its hidden window; a window
    // manager gives it back to the main window, the program's only one.
    auto reactivate = [window, handle] {
        if (QGuiApplication::focusWindow() != handle && !QApplication::activePopupWidget())
            window->activateWindow();
    };
    // The storm may resize the window by the status bar's grip and scroll what no longer
    // fits; steps that aim at a control first put the window back as it was shown.
    const QSize shownSize = window->size();
    auto restoreView = [window, shownSize] {
        if (window->size() != shownSize)
            window->resize(shownSize);
        auto *client = window->findChild<QAbstractScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(client);
        client->horizontalScrollBar()->setValue(0);
        client->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
    };
    auto clickTab = [&](int index) { QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(window, tabs, tabs->tabRect(index).center())); };

    const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Backspace,
                            Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                            Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_F2, Qt::Key_F4,
                            Qt::Key_Insert, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Asterisk, Qt::Key_A, Qt::Key_C,
                            Qt::Key_V, Qt::Key_X, Qt::Key_Z, Qt::Key_1, Qt::Key_9};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier,
                                               Qt::ControlModifier, Qt::AltModifier,
                                               Qt::ControlModifier | Qt::ShiftModifier};
    const QString characters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЖЯabcxyzXYZ0189 .,-/()");

    // The mixed storm's share of each kind, in percent.
    auto mixedStep = [&random] {
        const int what = int(random() % 100);
        return what < 24 ? Step::Keys : what < 37 ? Step::Typing : what < 61 ? Step::Clicks : what < 72 ? Step::Drags
             : what < 83 ? Step::Wheel : what < 98 ? Step::PageSwitches : Step::NodeEdits;
    };

    int edits = 0, onPersonPage = 0, withPopup = 0;
    for (int step = 0; step < steps; ++step) {
        // A storm of one kind goes on on the person page from half way.
        if (kind != Step::Mixed && kind != Step::NodeEdits && step == steps / 2) {
            closePopups();
            reactivate();
            restoreView();
            clickTab(0);
            QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
        }
        switch (kind == Step::Mixed ? mixedStep() : kind) {
        case Step::Keys:
            QTest::keyClick(handle, pick(keys), pick(modifiers));
            break;
        case Step::Typing:
            typeChar(handle, characters[int(random() % uint(characters.size()))]);
            break;
        case Step::Clicks: {
            const QPoint p = randomPoint();
            const Qt::MouseButton button = chance(85) ? Qt::LeftButton : Qt::RightButton;
            const Qt::KeyboardModifiers mods = chance(85) ? Qt::NoModifier : pick(modifiers);
            if (chance(15))
                QTest::mouseDClick(handle, button, mods, p);
            else
                QTest::mouseClick(handle, button, mods, p);
            break;
        }
        case Step::Drags: {
            const QPoint from = randomPoint(), to = randomPoint();
            breaker.setReleasePoint(to);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            for (int i = 1; i <= 4; ++i)
                QTest::mouseMove(handle, from + (to - from) * i / 4);
            if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
            breaker.setReleasePoint(std::nullopt);
            break;
        }
        case Step::Wheel:
            turnWheel(handle, randomPoint(), int(random() % 7) - 3, chance(80) ? Qt::NoModifier : pick(modifiers));
            break;
        case Step::PageSwitches:
            if (chance(50))
                clickTab(int(random() % 2));
            else
                QTest::keyClick(handle, Qt::Key_Tab, chance(50) ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case Step::NodeEdits: {
            // An in-place edit of a node: F2 on the selected node, a new text (maybe empty), Enter or Esc.
            closePopups();
            reactivate();
            restoreView();
            if (form->PageControl1->activePage() != form->TabSheet2)
                clickTab(1);
            QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
            const std::vector<QTreeWidgetItem *> nodes = visibleNodes(tree);
            if (nodes.empty())
                continue;
            QTreeWidgetItem *node = pick(nodes);
            // On the node's picture: an emptied text leaves nothing else to click.
            auto clickNode = [&](QTreeWidgetItem *item) {
                const QRect r = tree->visualItemRect(item);
                QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(window, tree->viewport(), QPoint(r.left() + 8, r.center().y())));
            };
            // A click on the node that is already selected would start an edit of its own, late.
            if (tree->currentItem() == node && nodes.size() > 1)
                clickNode(node == nodes.front() ? nodes.back() : nodes.front());
            if (tree->currentItem() == node && nodes.size() == 1)
                continue;
            clickNode(node);
            QCOMPARE(tree->currentItem(), node);
            // F2 opens the editor; but while an edit that an earlier click on a selected node
            // started is still due, F2 does nothing, and that edit comes once the double-click
            // time has passed.
            QTest::keyClick(handle, Qt::Key_F2);
            auto editing = [tree] {
                auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return editor && tree->isAncestorOf(editor);
            };
            QTRY_VERIFY2(editing(), qPrintable(QStringLiteral("step %1: F2 on \"%2\" opened no editor; the focus is on %3")
                                                   .arg(step).arg(node->text(0), describe(QApplication::focusWidget()))));
            const QString before = node->text(0);
            // The editor starts with the whole text selected: Backspace empties it.
            QTest::keyClick(handle, Qt::Key_Backspace);
            QString typed;
            for (int i = int(random() % 8); i > 0; --i)
                typed += characters[int(random() % uint(characters.size()))];
            typeText(handle, typed);
            const bool confirm = chance(60);
            QTest::keyClick(handle, confirm ? Qt::Key_Return : Qt::Key_Escape);
            QCOMPARE(node->text(0), confirm ? typed : before);
            ++edits;
            break;
        }
        case Step::Mixed:
            QFAIL("a mixed storm draws a kind for each step");
        }
        QCoreApplication::processEvents();
        onPersonPage += form->PageControl1->activePage() == form->TabSheet1;
        withPopup += QApplication::activePopupWidget() != nullptr;
        reactivate();
        if (!LayerTest::shownBoxes().empty())
            QFAIL(qPrintable(QStringLiteral("step %1: an error reached the user: %2").arg(step).arg(LayerTest::shownBoxes().front().text)));
    }
    qInfo("%d node edits; %d steps on the person page, %d on the enterprise page; %d with a list open, "
          "%d context menus, %d drags of text", edits, onPersonPage, steps - onPersonPage, withPopup, breaker.menus, breaker.drags);
    // The storm reached the tree's editor, and both pages where it switches them itself.
    if (kind == Step::Mixed || kind == Step::NodeEdits)
        QVERIFY(edits > 0);
    if (kind == Step::Mixed || kind == Step::PageSwitches)
        QVERIFY(onPersonPage > steps / 5 && steps - onPersonPage > steps / 5);

    // The window still answers: a page switch from the tab row, and keys into a field and the memo.
    closePopups();
    reactivate();
    restoreView();
    QVERIFY(window->isVisible());
    QCOMPARE(form->componentCount(), 33);
    clickTab(0);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), tabs);
    QTest::keyClick(handle, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
    QTest::keyClick(handle, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);

    QLineEdit *edit = qobject_cast<QLineEdit *>(form->Edit1->widget());
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(window, edit, edit->rect().center()));
    QCOMPARE(QApplication::focusWidget(), edit);
    const QString name = form->Edit1->text();
    QTest::keyClick(handle, Qt::Key_End);
    typeText(handle, QStringLiteral("Ок"));
    QCOMPARE(form->Edit1->text(), name + QStringLiteral("Ок"));

    clickTab(1);
    QPlainTextEdit *memo = form->Memo1->textEdit();
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(window, memo->viewport(), QPoint(4, 4)));
    QCOMPARE(QApplication::focusWidget(), memo);
    const QString details = memo->toPlainText();
    QTest::keyClick(handle, Qt::Key_End, Qt::ControlModifier);
    typeText(handle, QStringLiteral("Да"));
    QCOMPARE(memo->toPlainText(), details + QStringLiteral("Да"));
    QVERIFY(LayerTest::shownBoxes().empty());

    // Closing goes the window system's way, as a click on the frame's close button does.
    QVERIFY(handle->close());
    QVERIFY(!window->isVisible());
}

void tst_Abuse::hugePaste_data()
{
    // The text field of the control, and how to reach the control's page.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("page");
    QTest::newRow("details memo") << "Memo1" << 1;
    QTest::newRow("name edit") << "Edit1" << 0;
    QTest::newRow("year edit") << "Edit2" << 0;
    QTest::newRow("phone edit") << "Edit3" << 0;
    QTest::newRow("education combo box") << "ComboBox1" << 0;
    QTest::newRow("speciality combo box") << "ComboBox2" << 0;
}

void tst_Abuse::hugePaste()
{
    QFETCH(QString, control);
    QFETCH(int, page);
    MainFormPtr form = showMainForm();
    QWidget *window = form->widget();
    QWindow *handle = window->windowHandle();
    QTabBar *tabs = form->PageControl1->tabWidget()->tabBar();
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(window, tabs, tabs->tabRect(page).center()));

    // The field's widget, a way to read what it holds, and one to empty it first.
    QWidget *field = nullptr;
    std::function<QString()> text;
    std::function<void()> clear;
    TComponent *component = form->findComponent(control);
    if (auto *memo = dynamic_cast<TMemo *>(component)) {
        field = memo->textEdit()->viewport();
        text = [memo] { return memo->lines().join(QLatin1Char('\n')); };
        clear = [memo] { memo->setLines({}); };
    } else if (auto *edit = dynamic_cast<TEdit *>(component)) {
        field = edit->widget();
        text = [edit] { return edit->text(); };
        clear = [edit] { edit->setText(QString()); };
    } else if (auto *combo = dynamic_cast<TComboBox *>(component)) {
        field = qobject_cast<QComboBox *>(combo->widget())->lineEdit();
        text = [combo] { return combo->text(); };
        clear = [combo] { combo->setText(QString()); };
    }
    QVERIFY2(field, qPrintable(control));

    const QString pasted = mebibyteText(dynamic_cast<TMemo *>(component) != nullptr);
    QGuiApplication::clipboard()->setText(pasted);
    QCOMPARE(QGuiApplication::clipboard()->text().size(), pasted.size());
    clear();
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(window, field, QPoint(4, field->height() / 2)));
    QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QString held = text();
    QVERIFY2(held == pasted, qPrintable(firstDifference(held, pasted) + QStringLiteral(" \"") + readable(held.mid(held.size() / 2))));

    // The window answers the next key within a second: the key is processed and the field
    // repainted (a line edit lays out and measures its whole line for both). What counts is
    // the work the window does for it, the processor time of the one thread that does it all,
    // so that other programs on a shared machine do not count. A sanitizer build checks what
    // happens, not how fast: its allocations are slower, so it gets more.
#if defined(__SANITIZE_ADDRESS__)
    const double bound = 3000;
#else
    const double bound = 1000;
#endif
    const double start = threadMilliseconds();
    typeChar(handle, QLatin1Char('!'));
    const double ms = threadMilliseconds() - start;
    qInfo("a key after the paste took %.0f ms", ms);
    QCoreApplication::processEvents();
    QVERIFY2(text() == pasted + QLatin1Char('!'), qPrintable(firstDifference(text(), pasted + QLatin1Char('!'))));
    QVERIFY2(ms < bound, qPrintable(QStringLiteral("a key took %1 ms after the paste").arg(qRound(ms))));
    QVERIFY(LayerTest::shownBoxes().empty());
}

LAYER_TEST_MAIN(tst_Abuse)
#include "tst_abuse.moc"
