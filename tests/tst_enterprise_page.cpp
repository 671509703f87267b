// The enterprise page: the department tree (expanding, selecting, editing, tooltips, the
// mouse) and the details memo (wrapping, scrolling, keys, selection), and its labels.
#include "layer_test.h"
#include "main_form.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

namespace {

QTreeWidgetItem *findItem(TForm1 &form, const QString &text)
{
    for (TTreeNode *node : form.TreeView1->nodes())
        if (node->text() == text)
            return node->item();
    return nullptr;
}

// The texts of the rows that show, top to bottom.
QStringList visibleRows(QTreeWidget *tree)
{
    QStringList rows;
    for (QTreeWidgetItem *item = tree->topLevelItem(0); item; item = tree->itemBelow(item))
        rows << item->text(0);
    return rows;
}

QPoint textPoint(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + 16 + 2 + 6, r.center().y());
}

bool containsColour(const QImage &image, const QColor &colour)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if ((argb.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF))
                return true;
    return false;
}

// A picture is drawn in the row: some pixel of the picture's place differs from the background.
bool rowShowsPicture(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect r = tree->visualItemRect(item);
    const QImage image = tree->viewport()->grab(QRect(r.left(), r.top(), 16, r.height())).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != tree->palette().color(QPalette::Base))
                return true;
    return false;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Types any text, Cyrillic too, as key presses carrying the characters.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

const QStringList allRows = {"Управляющий", "Директор", "Бухгалтер", "Производственный", "Конструктор",
                             "Инженер", "Программист", "Вспомогательный", "Повар", "Шофер"};

} // namespace

class tst_EnterprisePage : public QObject {
    Q_OBJECT
private slots:
    void labels_data();
    void labels();
    void treeAtStart();
    void collapseAndExpand_data();
    void collapseAndExpand();
    void fullExpand();
    void selectingChangesNothingElse();
    void rightClickSelectsNothing();
    void rightDoubleClickChangesNothing();
    void hoverAndDragChangeNothing();
    void editingNodeText_data();
    void editingNodeText();
    void clickOnUnselectedNodeDoesNotEdit();
    void tooltips_data();
    void tooltips();
    void memoKeys_data();
    void memoKeys();
    void memoPasteOfNothing_data();
    void memoPasteOfNothing();
    void memoWraps_data();
    void memoWraps();
    void memoScrollsWithoutScrollBars();
    void memoSelectionHiddenWithoutFocus();
    void activationRedrawsOnlyWhatChanges_data();
    void activationRedrawsOnlyWhatChanges();
};

void tst_EnterprisePage::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("over the tree") << "Label7" << "Отделы" << QPoint(80, 24);
    QTest::newRow("over the memo") << "Label8" << "Сведения" << QPoint(352, 24);
}

void tst_EnterprisePage::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QPoint, place);
    MainFormPtr form = showMainForm();
    auto *label = dynamic_cast<TLabel *>(form->findComponent(name));
    QVERIFY(label);
    QCOMPARE(label->parent(), form->TabSheet2);
    QCOMPARE(label->caption(), caption);
    QCOMPARE(label->boundsRect().topLeft(), place);
    // 12 points bold: 16 pixels at 96 dpi.
    QCOMPARE(label->font().size(), 12);
    QCOMPARE(label->font().height(), -16);
    QVERIFY(label->widget()->font().bold());
    QCOMPARE(label->widget()->font().pixelSize(), 16);
    QCOMPARE(label->widget()->focusPolicy(), Qt::NoFocus);
    // Above the tree and the memo, not over them.
    QVERIFY(label->boundsRect().bottom() < form->TreeView1->top());
}

void tst_EnterprisePage::treeAtStart()
{
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QCOMPARE(visibleRows(tree), allRows);
    QCOMPARE(tree->indentation(), 19);
    // Lines and buttons at the top level too: the departments are indented by one level.
    QVERIFY(tree->rootIsDecorated());
    QCOMPARE(tree->visualItemRect(tree->topLevelItem(0)).left(), 19);
    QCOMPARE(tree->visualItemRect(findItem(*form, "Директор")).left(), 38);
    // The first row at the top, and the selection shows although the tab row has the focus.
    QCOMPARE(tree->verticalScrollBar()->value(), 0);
    QCOMPARE(tree->visualItemRect(tree->topLevelItem(0)).top(), 0);
    QCOMPARE(form->TreeView1->selected()->text(), QStringLiteral("Управляющий"));
    QVERIFY(!tree->hasFocus());
    const QRect selected = tree->visualItemRect(tree->topLevelItem(0));
    QVERIFY(containsColour(tree->viewport()->grab(selected.adjusted(18, 0, 0, 0)).toImage(), QColor(0xC0, 0xC0, 0xC0)));
    QVERIFY(tree->frameShadow() == QFrame::Sunken);
}

void tst_EnterprisePage::collapseAndExpand_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("with the arrow keys") << false;
    QTest::newRow("with the expand button") << true;
}

void tst_EnterprisePage::collapseAndExpand()
{
    QFETCH(bool, byMouse);
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *department = findItem(*form, "Производственный");
    const auto toggle = [&](Qt::Key key) {
        if (byMouse) {
            // The button is centred in the indent left of the node.
            const QRect r = tree->visualItemRect(department);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() - 19 / 2 - 1, r.center().y()));
        } else {
            tree->setFocus();
            tree->setCurrentItem(department);
            QTest::keyClick(tree, key);
        }
    };

    toggle(Qt::Key_Left);
    QVERIFY(!department->isExpanded());
    QCOMPARE(visibleRows(tree), (QStringList{"Управляющий", "Директор", "Бухгалтер", "Производственный", "Вспомогательный",
                                              "Повар", "Шофер"}));
    toggle(Qt::Key_Right);
    QVERIFY(department->isExpanded());
    QCOMPARE(visibleRows(tree), allRows);
}

void tst_EnterprisePage::fullExpand()
{
    MainFormPtr form = showMainForm();
    TTreeView *view = form->TreeView1;
    QTreeWidget *tree = view->treeWidget();
    // A third level and enough rows to scroll: the order is depth first, parents before
    // children, and a node without children is not expanded.
    auto &secretary = static_cast<TTreeNode &>(view->nodes()[1]->children().addItem());
    secretary.setText(QStringLiteral("Секретарь"));
    for (int i = 0; i < 20; ++i)
        static_cast<TTreeNode &>(view->nodes()[0]->children().addItem()).setText(QStringLiteral("Пост %1").arg(i));
    tree->collapseAll();
    QTreeWidgetItem *selected = findItem(*form, "Вспомогательный");
    tree->setCurrentItem(selected);
    QCOMPARE(tree->verticalScrollBar()->value(), 0);

    QStringList order;
    connect(tree, &QTreeWidget::itemExpanded, tree, [&](QTreeWidgetItem *item) { order << item->text(0); });
    view->FullExpand();

    QCOMPARE(order, (QStringList{"Управляющий", "Директор", "Производственный", "Вспомогательный"}));
    QVERIFY(!secretary.expanded());
    QCOMPARE(visibleRows(tree).size(), 31);
    // The selected node is now far below the visible rows; the tree does not scroll to it.
    QCOMPARE(tree->currentItem(), selected);
    QCOMPARE(view->selected()->item(), selected);
    QVERIFY(tree->verticalScrollBar()->maximum() > 0);
    QCOMPARE(tree->verticalScrollBar()->value(), 0);
}

void tst_EnterprisePage::selectingChangesNothingElse()
{
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    const QImage statusBefore = form->StatusBar1->widget()->grab().toImage();
    const QImage memoBefore = form->Memo1->textEdit()->grab().toImage();
    QTreeWidgetItem *engineer = findItem(*form, "Инженер");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textPoint(tree, engineer));
    QCOMPARE(form->TreeView1->selected()->text(), QStringLiteral("Инженер"));
    QVERIFY(tree->hasFocus());
    QCOMPARE(form->Memo1->lines(), QStringList{"Memo1"});
    QCOMPARE(form->Memo1->textEdit()->grab().toImage(), memoBefore);
    for (int i = 0; i < form->StatusBar1->panels().count(); ++i)
        QVERIFY(form->StatusBar1->panels()[i].text().isEmpty());
    QCOMPARE(form->StatusBar1->widget()->grab().toImage(), statusBefore);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
    QCOMPARE(visibleRows(tree), allRows);
}

void tst_EnterprisePage::rightClickSelectsNothing()
{
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *first = tree->topLevelItem(0);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, textPoint(tree, findItem(*form, "Инженер")));
    QCOMPARE(tree->currentItem(), first);
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{first});
    QCOMPARE(tree->contextMenuPolicy(), Qt::NoContextMenu);
}

// Two right presses in quick succession, which Qt hands over as a double click, are still
// right presses: they open or close nothing, not even the node last pressed with the left
// button, as Qt's tree would.
void tst_EnterprisePage::rightDoubleClickChangesNothing()
{
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *department = findItem(*form, "Производственный");
    // Through the window, as the platform gives presses: Qt makes the second of two quick
    // presses a double click itself.
    QWindow *window = tree->window()->windowHandle();
    const QPoint at = tree->viewport()->mapTo(tree->window(), textPoint(tree, department));
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QCOMPARE(tree->currentItem(), department);
    QTest::mouseDClick(window, Qt::RightButton, {}, at);
    QVERIFY(department->isExpanded());
    QCOMPARE(tree->currentItem(), department);
    // The same presses with the left button do open and close it.
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QVERIFY(!department->isExpanded());
}

void tst_EnterprisePage::hoverAndDragChangeNothing()
{
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    const QImage before = tree->viewport()->grab().toImage();
    // No hot-tracking: a row under the mouse looks as before.
    QTest::mouseMove(tree->viewport(), textPoint(tree, findItem(*form, "Инженер")));
    QTest::mouseMove(tree->viewport(), textPoint(tree, findItem(*form, "Повар")));
    QCOMPARE(tree->viewport()->grab().toImage(), before);

    // No dragging: pressing on a node and moving far away leaves the tree as it was.
    QTreeWidgetItem *director = findItem(*form, "Директор");
    const QPoint from = textPoint(tree, director), to = textPoint(tree, findItem(*form, "Шофер"));
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * step / 10, tree->viewport()->mapToGlobal(from + (to - from) * step / 10),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    }
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(visibleRows(tree), allRows);
    QCOMPARE(director->parent(), findItem(*form, "Управляющий"));
    QCOMPARE(form->TreeView1->nodes().size(), std::size_t(10));
}

void tst_EnterprisePage::editingNodeText_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("typed"); // replaces the whole text, which the editor starts selected
    QTest::addColumn<QString>("end");   // "enter", "escape" or "leave"
    QTest::addColumn<QString>("result");
    QTest::newRow("F2, a new text and Enter replace the text") << false << "Кок" << "enter" << "Кок";
    QTest::newRow("a click on the selected node starts editing") << true << "Кок" << "enter" << "Кок";
    QTest::newRow("an empty text is accepted") << false << "" << "enter" << "";
    QTest::newRow("Esc keeps the old text") << false << "Кок" << "escape" << "Повар";
    QTest::newRow("leaving the editor confirms the text") << false << "Кок" << "leave" << "Кок";
}

void tst_EnterprisePage::editingNodeText()
{
    QFETCH(bool, byClick);
    QFETCH(QString, typed);
    QFETCH(QString, end);
    QFETCH(QString, result);
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *cook = findItem(*form, "Повар");
    tree->setFocus();
    tree->setCurrentItem(cook);
    QTRY_VERIFY(tree->hasFocus());

    if (byClick)
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textPoint(tree, cook));
    else
        QTest::keyClick(tree, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = tree->viewport()->findChild<QLineEdit *>()) && editor->hasFocus());
    QCOMPARE(editor->text(), QStringLiteral("Повар"));
    QCOMPARE(editor->selectedText(), QStringLiteral("Повар"));
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        typeText(editor, typed);

    if (end == "enter")
        QTest::keyClick(editor, Qt::Key_Return);
    else if (end == "escape")
        QTest::keyClick(editor, Qt::Key_Escape);
    else
        form->Memo1->setFocus();
    QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit *>() || !tree->viewport()->findChild<QLineEdit *>()->isVisible());

    QCOMPARE(cook->text(0), result);
    QCOMPARE(form->TreeView1->nodes()[8]->text(), result);
    // The row stays in its place with its picture, even without a text.
    QCOMPARE(tree->itemBelow(findItem(*form, "Вспомогательный")), cook);
    QVERIFY(rowShowsPicture(tree, cook));
    QCOMPARE(form->TreeView1->selected()->item(), cook);
}

void tst_EnterprisePage::clickOnUnselectedNodeDoesNotEdit()
{
    // A quick hand at double clicks, as a user may set it: a click on the selected node
    // starts its edit once that time has passed, in case a second click makes it a double
    // click.
    const int doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(50);
    auto restoreInterval = qScopeGuard([=] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClickInterval); });
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *driver = findItem(*form, "Шофер");
    auto editorShown = [tree] {
        QLineEdit *editor = tree->viewport()->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    };
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textPoint(tree, driver));
    QCOMPARE(tree->currentItem(), driver);
    // An edit that this click started would be due before this timer, which is started
    // later, for twice the time, and never fires early.
    bool pastTheEdit = false;
    QTimer::singleShot(2 * QApplication::doubleClickInterval(), Qt::PreciseTimer, [&pastTheEdit] { pastTheEdit = true; });
    QTRY_VERIFY(pastTheEdit);
    QVERIFY(!editorShown());

    // The same click on the node, now selected, does start the edit.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textPoint(tree, driver));
    QTRY_VERIFY(editorShown());
}

void tst_EnterprisePage::tooltips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointBelowRow"); // 0: on the node's text; otherwise that far below the last row
    QTest::addColumn<bool>("shown");
    const QString longText = QStringLiteral("Вспомогательный отдел и все его службы");
    QTest::newRow("a cut-off text shows in full") << longText << 0 << true;
    QTest::newRow("a text that fits shows none") << QStringLiteral("Вспомогательный") << 0 << false;
    QTest::newRow("below the rows none") << longText << 40 << false;
}

void tst_EnterprisePage::tooltips()
{
    QFETCH(QString, text);
    QFETCH(int, pointBelowRow);
    QFETCH(bool, shown);
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *item = findItem(*form, "Вспомогательный");
    item->setText(0, text);
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    QPoint pos = textPoint(tree, item);
    if (pointBelowRow)
        pos = QPoint(pos.x(), tree->visualItemRect(findItem(*form, "Шофер")).bottom() + pointBelowRow);
    QHelpEvent help(QEvent::ToolTip, pos, tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree->viewport(), &help);
    // The tree shows a tooltip, or none, while it handles the event.
    QCOMPARE(QToolTip::isVisible(), shown);
    if (shown)
        QCOMPARE(QToolTip::text(), text);
    QToolTip::hideText();
}

void tst_EnterprisePage::memoKeys_data()
{
    QTest::addColumn<QString>("keys"); // typed text; "\n" stands for Enter, "\t" for Tab
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("focusOnTabRow");
    QTest::newRow("typing goes into the memo at the caret") << "Да " << QStringList{"Да Memo1"} << false;
    QTest::newRow("Enter starts a new line") << "Один\nДва " << QStringList{"Один", "Два Memo1"} << false;
    QTest::newRow("Tab inserts nothing and moves the focus to the tab row") << "\t" << QStringList{"Memo1"} << true;
}

void tst_EnterprisePage::memoKeys()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, lines);
    QFETCH(bool, focusOnTabRow);
    MainFormPtr form = showMainForm();
    QPlainTextEdit *memo = form->Memo1->textEdit();
    form->Memo1->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    for (const QChar c : keys) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            typeText(QApplication::focusWidget(), QString(c));
    }
    QCOMPARE(form->Memo1->lines(), lines);
    QWidget *expected = focusOnTabRow ? static_cast<QWidget *>(form->PageControl1->tabWidget()->tabBar()) : memo;
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
}

enum class Paste { CtrlV, ShiftInsert };
Q_DECLARE_METATYPE(Paste)

void tst_EnterprisePage::memoPasteOfNothing_data()
{
    QTest::addColumn<Paste>("paste");
    QTest::newRow("Ctrl+V") << Paste::CtrlV;
    QTest::newRow("Shift+Insert") << Paste::ShiftInsert;
}

// A clipboard that holds nothing (no program has put anything there since the desktop
// started) pastes nothing into the memo, and the memo goes on as before.
void tst_EnterprisePage::memoPasteOfNothing()
{
    QFETCH(Paste, paste);
    MainFormPtr form = showMainForm();
    QPlainTextEdit *memo = form->Memo1->textEdit();
    form->Memo1->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    switch (paste) {
    case Paste::CtrlV:
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        break;
    case Paste::ShiftInsert:
        QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    }
    QCOMPARE(form->Memo1->lines(), QStringList{QStringLiteral("Memo1")});
    typeText(memo, QStringLiteral("!"));
    QCOMPARE(form->Memo1->lines().join(QString()).size(), 6);
}

void tst_EnterprisePage::memoWraps_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("atWords");
    QTest::newRow("words wrap at the spaces between them")
        << QStringLiteral("Отдел кадров ведёт личные дела всех сотрудников предприятия и их родственников") << true;
    QTest::newRow("a word longer than the box breaks anywhere") << QString(80, QChar(u'Ж')) << false;
}

void tst_EnterprisePage::memoWraps()
{
    QFETCH(QString, line);
    QFETCH(bool, atWords);
    MainFormPtr form = showMainForm();
    form->Memo1->setLines({line});
    QPlainTextEdit *memo = form->Memo1->textEdit();
    QTextLayout *layout = memo->document()->firstBlock().layout();
    QTRY_VERIFY(layout->lineCount() > 1);
    QCOMPARE(form->Memo1->lines(), QStringList{line});
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine l = layout->lineAt(i);
        QVERIFY(l.naturalTextWidth() <= memo->viewport()->width());
        if (atWords && i + 1 < layout->lineCount())
            QCOMPARE(line.at(l.textStart() + l.textLength() - 1), QLatin1Char(' '));
    }
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
}

void tst_EnterprisePage::memoScrollsWithoutScrollBars()
{
    MainFormPtr form = showMainForm();
    QPlainTextEdit *memo = form->Memo1->textEdit();
    form->Memo1->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(memo, Qt::Key_Return);
        typeText(memo, QStringLiteral("Строка %1").arg(i));
    }
    QCOMPARE(form->Memo1->lines().size(), 41);
    QVERIFY(!memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    // The text has scrolled with the caret: the last line shows, the first does not.
    QVERIFY(memo->verticalScrollBar()->value() > 0);
    QVERIFY(memo->viewport()->rect().contains(memo->cursorRect()));
    QVERIFY(!memo->viewport()->rect().contains(memo->cursorRect(QTextCursor(memo->document()->firstBlock()))));
}

void tst_EnterprisePage::memoSelectionHiddenWithoutFocus()
{
    MainFormPtr form = showMainForm();
    QPlainTextEdit *memo = form->Memo1->textEdit();
    const QColor highlight(0x00, 0x00, 0x80);
    form->Memo1->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    memo->selectAll();
    QVERIFY(containsColour(memo->viewport()->grab().toImage(), highlight));

    form->TreeView1->setFocus();
    QTRY_VERIFY(!memo->hasFocus());
    QVERIFY(memo->textCursor().hasSelection());
    const QImage unfocused = memo->viewport()->grab().toImage();
    QVERIFY(!containsColour(unfocused, highlight));
    QVERIFY(containsColour(unfocused, Qt::black)); // the text itself still shows

    // The selection comes back with the focus.
    form->Memo1->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QVERIFY(containsColour(memo->viewport()->grab().toImage(), highlight));
}

void tst_EnterprisePage::activationRedrawsOnlyWhatChanges_data()
{
    QTest::addColumn<bool>("tree"); // the tree, or else the memo
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("selection"); // of the memo's text
    QTest::addColumn<bool>("redrawn");
    // The tree's first node is selected from the start; without the focus it shows in the
    // face colour whether the window is active or not.
    QTest::newRow("tree without the focus") << true << false << false << false;
    QTest::newRow("tree with the focus") << true << true << false << true;
    QTest::newRow("memo without the focus") << false << false << false << false;
    QTest::newRow("memo with the focus") << false << true << false << true;
    QTest::newRow("memo with a selection, without the focus") << false << false << true << true;
    QTest::newRow("memo with a selection and the focus") << false << true << true << true;
}

// Activating or deactivating the window redraws a field only where it looks different.
void tst_EnterprisePage::activationRedrawsOnlyWhatChanges()
{
    QFETCH(bool, tree);
    QFETCH(bool, focused);
    QFETCH(bool, selection);
    QFETCH(bool, redrawn);
    MainFormPtr form = showMainForm();
    QWidget *window = form->widget();
    TWinControl *control = tree ? static_cast<TWinControl *>(form->TreeView1) : form->Memo1;
    QAbstractScrollArea *field = tree ? static_cast<QAbstractScrollArea *>(form->TreeView1->treeWidget())
                                      : form->Memo1->textEdit();
    if (selection) {
        form->Memo1->setFocus();
        QTRY_VERIFY(form->Memo1->textEdit()->hasFocus());
        form->Memo1->textEdit()->selectAll();
    }
    (focused ? control : static_cast<TWinControl *>(form->PageControl1))->setFocus();
    QTRY_COMPARE(field->hasFocus(), focused);
    window->repaint(); // nothing left to draw
    const QImage active = field->viewport()->grab().toImage();
    auto *counter = new PaintCounter(field->viewport());

    QApplication::setActiveWindow(nullptr);
    QVERIFY(!window->isActiveWindow());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counter->paints > 0, redrawn);
    if (!redrawn)
        QCOMPARE(field->viewport()->grab().toImage(), active);

    counter->paints = 0;
    QApplication::setActiveWindow(window);
    QVERIFY(window->isActiveWindow());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counter->paints > 0, redrawn);
    QCOMPARE(field->hasFocus(), focused);
}

LAYER_TEST_MAIN(tst_EnterprisePage)
#include "tst_enterprise_page.moc"
