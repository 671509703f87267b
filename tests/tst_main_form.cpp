// The main form as built from its embedded description: places, start state, focus.
#include "layer_test.h"
#include "main_form.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

class tst_MainForm : public QObject {
    Q_OBJECT
private slots:
    void frame();
    void controlPlaces_data();
    void controlPlaces();
    void startState();
    void focusOrder();
};

void tst_MainForm::frame()
{
    MainFormPtr form = showMainForm();
    QWidget *w = form->widget();
    // Offscreen there is no window manager: the window itself is the outer size.
    QCOMPARE(w->frameGeometry(), QRect(192, 118, 554, 439));
    QCOMPARE(w->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form->font().height(), -11);
    QCOMPARE(form->widget()->font().pixelSize(), 11);
    QCOMPARE(QFontMetrics(form->widget()->font()).height(), 13);

    // The status bar is docked to the bottom of the client area over its full width.
    const QSize client = form->clientWidget()->size();
    QCOMPARE(form->StatusBar1->widget()->geometry(), QRect(0, client.height() - 19, client.width(), 19));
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
    auto *control = dynamic_cast<TControl *>(form->FindComponent(name));
    QVERIFY(control);
    QCOMPARE(control->boundsRect(), bounds);
    QCOMPARE(control->widget()->geometry(), bounds);
}

void tst_MainForm::startState()
{
    MainFormPtr form = showMainForm();
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet2);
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

void tst_MainForm::focusOrder()
{
    MainFormPtr form = showMainForm();
    QWidget *tabRow = form->PageControl1->tabWidget()->tabBar();
    QTRY_COMPARE(QApplication::focusWidget(), tabRow);
    QWidget *window = form->widget();
    const QList<QWidget *> order = {form->TreeView1->treeWidget(), form->Memo1->textEdit(), tabRow};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    for (QWidget *previous : QList<QWidget *>{form->Memo1->textEdit(), form->TreeView1->treeWidget(), tabRow}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), previous);
    }
    Q_UNUSED(window);
}

LAYER_TEST_MAIN(tst_MainForm)
#include "tst_main_form.moc"
