// Completion while typing into the person page's combo boxes, by the completion rule, on the
// real form; and what else the keyboard does there: Backspace, paste, undo, Delete, Home and
// End, and the drop-down list's keys.
#include "layer_test.h"
#include "person_page.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

using namespace PersonPage;

namespace {

// The field as one comparable string: the text with the selection in [brackets], or the
// caret as |, and the chosen item's index.
QString fieldOf(TComboBox &combo)
{
    const QLineEdit *edit = combo.comboBox()->lineEdit();
    QString text = edit->text();
    if (edit->hasSelectedText())
        text.insert(edit->selectionStart() + edit->selectedText().size(), u']').insert(edit->selectionStart(), u'[');
    else
        text.insert(edit->cursorPosition(), u'|');
    return QString("%1 item=%2").arg(text).arg(combo.itemIndex());
}

// Puts the field into the state that `field` describes (as fieldOf writes it, without the item).
void setField(TComboBox &combo, const QString &field)
{
    QLineEdit *edit = combo.comboBox()->lineEdit();
    QString text = field;
    const qsizetype open = text.indexOf(u'['), caret = text.indexOf(u'|');
    if (open >= 0) {
        const qsizetype close = text.indexOf(u']');
        text.remove(close, 1).remove(open, 1);
        edit->setText(text);
        edit->setSelection(int(open), int(close - open - 1));
    } else {
        text.remove(caret, 1);
        edit->setText(text);
        edit->setCursorPosition(int(caret));
    }
}

TComboBox *comboBox(TForm1 &form, const QString &name) { return name == "ComboBox1" ? form.ComboBox1 : form.ComboBox2; }

// Types `text` as an input method does: each run of characters committed at once to the
// object that has the focus, as a composed character or a chosen word reaches it; "\b" is
// still the Backspace key.
void commit(const QString &text)
{
    const QStringList runs = text.split(u'\b');
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i > 0)
            key(Qt::Key_Backspace);
        if (runs[i].isEmpty())
            continue;
        QObject *target = QGuiApplication::focusObject();
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(target, &query);
        QVERIFY2(query.value(Qt::ImEnabled).toBool(), "the field takes no input method");
        QInputMethodEvent event;
        event.setCommitString(runs[i]);
        QCoreApplication::sendEvent(target, &event);
    }
}

} // namespace

class tst_ComboCompletion : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void editingKeysStayOrdinary();
    void listOpensOnlyByItsKeys();
    void listKeysClose_data();
    void listKeysClose();
    void focusLeavingKeepsTheChoice();
};

enum class Typing { Keys, InputMethod };
Q_DECLARE_METATYPE(Typing)

void tst_ComboCompletion::typing_data()
{
    QTest::addColumn<Typing>("by");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("start"); // as fieldOf writes it, before any choice
    QTest::addColumn<QString>("keys");  // typed one by one, or committed by runs; \b is Backspace
    QTest::addColumn<QString>("field");

    // Each case typed on the keyboard and committed by an input method, which completes the same.
    const auto row = [](const char *name, const QString &combo, const QString &start, const QString &keys, const QString &field) {
        QTest::addRow("keys: %s", name) << Typing::Keys << combo << start << keys << field;
        if (keys.count(u'\b') < keys.size()) // a case of Backspace alone has nothing to commit
            QTest::addRow("input method: %s", name) << Typing::InputMethod << combo << start << keys << field;
    };
    const QString education = "ComboBox1", speciality = "ComboBox2";
    // The first item in list order that begins with the search text.
    row("н chooses Неполное высшее, not Высшее", education, "|", "н", "н[еполное высшее] item=1");
    row("н then а chooses Начальное", education, "|", "на", "на[чальное] item=4");
    row("capital Н is kept as typed", education, "|", "Н", "Н[еполное высшее] item=1");
    row("mixed case is kept as typed", education, "|", "нЕП", "нЕП[олное высшее] item=1");
    row("в chooses Высшее", education, "|", "в", "в[ысшее] item=0");
    row("the whole item typed out: nothing left to select", speciality, "|", "Врач", "Врач| item=0");
    row("every letter completes again", speciality, "|", "си", "си[стемотехник] item=4");
    row("с alone chooses Строитель, first in list order", speciality, "|", "с", "с[троитель] item=3");
    row("Неполное с chooses Неполное среднее", education, "|", "неполное с", "неполное с[реднее] item=3");

    // No item begins with the search text: the character is typed as free text.
    row("Х finds no speciality: free text", speciality, "|", "Х", "Х| item=-1");
    row("letters after Х stay free text", speciality, "|", "Хирург", "Хирург| item=-1");
    row("a non-matching letter after a completion replaces the rest", speciality, "|", "фх", "фх| item=1");

    // Backspace: deletes the selection or the character before the caret; the choice goes.
    row("Backspace after a completion clears the choice", education, "|", "н\b", "н| item=-1");
    row("Backspace twice empties the field", education, "|", "н\b\b", "| item=-1");
    row("Backspace leaving an item's exact text chooses nothing", speciality, "|", "Врачи\b", "Врач| item=-1");
    row("Backspace after a completion deletes only the completed rest", education, "|", "н\bс", "нс| item=-1");
    row("typing after Backspace completes again", education, "|", "н\b\bс", "с[реднее] item=2");
    row("Backspace before the caret in the middle", speciality, "Хир|ург", "\b", "Хи|ург item=-1");
    row("Backspace at the start deletes nothing", speciality, "|Хирург", "\b", "|Хирург item=-1");
    row("Backspace in an empty field does nothing", education, "|", "\b", "| item=-1");
    row("Backspace deletes a selection in the middle", speciality, "Х[ир]ург", "\b", "Х|ург item=-1");

    // The search text: before the selection when there is one, else the whole text.
    row("a selection in the middle: the text before it plus the character", speciality, "С[ы]р", "т", "Ст[роитель] item=3");
    row("a selection in the middle, no match: typed over the selection", speciality, "В[ра]ч", "x", "Вx|ч item=-1");
    row("the caret in the middle: the whole text plus the character", education, "Ср|е", "д", "Сред[нее] item=2");
    row("the caret in the middle, no match: typed at the caret", education, "Ср|е", "ы", "Сры|е item=-1");
    row("all selected: the character alone", speciality, "[Хирург]", "э", "э[кономист] item=5");
}

void tst_ComboCompletion::typing()
{
    QFETCH(Typing, by);
    QFETCH(QString, combo);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, field);
    MainFormPtr form = show();
    TComboBox *box = comboBox(*form, combo);
    box->setFocus();
    setField(*box, start);
    QCOMPARE(fieldOf(*box), start + " item=-1");
    if (by == Typing::Keys)
        type(keys);
    else
        commit(keys);
    QCOMPARE(fieldOf(*box), field);
    QCOMPARE(box->text(), box->comboBox()->lineEdit()->text());
    // Typing never opens the list.
    QVERIFY(!box->comboBox()->view()->isVisible());
}

void tst_ComboCompletion::editingKeysStayOrdinary()
{
    MainFormPtr form = show();
    TComboBox *box = form->ComboBox2;
    box->setFocus();

    // Paste puts the clipboard's text in as it is: no completion.
    QGuiApplication::clipboard()->setText("вра");
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(fieldOf(*box), QStringLiteral("вра| item=-1"));

    // Undo takes the paste back.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fieldOf(*box), QStringLiteral("| item=-1"));

    // Home and End move the caret and drop the completed selection; Delete deletes.
    type("ф");
    QCOMPARE(fieldOf(*box), QStringLiteral("ф[изик] item=1"));
    key(Qt::Key_Home);
    QCOMPARE(fieldOf(*box), QStringLiteral("|физик item=1"));
    key(Qt::Key_Delete);
    QCOMPARE(fieldOf(*box), QStringLiteral("|изик item=1"));
    key(Qt::Key_End);
    QCOMPARE(fieldOf(*box), QStringLiteral("изик| item=1"));

    // Free text typed by hand undoes as well.
    setField(*box, "|");
    box->comboBox()->setCurrentIndex(-1);
    type("Хи");
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fieldOf(*box), QStringLiteral("| item=-1"));
}

void tst_ComboCompletion::listOpensOnlyByItsKeys()
{
    MainFormPtr form = show();
    TComboBox *box = form->ComboBox1;
    QAbstractItemView *list = box->comboBox()->view();
    box->setFocus();
    type("сре");
    QVERIFY(!list->isVisible());
    for (const auto &[k, modifiers] : {std::pair{Qt::Key_F4, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::AltModifier},
                                       std::pair{Qt::Key_Up, Qt::AltModifier}}) {
        key(k, modifiers);
        QTRY_VERIFY(list->isVisible());
        // The same key closes it again.
        QTest::keyClick(list, k, modifiers);
        QTRY_VERIFY(!list->isVisible());
    }
    // Up to 8 items at a time: both lists show all of theirs.
    QCOMPARE(box->comboBox()->maxVisibleItems(), 8);
}

void tst_ComboCompletion::listKeysClose_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("downs"); // arrow presses in the open list before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("Esc closes, nothing chosen") << "|" << 0 << int(Qt::Key_Escape) << "| item=-1";
    QTest::newRow("Enter closes, nothing chosen") << "|" << 0 << int(Qt::Key_Return) << "| item=-1";
    QTest::newRow("Esc keeps typed free text") << "Хирург|" << 0 << int(Qt::Key_Escape) << "Хирург| item=-1";
    QTest::newRow("Enter keeps typed free text") << "Хирург|" << 0 << int(Qt::Key_Return) << "Хирург| item=-1";
    QTest::newRow("Esc drops an item only highlighted") << "|" << 2 << int(Qt::Key_Escape) << "| item=-1";
    QTest::newRow("Enter closes on the highlighted item") << "|" << 2 << int(Qt::Key_Enter) << "Физик| item=1";
}

void tst_ComboCompletion::listKeysClose()
{
    QFETCH(QString, start);
    QFETCH(int, downs);
    QFETCH(int, key);
    QFETCH(QString, field);
    MainFormPtr form = show();
    TComboBox *box = form->ComboBox2;
    QAbstractItemView *list = box->comboBox()->view();
    box->setFocus();
    setField(*box, start);
    PersonPage::key(Qt::Key_F4);
    QTRY_VERIFY(list->isVisible());
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key(key));
    QTRY_VERIFY(!list->isVisible());
    // Closed, and nothing else: the focus is back in the field, the page and window stay.
    QTRY_COMPARE(focused(), static_cast<QWidget *>(box->comboBox()));
    QCOMPARE(fieldOf(*box), field);
    QVERIFY(form->widget()->isVisible());
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
}

void tst_ComboCompletion::focusLeavingKeepsTheChoice()
{
    MainFormPtr form = show();
    TComboBox *box = form->ComboBox2;
    box->setFocus();
    // "Врач" by hand, then Backspace after one letter too many: nothing is chosen, and
    // leaving the field does not choose the item whose text it now holds.
    type("Врачи\b");
    QCOMPARE(fieldOf(*box), QStringLiteral("Врач| item=-1"));
    key(Qt::Key_Tab);
    QCOMPARE(box->itemIndex(), -1);
    QCOMPARE(box->text(), QStringLiteral("Врач"));
    // Coming back by Tab selects the whole field, as in an edit.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(fieldOf(*box), QStringLiteral("[Врач] item=-1"));
}

LAYER_TEST_MAIN(tst_ComboCompletion)
#include "tst_combo_completion.moc"
