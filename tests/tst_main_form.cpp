// The main form as built from its embedded description: the window, places, start state,
// scrolling and docking on resizing, the status bar, focus order, page switching, scaling.
#include "layer_test.h"
#include "main_form.h"
#include "screen.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

namespace {

QAbstractScrollArea *clientArea(TForm &form)
{
    return qobject_cast<QAbstractScrollArea *>(form.clientWidget()->parentWidget());
}

// The window's client area grows or shrinks to `size`, as when the user drags the frame;
// returns once the scroll bars, which Qt shows and hides a moment later, have settled.
void resizeClient(TForm &form, const QSize &size)
{
    QWidget *window = form.widget();
    window->resize(size);
    QAbstractScrollArea *area = clientArea(form);
    QTRY_COMPARE(area->size(), size);
    const auto settled = [](QScrollBar *bar) { return bar->isVisible() == (bar->maximum() > 0); };
    QTRY_VERIFY(settled(area->horizontalScrollBar()) && settled(area->verticalScrollBar()));
}

// Every control on `parent` and within its windowed children, in order.
void collectControls(const TWinControl &parent, std::vector<TControl *> &out)
{
    for (TControl *c : parent.controls()) {
        out.push_back(c);
        if (auto *w = dynamic_cast<TWinControl *>(c))
            collectControls(*w, out);
    }
}

// What the screen shows of `widget`: what was last painted and put on the screen, not what the
// widget would draw if asked now.
QImage shownOnScreen(QWidget *widget)
{
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint());
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels of `area` that are not `face`: a text written there.
int written(const QImage &image, const QRect &area, QColor face)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) != face;
    return n;
}

} // namespace

class tst_MainForm : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void frame();
    void windowKind();
    void controlPlaces_data();
    void controlPlaces();
    void startState();
    void scrollBarsAndDocking_data();
    void scrollBarsAndDocking();
    void scrolledContentLeavesStatusBarDocked();
    void statusBar();
    void statusTextSetWhileShown_data();
    void statusTextSetWhileShown();
    void focusOrder();
    void pageSwitching_data();
    void pageSwitching();
    void pageSwitchStartsNewPageAtFirstTabStop();
    void pageSwitchFromEveryControlOfThePages();
    void scalingAtLoad_data();
    void scalingAtLoad();
    void everyControlScaledAt120Dpi_data();
    void everyControlScaledAt120Dpi();
    void hiddenPageMakesItsWidgetsWhenNeeded_data();
    void hiddenPageMakesItsWidgetsWhenNeeded();
    void controlsPlacedAtRunTime();
};

void tst_MainForm::cleanup()
{
    Screen::setPixelsPerInchForTesting(0);
    TForm::setTextHeightProbeForTesting({});
}

void tst_MainForm::frame()
{
    MainFormPtr form = showMainForm();
    QWidget *w = form->widget();
    // The offscreen platform frames the window as a window manager would: the frame is the
    // outer size.
    QCOMPARE(w->frameGeometry(), QRect(192, 118, 554, 439));
    QCOMPARE(w->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form->font().height(), -11);
    QCOMPARE(form->widget()->font().family(), PinnedFonts::familyFor(QStringLiteral("MS Sans Serif")));
    // Drawn with the program's own copy, which no font of the system can stand in for.
    QVERIFY(QFontDatabase::applicationFontFamilies(0).contains(QFontInfo(form->widget()->font()).family()));
    QCOMPARE(form->widget()->font().pixelSize(), 11);
    // The design's text height: at 96 dpi the pinned font needs no scaling.
    QCOMPARE(TForm::measureTextHeight(form->font()), 13);

    // The status bar is docked to the bottom of the client area over its full width.
    const QSize client = form->clientWidget()->size();
    QCOMPARE(form->StatusBar1->widget()->geometry(), QRect(0, client.height() - 19, client.width(), 19));

    // Classic colours: the face of the window, white fields.
    QCOMPARE(form->clientWidget()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(form->TabSheet2->widget()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(form->TreeView1->treeWidget()->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(form->Memo1->textEdit()->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(form->TreeView1->treeWidget()->palette().color(QPalette::Text), QColor(Qt::black));
    const QImage face = form->clientWidget()->grab(QRect(2, 2, 4, 4)).toImage();
    QCOMPARE(face.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(w->devicePixelRatioF(), 1.0);
}

void tst_MainForm::windowKind()
{
    MainFormPtr form = showMainForm();
    QWidget *w = form->widget();
    const Qt::WindowFlags flags = w->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QVERIFY(!(flags & Qt::FramelessWindowHint));
    QCOMPARE(w->windowState(), Qt::WindowNoState);

    // Sizeable both ways, well below the content's size and above it.
    w->resize(200, 150);
    QTRY_COMPARE(w->size(), QSize(200, 150));
    w->resize(900, 700);
    QTRY_COMPARE(w->size(), QSize(900, 700));
}

void tst_MainForm::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("page control") << "PageControl1" << QRect(8, 8, 529, 361);
    QTest::newRow("tree") << "TreeView1" << QRect(16, 48, 209, 233);
    QTest::newRow("memo") << "Memo1" << QRect(280, 48, 225, 241);
    QTest::newRow("edit") << "Edit1" << QRect(64, 16, 121, 21);
    QTest::newRow("year edit") << "Edit2" << QRect(120, 56, 49, 21);
    QTest::newRow("spinner at the edit's right edge") << "UpDown1" << QRect(169, 56, 17, 21);
    QTest::newRow("group frame") << "GroupBox1" << QRect(16, 128, 185, 129);
    QTest::newRow("radio button in its frame") << "RadioButton4" << QRect(16, 96, 113, 17);
    QTest::newRow("slider") << "TrackBar" << QRect(232, 240, 241, 45);
}

void tst_MainForm::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    MainFormPtr form = showMainForm();
    auto *control = dynamic_cast<TControl *>(form->findComponent(name));
    QVERIFY(control);
    QCOMPARE(control->boundsRect(), bounds);
    QCOMPARE(control->makeWidget()->geometry(), bounds);
}

void tst_MainForm::startState()
{
    MainFormPtr form = showMainForm();
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
    QCOMPARE(form->PageControl1->tabWidget()->currentWidget(), form->TabSheet2->widget());
    QVERIFY(form->TabSheet2->widget()->isVisible());
    QCOMPARE(form->PageControl1->tabWidget()->tabText(0), QStringLiteral("Человек"));
    QCOMPARE(form->PageControl1->tabWidget()->tabText(1), QStringLiteral("Предприятие"));

    const QStringList expected = {"Управляющий", "Директор", "Бухгалтер", "Производственный", "Конструктор",
                                  "Инженер", "Программист", "Вспомогательный", "Повар", "Шофер"};
    const std::vector<TTreeNode *> nodes = form->TreeView1->nodes();
    QCOMPARE(int(nodes.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(nodes[std::size_t(i)]->text(), expected[i]);
        QCOMPARE(nodes[std::size_t(i)]->imageIndex(), i);
        QCOMPARE(nodes[std::size_t(i)]->selectedIndex(), i);
        if (nodes[std::size_t(i)]->item()->childCount() > 0)
            QVERIFY2(nodes[std::size_t(i)]->expanded(), qPrintable(expected[i]));
    }
    QCOMPARE(form->TreeView1->selected(), nodes[0]);
    QCOMPARE(form->Memo1->lines(), QStringList{"Memo1"});
    QCOMPARE(form->StatusBar1->panels().count(), 4);
    QCOMPARE(form->Edit2->text(), QStringLiteral("1980"));
    QVERIFY(form->RadioButton4->checked());
    QVERIFY(form->CheckBox1->checked());
    QVERIFY(!form->CheckBox2->checked());
}

void tst_MainForm::scrollBarsAndDocking_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    // The thresholds: the page control's right edge, its bottom edge plus the status bar.
    QTest::newRow("the design's client area") << QSize(546, 405) << false << false;
    QTest::newRow("exactly the content") << QSize(537, 388) << false << false;
    QTest::newRow("larger than the content") << QSize(800, 600) << false << false;
    QTest::newRow("one pixel too narrow") << QSize(536, 500) << true << false;
    QTest::newRow("one pixel too short") << QSize(700, 387) << false << true;
    QTest::newRow("too narrow and too short") << QSize(300, 200) << true << true;
}

void tst_MainForm::scrollBarsAndDocking()
{
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    MainFormPtr form = showMainForm();
    resizeClient(*form, client);
    QAbstractScrollArea *area = clientArea(*form);
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), vertical);

    // The page control keeps its place and size; the status bar follows the bottom and width.
    QCOMPARE(form->PageControl1->boundsRect(), QRect(8, 8, 529, 361));
    QCOMPARE(form->PageControl1->widget()->geometry(), QRect(8, 8, 529, 361));
    const QSize view = form->clientWidget()->size();
    QCOMPARE(form->StatusBar1->widget()->geometry(), QRect(0, view.height() - 19, view.width(), 19));
    const std::vector<QRect> panels = form->StatusBar1->panelRects();
    QCOMPARE(int(panels.size()), 4);
    // The fourth panel runs to the end of the bar, or is empty when the bar ends before it.
    QCOMPARE(panels[3].left() + panels[3].width(), std::max(360, view.width()));
}

void tst_MainForm::scrolledContentLeavesStatusBarDocked()
{
    MainFormPtr form = showMainForm();
    resizeClient(*form, QSize(700, 300));
    QScrollBar *bar = clientArea(*form)->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // The range is just what it takes to bring the page control's bottom above the bar.
    QCOMPARE(bar->maximum(), 388 - form->clientWidget()->height());
    bar->setValue(bar->maximum());
    const QSize view = form->clientWidget()->size();
    QCOMPARE(form->PageControl1->widget()->geometry(), QRect(8, 8 - bar->maximum(), 529, 361));
    QCOMPARE(form->StatusBar1->widget()->geometry(), QRect(0, view.height() - 19, view.width(), 19));
    QCOMPARE(form->PageControl1->widget()->geometry().bottom() + 1, form->StatusBar1->widget()->y());
    // Back at the top, nothing is left shifted.
    bar->setValue(0);
    QCOMPARE(form->PageControl1->widget()->geometry(), QRect(8, 8, 529, 361));
    QCOMPARE(form->PageControl1->boundsRect(), QRect(8, 8, 529, 361));
}

void tst_MainForm::statusBar()
{
    MainFormPtr form = showMainForm();
    TStatusBar *bar = form->StatusBar1;
    QCOMPARE(bar->height(), 19);
    QVERIFY(!bar->simplePanel());
    QCOMPARE(bar->align(), TAlign::alBottom);
    // The system's status-bar font, not the form's.
    QCOMPARE(bar->widget()->font(), QApplication::font());

    for (const QSize client : {QSize(554, 439), QSize(800, 500), QSize(400, 439)}) {
        resizeClient(*form, client);
        const int width = bar->widget()->width();
        QCOMPARE(width, form->clientWidget()->width());
        const std::vector<QRect> rects = bar->panelRects();
        QCOMPARE(int(rects.size()), 4);
        // Each panel ends 2 pixels short of the next one's start, at 120, 240 and 360;
        // the fourth one runs to the end of the bar whatever its own width says.
        const int starts[] = {0, 120, 240, 360};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rects[std::size_t(i)].left(), starts[i]);
            QCOMPARE(rects[std::size_t(i)].right() + 1, i < 3 ? starts[i + 1] - 2 : width);
        }
        for (int i = 0; i < 4; ++i) {
            QVERIFY(bar->panels()[i].text().isEmpty());
            QCOMPARE(bar->panels()[i].bevel(), TStatusPanelBevel::pbLowered);
            QCOMPARE(bar->panels()[i].alignment(), TAlignment::taLeftJustify);
        }
    }

    // Sunken panels: the top-left edge in the shadow colour, the bottom-right one light;
    // their insides the face colour, nothing written.
    resizeClient(*form, QSize(554, 439));
    const QImage image = bar->widget()->grab().toImage();
    const QColor shadow(0x80, 0x80, 0x80), light(Qt::white), face(0xC0, 0xC0, 0xC0);
    QCOMPARE(image.pixelColor(10, 2), shadow);
    QCOMPARE(image.pixelColor(0, 10), shadow);
    QCOMPARE(image.pixelColor(10, 18), light);
    QCOMPARE(image.pixelColor(117, 10), light);
    QCOMPARE(image.pixelColor(130, 2), shadow);
    QCOMPARE(image.pixelColor(120, 10), shadow);
    for (int x = 2; x < 116; ++x)
        for (int y = 4; y < 17; ++y)
            QCOMPARE(image.pixelColor(x, y), face);
    // Every panel has its bevel, at the edges the widths give (the fourth one's right edge lies
    // under the size grip), read pixel by pixel from what the bar draws, at two widths.
    for (const QSize client : {QSize(554, 439), QSize(800, 439)}) {
        resizeClient(*form, client);
        const QImage drawn = bar->widget()->grab().toImage();
        const int width = drawn.width(), grip = 17;
        const int lefts[] = {0, 120, 240, 360}, rights[] = {117, 237, 357, width - 1};
        for (int i = 0; i < 4; ++i) {
            const QString where = QStringLiteral("panel %1 at a width of %2").arg(i + 1).arg(width);
            const int left = lefts[i], right = rights[i], end = i < 3 ? right : width - grip - 1;
            for (int x = left; x < end; ++x) {
                QVERIFY2(drawn.pixelColor(x, 2) == shadow, qPrintable(where + QStringLiteral(": top edge at x=%1").arg(x)));
                QVERIFY2(drawn.pixelColor(x + 1, 18) == light, qPrintable(where + QStringLiteral(": bottom edge at x=%1").arg(x + 1)));
            }
            for (int y = 3; y < 18; ++y) {
                QVERIFY2(drawn.pixelColor(left, y) == shadow, qPrintable(where + QStringLiteral(": left edge at y=%1").arg(y)));
                if (i < 3)
                    QVERIFY2(drawn.pixelColor(right, y) == light, qPrintable(where + QStringLiteral(": right edge at y=%1").arg(y)));
            }
            // Between two panels the bar's face shows.
            if (i < 3)
                for (int y = 2; y < 19; ++y)
                    QVERIFY2(drawn.pixelColor(right + 1, y) == face, qPrintable(where + QStringLiteral(": gap at y=%1").arg(y)));
        }
    }
    resizeClient(*form, QSize(554, 439));

    // The size grip sits in the bar's bottom-right corner.
    const QList<QSizeGrip *> grips = bar->widget()->findChildren<QSizeGrip *>();
    QCOMPARE(grips.size(), 1);
    QVERIFY(grips[0]->isVisible());
    QCOMPARE(grips[0]->geometry().bottomRight(), bar->widget()->rect().bottomRight());
    resizeClient(*form, QSize(700, 450));
    QTRY_COMPARE(grips[0]->geometry().bottomRight(), bar->widget()->rect().bottomRight());
    QVERIFY(grips[0]->isVisible());
}

// A text that the program sets while the window is shown appears on the screen by itself,
// without anything else being redrawn: the bar's one simple panel, and a panel of its own.
void tst_MainForm::statusTextSetWhileShown_data()
{
    QTest::addColumn<bool>("simple");
    QTest::newRow("simple text") << true;
    QTest::newRow("the first panel's text") << false;
}

void tst_MainForm::statusTextSetWhileShown()
{
    QFETCH(bool, simple);
    MainFormPtr form = showMainForm();
    TStatusBar *bar = form->StatusBar1;
    QWidget *w = bar->widget();
    bar->setSimplePanel(simple);
    // The first panel's inside, within its bevel, in the face colour: nothing written yet.
    const QRect inside(4, 4, 100, 12);
    const QColor face(0xC0, 0xC0, 0xC0);
    QTRY_COMPARE(written(shownOnScreen(w), inside, face), 0);
    QTRY_COMPARE(shownOnScreen(w), w->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const QString text = QStringLiteral("Запись сохранена");
    if (simple)
        bar->setSimpleText(text);
    else
        bar->panels()[0].setText(text);
    QTRY_VERIFY2(written(shownOnScreen(w), inside, face) > 20, "the text set while the bar is shown is not on the screen");
    // And what shows is what the bar draws with that text.
    QTRY_COMPARE(shownOnScreen(w), w->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void tst_MainForm::focusOrder()
{
    MainFormPtr form = showMainForm();
    QWidget *tabRow = form->PageControl1->tabWidget()->tabBar();
    QTRY_COMPARE(QApplication::focusWidget(), tabRow);
    const QList<QWidget *> order = {form->TreeView1->treeWidget(), form->Memo1->textEdit(), tabRow};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    for (QWidget *previous : QList<QWidget *>{form->Memo1->textEdit(), form->TreeView1->treeWidget(), tabRow}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), previous);
    }
}

void tst_MainForm::pageSwitching_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("focusMoves");
    // Two pages: forwards and backwards both land on the person page, wrapping around.
    QTest::newRow("Ctrl+Tab on the tab row keeps the focus there") << "tab row" << false << false;
    QTest::newRow("Ctrl+Shift+Tab on the tab row keeps the focus there") << "tab row" << true << false;
    QTest::newRow("Ctrl+Tab in the tree moves the focus to the new page") << "tree" << false << true;
    QTest::newRow("Ctrl+Shift+Tab in the tree moves the focus to the new page") << "tree" << true << true;
    QTest::newRow("Ctrl+Tab in the memo moves the focus to the new page") << "memo" << false << true;
    QTest::newRow("Ctrl+Shift+Tab in the memo moves the focus to the new page") << "memo" << true << true;
}

void tst_MainForm::pageSwitching()
{
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(bool, focusMoves);
    MainFormPtr form = showMainForm();
    QWidget *tabRow = form->PageControl1->tabWidget()->tabBar();
    QTRY_COMPARE(QApplication::focusWidget(), tabRow);
    QWidget *start = from == "tree" ? form->TreeView1->treeWidget() : from == "memo" ? static_cast<QWidget *>(form->Memo1->textEdit()) : tabRow;
    start->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), start);
    const QString memoText = form->Memo1->textEdit()->toPlainText();

    if (backwards)
        QTest::keyClick(start, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    else
        QTest::keyClick(start, Qt::Key_Tab, Qt::ControlModifier);

    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
    QVERIFY(form->TabSheet1->widget()->isVisible());
    QVERIFY(!form->TabSheet2->widget()->isVisible());
    TWinControl *first = form->TabSheet1->firstTabStop();
    QVERIFY(first);
    QCOMPARE(QApplication::focusWidget(), focusMoves ? first->focusWidget() : tabRow);
    // The key is used up by the switch: nothing typed, no node moved to.
    QCOMPARE(form->Memo1->textEdit()->toPlainText(), memoText);
    QCOMPARE(form->TreeView1->selected(), form->TreeView1->nodes()[0]);

    // And back again, the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
    QCOMPARE(QApplication::focusWidget(), focusMoves ? form->TreeView1->treeWidget() : tabRow);
}

void tst_MainForm::pageSwitchStartsNewPageAtFirstTabStop()
{
    MainFormPtr form = showMainForm();
    QWidget *tabRow = form->PageControl1->tabWidget()->tabBar();
    QTRY_COMPARE(QApplication::focusWidget(), tabRow);

    // The memo had the focus on the enterprise page last; coming back starts at the tree.
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1->textEdit(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
    QCOMPARE(QApplication::focusWidget(), form->TreeView1->treeWidget());

    // A click on a tab takes the focus to the tab row, and there it stays.
    form->Memo1->setFocus();
    QTabBar *bar = form->PageControl1->tabWidget()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), tabRow);

    // A page without a tab stop of its own leaves the focus with the tab row, not on a
    // control that the switch has just hidden.
    for (TWinControl *control : form->tabChain())
        if (control != form->PageControl1 && !form->TabSheet2->widget()->isAncestorOf(control->focusWidget()))
            control->setTabStop(false);
    QTest::keyClick(tabRow, Qt::Key_Right);
    form->TreeView1->setFocus();
    QTest::keyClick(form->TreeView1->treeWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), tabRow);
    QTest::keyClick(tabRow, Qt::Key_Left);

    // The tab row's own arrow keys switch pages and keep the focus on the tab row.
    QTest::keyClick(tabRow, Qt::Key_Right);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
    QCOMPARE(QApplication::focusWidget(), tabRow);
}

void tst_MainForm::pageSwitchFromEveryControlOfThePages()
{
    // Whatever control of a page has the focus, none of them keeps Ctrl+Tab to itself.
    MainFormPtr form = showMainForm();
    TPageControl *pages = form->PageControl1;
    QStringList tried;
    for (TWinControl *control : form->tabChain()) {
        TWinControl *up = control->parent();
        while (up && !dynamic_cast<TTabSheet *>(up))
            up = up->parent();
        auto *sheet = dynamic_cast<TTabSheet *>(up);
        (void)control->makeWidget();
        QWidget *w = control->focusWidget();
        if (!sheet || !w || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        pages->setActivePage(sheet);
        w->setFocus(Qt::OtherFocusReason);
        if (!w->hasFocus())
            continue; // not shown on its page
        tried << control->name();
        QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY2(pages->activePage() != sheet, qPrintable(control->name()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(pages->activePage() == sheet, qPrintable(control->name()));
        QCOMPARE(QApplication::focusWidget(), sheet->firstTabStop()->focusWidget());
    }
    for (const char *name : {"TreeView1", "Memo1", "Edit1"})
        QVERIFY2(tried.contains(QLatin1String(name)), name);
}

void tst_MainForm::scalingAtLoad_data()
{
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<int>("probedHeight"); // 0: measure the real font
    QTest::addColumn<int>("formFontHeight");
    QTest::addColumn<int>("measuredHeight");
    QTest::addColumn<QRect>("pageControl");
    QTest::addColumn<QRect>("tree");
    QTest::addColumn<QRect>("memo");
    QTest::addColumn<QPoint>("labelPlace");
    QTest::addColumn<int>("labelFontHeight");
    QTest::addColumn<int>("editHeight");
    QTest::addColumn<QSize>("labelSize");

    const QRect pc(8, 8, 529, 361), tree(16, 48, 209, 233), memo(280, 48, 225, 241);
    // Edges multiplied by 16/13 and rounded; sizes follow from the edges.
    const QRect pc16(10, 10, 651, 444), tree16(20, 59, 257, 287), memo16(345, 59, 277, 297);
    QTest::newRow("96 dpi, standard font: nothing scaled") << 96 << 0 << -11 << 13 << pc << tree << memo << QPoint(80, 24) << -16
        << 21 << QSize(38, 13);
    // 120 dpi: -11 becomes -14, and the pinned font's "0" is 16 pixels high at 14 pixels.
    // An own font of -16 is 10 points at 120 dpi, 12 points after scaling, so -20.
    QTest::newRow("120 dpi, the pinned font") << 120 << 0 << -14 << 16 << pc16 << tree16 << memo16 << QPoint(98, 30) << -20
        << 24 << QSize(45, 16);
    // A large font at 96 dpi: the same factor; -16 is 12 points, 15 after scaling, so -20.
    QTest::newRow("96 dpi, text 16 pixels high") << 96 << 16 << -11 << 16 << pc16 << tree16 << memo16 << QPoint(98, 30) << -20
        << 21 << QSize(38, 13);
    QTest::newRow("120 dpi, text 13 pixels high: only the font adapts") << 120 << 13 << -14 << 13 << pc << tree << memo << QPoint(80, 24) << -16
        << 24 << QSize(45, 16);
}

void tst_MainForm::scalingAtLoad()
{
    QFETCH(int, pixelsPerInch);
    QFETCH(int, probedHeight);
    QFETCH(int, formFontHeight);
    QFETCH(int, measuredHeight);
    QFETCH(QRect, pageControl);
    QFETCH(QRect, tree);
    QFETCH(QRect, memo);
    QFETCH(QPoint, labelPlace);
    QFETCH(int, labelFontHeight);
    QFETCH(int, editHeight);
    QFETCH(QSize, labelSize);

    Screen::setPixelsPerInchForTesting(pixelsPerInch);
    QList<int> probedFonts;
    if (probedHeight)
        TForm::setTextHeightProbeForTesting([&](const TFont &font) {
            probedFonts << font.height();
            return probedHeight;
        });
    MainFormPtr form = showMainForm();

    QCOMPARE(form->font().height(), formFontHeight);
    if (probedHeight)
        QCOMPARE(probedFonts, QList<int>{formFontHeight}); // measured once, in the adapted font
    QCOMPARE(TForm::measureTextHeight(form->font()), measuredHeight);
    QCOMPARE(form->PageControl1->boundsRect(), pageControl);
    QCOMPARE(form->PageControl1->widget()->geometry(), pageControl);
    QCOMPARE(form->TreeView1->boundsRect(), tree);
    QCOMPARE(form->Memo1->boundsRect(), memo);
    QCOMPARE(form->Label7->boundsRect().topLeft(), labelPlace);
    QCOMPARE(form->Label7->font().height(), labelFontHeight);
    // An edit's height follows its own font, whatever scaling did to its place (AutoSize, which
    // the description leaves on): 24 in the 14-pixel font, where its scaled edges would give 26.
    form->Edit1->makeWidget();
    QCOMPARE(form->Edit1->height(), editHeight);
    QCOMPARE(form->Edit1->widget()->height(), editHeight);
    // A label sizes itself to its caption in its font, over its stored and scaled size
    // (AutoSize, which the description leaves on): 38 x 13 at 96 dpi, where it stores 36 x 13.
    form->Label1->makeWidget();
    QCOMPARE(form->Label1->boundsRect().size(), labelSize);
    QCOMPARE(form->Label1->widget()->size(), labelSize);
    QVERIFY(form->Label7->font().style() & int(TFontStyle::fsBold));
    QCOMPARE(form->Label7->widget()->font().pixelSize(), -labelFontHeight);
    // Controls without a font of their own show the form's.
    QCOMPARE(form->TreeView1->treeWidget()->font().pixelSize(), -formFontHeight);
    QCOMPARE(form->Memo1->textEdit()->font().pixelSize(), -formFontHeight);

    // The window keeps its place and outer size; the status bar its height and font.
    QCOMPARE(form->widget()->frameGeometry(), QRect(192, 118, 554, 439));
    QCOMPARE(form->StatusBar1->height(), 19);
    QCOMPARE(form->StatusBar1->widget()->height(), 19);
    QCOMPARE(form->StatusBar1->widget()->font(), QApplication::font());
    const QSize view = form->clientWidget()->size();
    QCOMPARE(form->StatusBar1->widget()->geometry(), QRect(0, view.height() - 19, view.width(), 19));

    // The content outgrows the window only when it was scaled.
    const bool scaled = pageControl != QRect(8, 8, 529, 361);
    QAbstractScrollArea *area = clientArea(*form);
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), scaled);
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), scaled);
    if (scaled) {
        QCOMPARE(area->horizontalScrollBar()->maximum(), 661 - view.width());
        QCOMPARE(area->verticalScrollBar()->maximum(), 454 + 19 - view.height());
    }
}


enum class Sizing { Edges, ToCaption, HeightToText, Docked };
Q_DECLARE_METATYPE(Sizing)

namespace {
// Every control that the description places, with its designed bounds and how its size comes.
void addDesignedBounds(const QJsonObject &component, bool isForm)
{
    const QJsonObject p = component.value(QStringLiteral("properties")).toObject();
    const QString cls = component.value(QStringLiteral("class")).toString();
    if (!isForm && p.contains(QStringLiteral("Left"))) {
        const QRect designed(p.value(QStringLiteral("Left")).toInt(), p.value(QStringLiteral("Top")).toInt(),
                             p.value(QStringLiteral("Width")).toInt(), p.value(QStringLiteral("Height")).toInt());
        // A label sizes itself to its caption, an edit its height to its text (both AutoSize, as
        // the description leaves them); the status bar is docked to the window's bottom edge.
        const Sizing sizing = cls == u"TLabel"       ? Sizing::ToCaption
                              : cls == u"TEdit"      ? Sizing::HeightToText
                              : cls == u"TStatusBar" ? Sizing::Docked
                                                     : Sizing::Edges;
        const QString name = component.value(QStringLiteral("name")).toString();
        QTest::newRow(qPrintable(name)) << name << designed << sizing;
    }
    for (const QJsonValue &child : component.value(QStringLiteral("children")).toArray())
        addDesignedBounds(child.toObject(), false);
}
} // namespace

void tst_MainForm::everyControlScaledAt120Dpi_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<Sizing>("sizing");
    QFile file(QStringLiteral(":/forms/TFORM1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    addDesignedBounds(QJsonDocument::fromJson(file.readAll()).object(), true);
}

// At 120 dpi the form's font of -11 becomes -14, whose text is 16 pixels high against the
// design's 13: every control's edges are the designed ones times 16/13, rounded, as its
// widget stands in its parent (what sizes itself keeps its scaled place).
void tst_MainForm::everyControlScaledAt120Dpi()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(Sizing, sizing);
    Screen::setPixelsPerInchForTesting(120);
    MainFormPtr form = showMainForm();
    QCOMPARE(form->font().height(), -14);
    QCOMPARE(TForm::measureTextHeight(form->font()), 16);
    form->PageControl1->releasePages();

    auto *control = dynamic_cast<TControl *>(form->findComponent(name));
    QVERIFY(control);
    QWidget *widget = control->makeWidget();
    QVERIFY(widget && widget->parentWidget());
    const auto scaled = [](int v) { return int(std::lround(v * 16.0 / 13.0)); };
    const int left = scaled(designed.left()), top = scaled(designed.top());
    QRect expected(left, top, scaled(designed.left() + designed.width()) - left, scaled(designed.top() + designed.height()) - top);
    if (sizing == Sizing::ToCaption) {
        const auto *label = qobject_cast<QLabel *>(widget);
        QVERIFY(label);
        const QFontMetrics metrics(label->font());
        expected.setSize(QSize(metrics.horizontalAdvance(label->text()), metrics.height()));
    } else if (sizing == Sizing::HeightToText) {
        // The frame round the text keeps its designed size, the text of 13 pixels at design.
        expected.setHeight(designed.height() - 13 + QFontMetrics(widget->font()).height());
    } else if (sizing == Sizing::Docked) {
        const QSize client = widget->parentWidget()->size();
        expected = QRect(0, client.height() - designed.height(), client.width(), designed.height());
    }
    QCOMPARE(widget->geometry(), expected);
}


enum class Need { PageShown, WidgetAsked, ProgramChecksRadio, WindowDrawn };
Q_DECLARE_METATYPE(Need)

void tst_MainForm::hiddenPageMakesItsWidgetsWhenNeeded_data()
{
    QTest::addColumn<Need>("need");
    QTest::newRow("the page is shown") << Need::PageShown;
    QTest::newRow("a widget is asked for") << Need::WidgetAsked;
    QTest::newRow("the program checks a radio button") << Need::ProgramChecksRadio;
    QTest::newRow("the window has been drawn and the loop is idle") << Need::WindowDrawn;
}

// The person page is hidden at start: it holds its controls' widgets back until needed, yet
// read as described meanwhile, and once made they stack, focus and read as if made at once.
void tst_MainForm::hiddenPageMakesItsWidgetsWhenNeeded()
{
    QFETCH(Need, need);
    MainFormPtr form = createMainForm();
    std::vector<TControl *> person;
    collectControls(*form->TabSheet1, person);
    QCOMPARE(int(person.size()), 24);
    for (TControl *c : person)
        QVERIFY2(!c->hasWidget(), qPrintable(c->name()));
    QVERIFY(form->TreeView1->hasWidget() && form->Label7->hasWidget());

    // Read without making anything: the spinner's year; a label's place and size as stored,
    // until it sizes itself to its caption with its widget.
    QCOMPARE(form->Edit2->text(), QStringLiteral("1980"));
    QCOMPARE(form->Label2->boundsRect(), QRect(224, 24, 90, 16));
    QCOMPARE(form->ComboBox1->items().size(), 5);
    QCOMPARE(form->ComboBox1->itemIndex(), -1);
    QVERIFY(form->RadioButton4->checked() && !form->RadioButton1->checked());
    QVERIFY(form->RadioButton4->tabStop() && !form->RadioButton1->tabStop());
    for (TControl *c : person)
        QVERIFY2(!c->hasWidget(), qPrintable(c->name()));

    switch (need) {
    case Need::PageShown:
        form->show();
        form->PageControl1->setActivePage(form->TabSheet1);
        break;
    case Need::WidgetAsked:
        QVERIFY(form->ComboBox1->makeWidget());
        break;
    case Need::ProgramChecksRadio:
        form->RadioButton1->setChecked(true);
        break;
    case Need::WindowDrawn:
        form->show();
        break;
    }
    for (TControl *c : person)
        QTRY_VERIFY2(c->hasWidget(), qPrintable(c->name()));

    // As described, or as the program left it.
    QCOMPARE(form->Edit2->lineEdit()->text(), QStringLiteral("1980"));
    QCOMPARE(form->ComboBox1->comboBox()->count(), 5);
    QCOMPARE(form->ComboBox1->comboBox()->currentIndex(), -1);
    const bool first = need == Need::ProgramChecksRadio;
    QCOMPARE(form->RadioButton1->button()->isChecked(), first);
    QCOMPARE(form->RadioButton4->button()->isChecked(), !first);
    const QFontMetrics metrics(form->Label2->font().toQFont());
    QCOMPARE(form->Label2->boundsRect(), QRect(224, 24, metrics.horizontalAdvance(form->Label2->caption()), metrics.height()));
    QCOMPARE(form->Label2->widget()->geometry(), form->Label2->boundsRect());
    QCOMPARE(static_cast<QLabel *>(form->Label1->widget())->buddy(), form->Edit1->widget());
    QCOMPARE(form->Edit1->widget()->accessibleName(), QStringLiteral("Ф.И.О."));

    // Labels beneath the windowed controls, these in the order of the description.
    QList<TControl *> stacked;
    for (QObject *o : form->TabSheet1->widget()->children())
        for (TControl *c : form->TabSheet1->controls())
            if (c->widget() == o)
                stacked << c;
    QCOMPARE(stacked.size(), int(form->TabSheet1->controls().size()));
    const auto firstWindowed = std::find_if(stacked.begin(), stacked.end(), [](TControl *c) { return dynamic_cast<TWinControl *>(c); });
    QVERIFY(std::all_of(firstWindowed, stacked.end(), [](TControl *c) { return dynamic_cast<TWinControl *>(c); }));
    QList<TControl *> windowed(firstWindowed, stacked.end()), described;
    for (TControl *c : form->TabSheet1->controls())
        if (dynamic_cast<TWinControl *>(c))
            described << c;
    QCOMPARE(windowed, described);

    // Qt's focus chain follows the tab order across the made widgets.
    QList<QWidget *> chain, expected;
    for (TWinControl *c : form->tabChain())
        if (c->focusWidget()->focusPolicy() & Qt::TabFocus)
            expected << c->focusWidget();
    QWidget *w = expected.first();
    do {
        if (expected.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != expected.first());
    QCOMPARE(chain, expected);
}

LAYER_TEST_MAIN(tst_MainForm)
// Out of loading a control is complete once placed, unless the page it lands on still holds
// its widgets back; a control that has its widget already waits, out of sight, with them.
void tst_MainForm::controlsPlacedAtRunTime()
{
    MainFormPtr form = createMainForm();
    auto *shownEdit = new TEdit(form.get());
    shownEdit->setText(QStringLiteral("на виду"));
    QVERIFY(!shownEdit->hasWidget());
    shownEdit->setParent(form->TabSheet2);
    QVERIFY(shownEdit->lineEdit());
    QCOMPARE(shownEdit->widget()->parentWidget(), form->TabSheet2->widget());
    QCOMPARE(shownEdit->lineEdit()->text(), QStringLiteral("на виду"));

    auto *heldEdit = new TEdit(form.get());
    heldEdit->setParent(form->GroupBox1);
    heldEdit->setText(QStringLiteral("ждёт"));
    QVERIFY(!heldEdit->hasWidget());
    QCOMPARE(heldEdit->text(), QStringLiteral("ждёт"));
    form->Memo1->setParent(form->GroupBox1);
    QVERIFY(!form->Memo1->widget()->parentWidget());
    QVERIFY(!form->Memo1->widget()->isVisible());

    form->show();
    form->PageControl1->setActivePage(form->TabSheet1);
    QVERIFY(form->GroupBox1->groupBox());
    QCOMPARE(heldEdit->widget()->parentWidget(), form->GroupBox1->widget());
    QCOMPARE(heldEdit->lineEdit()->text(), QStringLiteral("ждёт"));
    QCOMPARE(form->Memo1->widget()->parentWidget(), form->GroupBox1->widget());
    QVERIFY(form->Memo1->widget()->isVisible());
    QCOMPARE(form->Memo1->widget()->geometry(), form->Memo1->boundsRect());
}

#include "tst_main_form.moc"
