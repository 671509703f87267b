// The window as a screen reader reads it through Qt's accessible interfaces: one tree from
// the window down to every control, each child's parent the one it is listed under, no
// stacking widget between a page control and its pages, and a line edit's text as one run.
#include "layer_test.h"
#include "main_form.h"

#include "controls/edit.h"
#include "controls/page_control.h"

#include <QAccessible>
#include <QLineEdit>

#include <algorithm>

namespace {

// Every interface below `root`, depth first, each with its parent's; a child that names
// another parent fails the test.
void walk(QAccessibleInterface *root, QList<QAccessibleInterface *> &seen)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        QVERIFY2(child, qPrintable(QStringLiteral("child %1 of %2 is missing").arg(i).arg(root->text(QAccessible::Name))));
        QVERIFY2(child->parent() == root, qPrintable(QStringLiteral("%1 is listed under %2 but names another parent")
                                                        .arg(child->text(QAccessible::Name), root->text(QAccessible::Name))));
        QCOMPARE(root->indexOfChild(child), i);
        seen << child;
        walk(child, seen);
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

class tst_Accessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlOnceInOneTree();
    void pageControlHoldsItsPagesAndTheTabRow();
    void lineEditTextIsOneRun();
};

// With both pages' widgets made, the window's tree holds every windowed control's widget
// exactly once, and nothing a user cannot see: no layered pane.
void tst_Accessibility::everyControlOnceInOneTree()
{
    MainFormPtr form = showMainForm();
    form->PageControl1->setActivePage(form->TabSheet1);
    form->PageControl1->setActivePage(form->TabSheet2);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form->widget());
    QVERIFY(window);
    QList<QAccessibleInterface *> seen;
    walk(window, seen);
    if (QTest::currentTestFailed())
        return;
    for (QAccessibleInterface *i : seen)
        QVERIFY2(i->role() != QAccessible::LayeredPane, qPrintable(i->text(QAccessible::Name)));
    for (int n = 0; n < form->componentCount(); ++n) {
        auto *control = dynamic_cast<TWinControl *>(form->component(n));
        if (!control || !control->widget())
            continue;
        const auto count = std::count_if(seen.begin(), seen.end(), [&](QAccessibleInterface *i) { return i->object() == control->widget(); });
        QVERIFY2(count == 1, qPrintable(QStringLiteral("%1 is in the tree %2 times").arg(control->name()).arg(count)));
    }
}

void tst_Accessibility::pageControlHoldsItsPagesAndTheTabRow()
{
    MainFormPtr form = showMainForm();
    QAccessibleInterface *pages = QAccessible::queryAccessibleInterface(form->PageControl1->widget());
    QVERIFY(pages);
    QCOMPARE(pages->childCount(), 3);
    QCOMPARE(pages->child(0)->object(), form->TabSheet1->widget());
    QCOMPARE(pages->child(1)->object(), form->TabSheet2->widget());
    QCOMPARE(pages->child(2)->role(), QAccessible::PageTabList);
    QCOMPARE(pages->child(3), nullptr);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pages->child(i)->parent(), pages);
    // A point finds the shown page, not the hidden one in the same place.
    const QRect shown = pages->child(1)->rect();
    QAccessibleInterface *at = pages->childAt(shown.center().x(), shown.center().y());
    QVERIFY(at);
    QCOMPARE(at->object(), form->TabSheet2->widget());
}

// Qt 6.4 reports an empty run of attributes at every offset of a line edit, which a screen
// reader joins into a part of the text and reads instead of the whole ("198" for "1980").
void tst_Accessibility::lineEditTextIsOneRun()
{
    MainFormPtr form = showMainForm();
    form->PageControl1->setActivePage(form->TabSheet1);
    QVERIFY(form->Edit2->lineEdit());
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(form->Edit2->lineEdit());
    QVERIFY(field && field->textInterface());
    const QString text = field->textInterface()->text(0, field->textInterface()->characterCount());
    QCOMPARE(text, QStringLiteral("1980"));
    for (int offset = 0; offset <= text.size(); ++offset) {
        int start = -1, end = -1;
        field->textInterface()->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, int(text.size()));
    }
}

LAYER_TEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
