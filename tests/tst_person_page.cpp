// The person page ("Человек") on the real form: start state and settings of every control,
// labels, edits, the spinner, radio buttons and check boxes, the slider, tab order and the
// arrow keys, and values kept across page switches. Completion in the combo boxes has a test
// of its own (tst_combo_completion).
#include "layer_test.h"
#include "person_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QTimerEvent>
#include <QStyleOptionSlider>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

using namespace PersonPage;

namespace {

// A control's user-visible value, as one comparable string.
QString stateOf(TComponent *c)
{
    // The casts are tried in turn and the first match decides. A null c fails each cast too, so it
    // also ends at the last line. The tests compare this string with a literal, so changing a
    // format here means changing the rows that expect it.
    if (auto *e = dynamic_cast<TEdit *>(c))
        return "text=" + e->text();
    // Both parts are needed because a combo box takes free text: "Хирург" typed into ComboBox2
    // reads "text=Хирург item=-1", while a chosen entry carries its index as well.
    if (auto *b = dynamic_cast<TComboBox *>(c))
        return QString("text=%1 item=%2").arg(b->text()).arg(b->itemIndex());
    if (auto *r = dynamic_cast<TRadioButton *>(c))
        return r->checked() ? "checked" : "unchecked";
    // The grey state is asked of the Qt check box first, so that a third state gets a string of
    // its own and can't pass for "checked" or "unchecked".
    if (auto *b = dynamic_cast<TCheckBox *>(c))
        return b->checkBox()->checkState() == Qt::PartiallyChecked ? "grey" : b->checked() ? "checked" : "unchecked";
    if (auto *t = dynamic_cast<TTrackBar *>(c))
        return "position=" + QString::number(t->position());
    if (auto *u = dynamic_cast<TUpDown *>(c))
        return "position=" + QString::number(u->position());
    // No expected state is "?", so a null component or a control type without a branch above fails
    // the comparison instead of passing unnoticed.
    return "?";
}

// The settings that shape a control's behaviour, as one comparable string.
QString settingsOf(TComponent *c)
{
    if (auto *e = dynamic_cast<TEdit *>(c)) {
        const QLineEdit *l = e->lineEdit();
        // QLineEdit starts with a maximum length of 32767, so "none" appears only if the limit has
        // been raised to the largest int; any other limit is printed as its number. The margins
        // are given as the sum of left and right.
        return QString("limit=%1 echo=%2 readonly=%3 margins=%4")
            .arg(l->maxLength() == std::numeric_limits<int>::max() ? "none" : QString::number(l->maxLength()))
            .arg(l->echoMode() == QLineEdit::Normal ? "normal" : "masked")
            .arg(l->isReadOnly() ? "yes" : "no")
            .arg(l->textMargins().left() + l->textMargins().right());
    }
    if (auto *b = dynamic_cast<TComboBox *>(c)) {
        const QComboBox *q = b->comboBox();
        // An editable QComboBox gets a QCompleter from Qt by default, so completer=none shows that
        // it has been taken off. The last argument needs an editable box, because
        // QComboBox::lineEdit() is null for the others.
        return QString("items=%1 shown=%2 editable=%3 completer=%4 limit=%5")
            .arg(b->items().join('|'))
            .arg(q->maxVisibleItems())
            .arg(q->isEditable() ? "yes" : "no")
            .arg(q->completer() ? "Qt" : "none")
            .arg(q->lineEdit()->maxLength() == std::numeric_limits<int>::max() ? "none" : "some");
    }
    if (auto *u = dynamic_cast<TUpDown *>(c))
        return QString("range=%1..%2 step=%3 wrap=%4 thousands=%5 associate=%6")
            .arg(u->min()).arg(u->max()).arg(u->increment())
            .arg(u->wrap() ? "yes" : "no").arg(u->thousands() ? "yes" : "no")
            .arg(u->associate() ? u->associate()->name() : "none");
    if (auto *t = dynamic_cast<TTrackBar *>(c)) {
        const QSlider *s = t->slider();
        // QSlider's own way of filling this option is protected, so the fields are copied by hand.
        // The slider position stays at the option's default, which is enough here: only the size
        // of the thumb is used, not its place.
        QStyleOptionSlider o;
        o.initFrom(s);
        o.orientation = s->orientation();
        o.minimum = s->minimum();
        o.maximum = s->maximum();
        o.tickPosition = s->tickPosition();
        const QRect thumb = s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s);
        // The thumb is written height first: for a horizontal slider that is the length across the
        // channel, then the width along it. A thumb 11 wide and 20 high therefore reads
        // thumb=20x11.
        return QString("range=%1..%2 line=%3 page=%4 ticks=%5 every=%6 thumb=%7x%8")
            .arg(s->minimum()).arg(s->maximum()).arg(s->singleStep()).arg(s->pageStep())
            .arg(s->tickPosition() == QSlider::TicksBelow ? "below" : "elsewhere")
            .arg(s->tickInterval()).arg(thumb.height()).arg(thumb.width());
    }
    if (auto *b = dynamic_cast<TCheckBox *>(c))
        return b->checkBox()->isTristate() ? "three states" : "two states";
    if (auto *r = dynamic_cast<TRadioButton *>(c))
        return r->button()->autoExclusive() ? "exclusive" : "independent";
    return "?";
}

// The control that has the focus, by name.
QString focusedName(TForm1 &form)
{
    // Asked before the chain is searched, so that focus on the tabs themselves has a fixed name,
    // which the tests use both as a starting point and as an expected stop.
    if (focused() == form.PageControl1->tabWidget()->tabBar())
        return "tab row";
    // The chain has to hold controls that are not tab stops as well, since the tests expect the
    // names of the two frames from here. The comparison uses focusWidget(), the widget that takes
    // the keyboard for the control.
    for (TWinControl *c : form.tabChain())
        if (c->focusWidget() == focused())
            return c->name();
    // Neither result is the name of a control, so a comparison fails and its message shows the
    // class of the widget that got the focus, or that none did.
    return focused() ? QString("unnamed ") + focused()->metaObject()->className() : "nothing";
}

TWinControl *control(TForm1 &form, const QString &name)
{
    // The cast gives null both for a missing component and for one that is not windowed. qFatal
    // then ends the whole test program, not just the current row, so callers can use the result
    // without a check.
    auto *c = dynamic_cast<TWinControl *>(form.findComponent(name));
    if (!c)
        qFatal("no windowed control named %s", qPrintable(name));
    return c;
}

// valuesKeptAcrossPageSwitches builds its list in this order and compares it with a literal list,
// so a name added or moved here has to be added or moved there too.
const QStringList personControls = {"Edit1", "ComboBox1", "Edit2", "UpDown1", "ComboBox2", "Edit3",
                                    "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4",
                                    "CheckBox1", "CheckBox2", "TrackBar"};

} // namespace

// Qt Test calls each private slot that isn't a _data slot as a test, once for each row of the
// _data slot of the same name, or once if there is none. Each test function gets its form at its
// own start, through show() or, in pageGetsFocusAtEdit1, showMainForm(), so the rows don't build
// on what an earlier row entered.
class tst_PersonPage : public QObject {
    Q_OBJECT
private slots:
    void startState_data();
    void startState();
    void settings_data();
    void settings();
    void labels_data();
    void labels();
    void editsTakeAnyText();
    void editSelection_data();
    void editSelection();
    void spinnerSteps_data();
    void spinnerSteps();
    void spinnerStepsFromItsLastValue_data();
    void spinnerStepsFromItsLastValue();
    void spinnerStepsFromAGroupedNumber_data();
    void spinnerStepsFromAGroupedNumber();
    void spinnerRepeatsWithoutAcceleration();
    void spinnerNeverTakesTheFocus();
    void captionsFitBesideTheirMarks_data();
    void captionsFitBesideTheirMarks();
    void radioButtonsExclusive();
    void checkBoxesToggle_data();
    void checkBoxesToggle();
    void sliderKeys_data();
    void sliderKeys();
    void sliderMouse();
    void tabOrder_data();
    void tabOrder();
    void arrowKeys_data();
    void arrowKeys();
    void arrowKeysStayInTheirControls_data();
    void arrowKeysStayInTheirControls();
    void frameHoldsFocusWithoutMark();
    void pageGetsFocusAtEdit1();
    void valuesKeptAcrossPageSwitches();
};

void tst_PersonPage::startState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    QTest::newRow("full name empty") << "Edit1" << "text=";
    QTest::newRow("education: nothing chosen") << "ComboBox1" << "text= item=-1";
    QTest::newRow("year of birth") << "Edit2" << "text=1980";
    // The year is held twice, as text in Edit2 and as a position in UpDown1. Both have rows,
    // because one could start out right while the other doesn't.
    QTest::newRow("spinner at 1980") << "UpDown1" << "position=1980";
    QTest::newRow("speciality: nothing chosen") << "ComboBox2" << "text= item=-1";
    QTest::newRow("phone empty") << "Edit3" << "text=";
    QTest::newRow("single not checked") << "RadioButton1" << "unchecked";
    QTest::newRow("married not checked") << "RadioButton2" << "unchecked";
    QTest::newRow("divorced not checked") << "RadioButton3" << "unchecked";
    QTest::newRow("widowed checked") << "RadioButton4" << "checked";
    QTest::newRow("military service checked") << "CheckBox1" << "checked";
    QTest::newRow("insurance not checked") << "CheckBox2" << "unchecked";
    QTest::newRow("slider at 0") << "TrackBar" << "position=0";
}

void tst_PersonPage::startState()
{
    QFETCH(QString, name);
    QFETCH(QString, state);
    MainFormPtr form = show();
    QCOMPARE(stateOf(form->findComponent(name)), state);
}

void tst_PersonPage::settings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("settings");
    const QString edit = "limit=none echo=normal readonly=no margins=0";
    QTest::newRow("Edit1") << "Edit1" << edit;
    QTest::newRow("Edit2 takes any text too") << "Edit2" << edit;
    QTest::newRow("Edit3") << "Edit3" << edit;
    // The items are joined in order, so the string fixes their sequence as well as their wording.
    // Other tests rely on it: "Высшее" is expected as item 0 and "Среднее" as item 2.
    QTest::newRow("education list in stored order")
        << "ComboBox1" << "items=Высшее|Неполное высшее|Среднее|Неполное среднее|Начальное shown=8 editable=yes completer=none limit=none";
    QTest::newRow("speciality list in stored order")
        << "ComboBox2" << "items=Врач|Физик|Газосварщик|Строитель|Системотехник|Экономист|Учитель shown=8 editable=yes completer=none limit=none";
    QTest::newRow("spinner") << "UpDown1" << "range=1900..2007 step=1 wrap=no thousands=no associate=Edit2";
    QTest::newRow("slider: ticks below, thumb 20 across the channel") << "TrackBar" << "range=0..10 line=1 page=2 ticks=below every=1 thumb=20x11";
    QTest::newRow("CheckBox1") << "CheckBox1" << "two states";
    QTest::newRow("CheckBox2") << "CheckBox2" << "two states";
    // "exclusive" is Qt's autoExclusive, by which checking one button unchecks its siblings.
    // radioButtonsExclusive tests the effect.
    QTest::newRow("RadioButton1") << "RadioButton1" << "exclusive";
    QTest::newRow("RadioButton4") << "RadioButton4" << "exclusive";
}

void tst_PersonPage::settings()
{
    QFETCH(QString, name);
    QFETCH(QString, settings);
    MainFormPtr form = show();
    QCOMPARE(settingsOf(form->findComponent(name)), settings);
}

void tst_PersonPage::labels_data()
{
    // The rows give only the top left corner and the font size. The width and height are worked
    // out in the test from the caption and the font, so they need no column.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("pixels");
    QTest::newRow("Ф.И.О.") << "Label1" << "Ф.И.О." << QPoint(16, 24) << 11;
    QTest::newRow("Образование, large") << "Label2" << "Образование" << QPoint(224, 24) << 13;
    QTest::newRow("Год рождения, large") << "Label3" << "Год рождения" << QPoint(16, 64) << 13;
    QTest::newRow("Специальность, large") << "Label4" << "Специальность" << QPoint(216, 64) << 13;
    QTest::newRow("Телефон, large") << "Label5" << "Телефон" << QPoint(16, 96) << 13;
    QTest::newRow("Лояльность") << "Label6" << "Лояльность" << QPoint(240, 216) << 11;
    QTest::newRow("0 under the slider's left end") << "Label9" << "0" << QPoint(240, 288) << 11;
    QTest::newRow("100 under its right end") << "Label10" << "100" << QPoint(456, 288) << 11;
    QTest::newRow("50 under its middle") << "Label11" << "50" << QPoint(352, 288) << 11;
}

void tst_PersonPage::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QPoint, place);
    QFETCH(int, pixels);
    MainFormPtr form = show();
    auto *label = dynamic_cast<TLabel *>(form->findComponent(name));
    QVERIFY(label);
    auto *q = qobject_cast<QLabel *>(label->widget());
    QCOMPARE(label->caption(), caption);
    QCOMPARE(q->font().family(), PinnedFonts::familyFor("MS Sans Serif"));
    QCOMPARE(q->font().pixelSize(), pixels);
    // Sized to the caption in its own font, the left edge and top kept.
    const QFontMetrics m(q->font());
    QCOMPARE(label->boundsRect(), QRect(place, QSize(m.horizontalAdvance(caption), m.height())));
    QCOMPARE(q->geometry(), label->boundsRect());
    QCOMPARE(q->focusPolicy(), Qt::NoFocus);
    // The palette colour checked next is painted by Qt as the label's background only when
    // autoFillBackground is on, so the two checks belong together.
    QVERIFY(q->autoFillBackground());
    QCOMPARE(q->palette().color(QPalette::Window), toQColor(TColor::clBtnFace));
    // Beneath every windowed control of the page: earlier in the stacking order than all of them.
    const QObjectList siblings = form->TabSheet1->widget()->children();
    // Qt keeps child widgets in stacking order, lowest first, so a larger index lies nearer the
    // viewer. Children that aren't widgets have no place in that order and are skipped, as are the
    // other labels.
    const qsizetype at = siblings.indexOf(q);
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (siblings[i]->isWidgetType() && !qobject_cast<QLabel *>(siblings[i]))
            QVERIFY2(i > at, qPrintable(siblings[i]->objectName() + " lies beneath the label"));
}

void tst_PersonPage::editsTakeAnyText()
{
    MainFormPtr form = show();
    form->Edit1->setFocus();
    const QString typed = "Иванов-Петров иван IVAN o'Neil 1980 №5 !?";
    type(typed);
    QCOMPARE(form->Edit1->text(), typed);
    // Letters in the year field are accepted: nothing checks the year.
    form->Edit2->setFocus();
    // Focus given by the program selects the whole year, so the typing replaces 1980. Without that
    // selection the old digits would remain in the text and the comparison would fail.
    type("19x5");
    QCOMPARE(form->Edit2->text(), QStringLiteral("19x5"));
    // No limit of its own, far beyond Qt's default of 32767.
    const QString longText(50000, u'ж');
    // insert() obeys the line edit's maximum length and cuts what goes beyond it, so the 50000
    // letters arrive whole only if no smaller limit is in force.
    form->Edit3->lineEdit()->insert(longText);
    QCOMPARE(form->Edit3->text(), longText);
}

void tst_PersonPage::editSelection_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("from");  // the control the focus comes from
    QTest::addColumn<QString>("how");   // "Tab", "Backtab", "click" or "program"
    QTest::addColumn<bool>("allSelected");
    QTest::newRow("Tab into Edit1 selects all") << "Edit1" << "tab row" << "Tab" << true;
    QTest::newRow("Tab into Edit2 selects all") << "Edit2" << "ComboBox1" << "Tab" << true;
    QTest::newRow("Shift+Tab into Edit2 selects all") << "Edit2" << "ComboBox2" << "Backtab" << true;
    QTest::newRow("Shift+Tab into Edit3 selects all") << "Edit3" << "RadioButton4" << "Backtab" << true;
    QTest::newRow("the program's focus selects all") << "Edit3" << "Edit1" << "program" << true;
    QTest::newRow("a click into Edit1 only places the caret") << "Edit1" << "Edit3" << "click" << false;
    QTest::newRow("a click into Edit2 only places the caret") << "Edit2" << "tab row" << "click" << false;
}

void tst_PersonPage::editSelection()
{
    QFETCH(QString, edit);
    QFETCH(QString, from);
    QFETCH(QString, how);
    QFETCH(bool, allSelected);
    MainFormPtr form = show();
    // The static_cast doesn't check the type, so the column "edit" may name only TEdit controls.
    auto *target = static_cast<TEdit *>(control(*form, edit));
    QLineEdit *line = target->lineEdit();
    // The other edits start empty, and an empty line has nothing to select. Edit2 keeps its 1980,
    // where the selection made next covers "98".
    if (edit != "Edit2")
        line->setText("Иванов Иван");
    // A partial selection left over from before: the keyboard still selects everything.
    line->setSelection(1, 2);
    // "tab row" is no component and control() would end the program on it. Nothing needs doing for
    // it, since the form comes from show() with the focus on the tabs already.
    if (from != "tab row")
        control(*form, from)->setFocus();
    // If the edit had the focus already, the action below would not bring it in, and the row would
    // prove nothing about entering the edit.
    QVERIFY(focused() != line);

    if (how == "Tab")
        key(Qt::Key_Tab);
    else if (how == "Backtab")
        key(Qt::Key_Backtab, Qt::ShiftModifier);
    else if (how == "program")
        target->setFocus();
    else
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 4, line->height() / 2));

    QCOMPARE(focusedName(*form), edit);
    // For a keyboard or program focus the whole text has to be selected, not the two characters
    // set above. For a click even those two have to be gone.
    if (allSelected) {
        QCOMPARE(line->selectedText(), line->text());
    } else {
        QVERIFY(!line->hasSelectedText());
        QCOMPARE(line->cursorPosition(), int(line->text().size())); // clicked right of the text
    }

    // Without the focus no selection is shown: Qt drops it when the focus moves on, and
    // paints none while the window is inactive.
    key(Qt::Key_Tab);
    QVERIFY(!line->hasSelectedText());
    QCOMPARE(line->palette().color(QPalette::Inactive, QPalette::Highlight).alpha(), 0);
}

void tst_PersonPage::spinnerSteps_data()
{
    QTest::addColumn<QString>("by");  // "button" or "key" (Up and Down in Edit2)
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");
    for (const QString by : {"button", "key"}) {
        // The counts follow from the start at 1980: 2007 is 27 steps up and 1900 is 80 steps down.
        // The rows with 35 and 90 steps go on for 8 and 10 steps past the end of the range.
        QTest::addRow("%s: 27 steps up reach 2007", qPrintable(by)) << by << 1 << 27 << "2007";
        QTest::addRow("%s: further steps up stay at 2007", qPrintable(by)) << by << 1 << 35 << "2007";
        QTest::addRow("%s: 80 steps down reach 1900", qPrintable(by)) << by << -1 << 80 << "1900";
        QTest::addRow("%s: further steps down stay at 1900", qPrintable(by)) << by << -1 << 90 << "1900";
        QTest::addRow("%s: one step down", qPrintable(by)) << by << -1 << 1 << "1979";
    }
}

void tst_PersonPage::spinnerSteps()
{
    QFETCH(QString, by);
    QFETCH(int, direction);
    QFETCH(int, steps);
    QFETCH(QString, text);
    MainFormPtr form = show();
    QWidget *spinner = form->UpDown1->widget();
    // The up arrow is the upper half of the spinner and the down arrow the lower, so a point 3
    // pixels from the top or from the bottom is enough to choose between them.
    const QPoint arrow(spinner->width() / 2, direction > 0 ? 3 : spinner->height() - 3);
    // The key presses need the focus here. The button rows start from here too, and the check at
    // the end shows that clicking the spinner doesn't take the focus away.
    form->Edit2->setFocus();
    for (int i = 0; i < steps; ++i) {
        if (by == "button")
            QTest::mouseClick(spinner, Qt::LeftButton, {}, arrow);
        else
            key(direction > 0 ? Qt::Key_Up : Qt::Key_Down);
        // Plain digits all the way: never a thousands separator.
        const QString shown = form->Edit2->lineEdit()->text();
        QVERIFY2(shown.size() == 4 && shown.toInt() > 0, qPrintable(shown));
        // Each step moves by one from 1980 and stops at the ends of 1900 to 2007: never a
        // year beyond them, not even for one step.
        const int expected = std::clamp(1980 + direction * (i + 1), 1900, 2007);
        // Going up, i = 26 gives 2007 and i = 27 would give 2008, which the clamp brings back to
        // 2007. Going down, i = 79 gives 1900 and later steps stay there.
        QVERIFY2(shown == QString::number(expected), qPrintable(QStringLiteral("step %1 shows %2, not %3").arg(i + 1).arg(shown).arg(expected)));
    }
    QCOMPARE(form->Edit2->text(), text);
    QCOMPARE(form->UpDown1->position(), text.toInt());
    QCOMPARE(focusedName(*form), QStringLiteral("Edit2"));
}

void tst_PersonPage::spinnerStepsFromItsLastValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterStepUp");
    QTest::newRow("a year in range is read") << "1990" << "1991";
    QTest::newRow("letters: from the last value, overwritten") << "19x5" << "1981";
    QTest::newRow("empty: from the last value") << "" << "1981";
    // A year outside the range is dropped, not moved to the nearest end: 2500 gives 1981 and not
    // 2007, and 1899 gives 1981 and not 1901.
    QTest::newRow("beyond the range: from the last value") << "2500" << "1981";
    QTest::newRow("below the range: from the last value") << "1899" << "1981";
    // This also shows that the typed year is read: if it were ignored, the step would start from
    // 1980 and give 1981.
    QTest::newRow("the top of the range stays") << "2007" << "2007";
}

void tst_PersonPage::spinnerStepsFromItsLastValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, afterStepUp);
    MainFormPtr form = show();
    form->Edit2->setFocus(); // all selected: typing replaces the year
    // The row with empty text depends on this key: it has nothing to type, so 1980 would otherwise
    // stay in the field.
    key(Qt::Key_Delete);
    type(typed);
    // The field has to hold the text just as typed until a step is made: neither "19x5" nor "2500"
    // may be corrected during typing.
    QCOMPARE(form->Edit2->text(), typed);
    key(Qt::Key_Up);
    QCOMPARE(form->Edit2->text(), afterStepUp);
}

// With Thousands on, a year typed with the locale's group separator (1,990, or 1 990, 1.990)
// is read as that year: the step goes from it, and the field shows the result as the locale
// writes it.
void tst_PersonPage::spinnerStepsFromAGroupedNumber_data()
{
    QTest::addColumn<QString>("by"); // "button" or "key"
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("afterStepUp");
    QTest::newRow("key") << "key" << 1990 << 1991;
    QTest::newRow("button") << "button" << 2000 << 2001;
    QTest::newRow("the top of the range stays") << "key" << 2007 << 2007;
}

void tst_PersonPage::spinnerStepsFromAGroupedNumber()
{
    QFETCH(QString, by);
    QFETCH(int, typed);
    QFETCH(int, afterStepUp);
    MainFormPtr form = show();
    form->UpDown1->setThousands(true);
    const QLocale locale = QLocale::system();
    // The separator goes after the first digit, which is right only for numbers of four digits:
    // 1990 becomes "1", the separator, "990". Years are the only values this test uses.
    const QString grouped = QString::number(typed).insert(1, locale.groupSeparator());
    form->Edit2->setFocus(); // all selected: typing replaces the year
    key(Qt::Key_Delete);
    type(grouped);
    QCOMPARE(form->Edit2->text(), grouped);
    if (by == "button") {
        QWidget *spinner = form->UpDown1->widget();
        QTest::mouseClick(spinner, Qt::LeftButton, {}, QPoint(spinner->width() / 2, 3));
    } else {
        key(Qt::Key_Up);
    }
    // The expected text is formatted by the locale itself instead of being put together like the
    // input, so the check follows whatever form the locale gives the number.
    QCOMPARE(form->Edit2->text(), locale.toString(afterStepUp));
    QCOMPARE(form->UpDown1->position(), afterStepUp);
}

void tst_PersonPage::spinnerRepeatsWithoutAcceleration()
{
    MainFormPtr form = show();
    QWidget *spinner = form->UpDown1->widget();
    // The timer is found by its object name among the spinner's children. The test drives it
    // directly, so the name "repeat" is part of what the spinner has to keep.
    auto *repeat = spinner->findChild<QTimer *>(QStringLiteral("repeat"));
    QVERIFY(repeat);
    // Each change of the text adds one entry, so the list shows every year that appeared, in
    // order, and not just the last one. toInt() works here because the text is plain digits.
    QList<int> seen;
    QObject::connect(form->Edit2->lineEdit(), &QLineEdit::textChanged, [&seen](const QString &t) { seen << t.toInt(); });
    const QPoint up(spinner->width() / 2, 3);
    QTest::mousePress(spinner, Qt::LeftButton, {}, up);
    QCOMPARE(seen, QList<int>{1981}); // the press steps at once
    QVERIFY(repeat->isActive());

    // Held for 2.5 seconds, with the repeat's timer run by hand: each of its events comes at
    // the time the timer asks for, the delay first, then the interval it sets itself. The
    // system's default acceleration would step by 5 after 2 seconds.
    QList<int> intervals;
    // interval() is read again after each tick, because the first tick may replace the starting
    // delay with the repeat interval. Were the delay 500 and the interval 100, ticks would fall at
    // 500, 600 and so on to 2500, 21 in all. Nothing waits for that time to pass.
    for (int heldMs = repeat->interval(); heldMs <= 2500; heldMs += repeat->interval()) {
        QVERIFY(repeat->isActive());
        // QTimer reacts only to an event that carries its own timer id, and that id is valid only
        // while the timer runs, hence the check just before. sendEvent delivers at once, so the
        // step is done when the call returns.
        QTimerEvent tick(repeat->timerId());
        QCoreApplication::sendEvent(repeat, &tick);
        // Recorded after the tick, so even the first entry is the repeat interval and not the
        // longer or shorter delay before it. The check for a steady rate relies on this.
        intervals << repeat->interval();
    }
    QTest::mouseRelease(spinner, Qt::LeftButton, {}, up);
    QVERIFY2(seen.size() > 10, qPrintable(QString::number(seen.size())));
    // The press gives entry 0, 1981, and each later entry has to be one higher. A step of 5 would
    // break the sequence at its place. At the top of the range the text no longer changes, so no
    // further entries come.
    for (qsizetype i = 0; i < seen.size(); ++i)
        QCOMPARE(seen[i], 1981 + int(i));
    // A steady rate: the same interval from the first repeat to the last.
    QCOMPARE(intervals.count(intervals.first()), intervals.size());

    // Stops on release.
    QVERIFY(!repeat->isActive());
    // The position is noted before the pending events are processed, so a tick that still got
    // through after the release would show up as a difference.
    const int last = form->UpDown1->position();
    QCoreApplication::processEvents();
    QCOMPARE(form->UpDown1->position(), last);
    // Every repeat stepped, up to the top of the range.
    QCOMPARE(last, std::min(1981 + int(intervals.size()), form->UpDown1->max()));
}

void tst_PersonPage::spinnerNeverTakesTheFocus()
{
    MainFormPtr form = show();
    QWidget *spinner = form->UpDown1->widget();
    QCOMPARE(spinner->focusPolicy(), Qt::NoFocus);
    // Checked besides the Qt focus policy, because the layer keeps a tab stop setting of its own.
    QVERIFY(!form->UpDown1->tabStop());
    // A click from elsewhere hands the focus to the edit, as the system's spinner does.
    form->Edit1->setFocus();
    QTest::mouseClick(spinner, Qt::LeftButton, {}, QPoint(spinner->width() / 2, spinner->height() - 3));
    QCOMPARE(focusedName(*form), QStringLiteral("Edit2"));
    // The same click also does its work: it hit the lower arrow, so the year goes from 1980 to
    // 1979 while the focus moves.
    QCOMPARE(form->Edit2->text(), QStringLiteral("1979"));
}

void tst_PersonPage::captionsFitBesideTheirMarks_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "CheckBox1", "CheckBox2"})
        QTest::newRow(name) << name;
}

void tst_PersonPage::captionsFitBesideTheirMarks()
{
    QFETCH(QString, name);
    MainFormPtr form = show();
    auto *button = qobject_cast<QAbstractButton *>(control(*form, name)->widget());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The style has separate elements for the two kinds of button, and each gives the area left
    // for the caption once the mark and its gap are taken off. The pointer turned into a bool
    // picks the right one.
    const bool radio = qobject_cast<QRadioButton *>(button);
    const QRect text = button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                                       &option, button);
    // The stored widths leave room for the caption after the mark and the system's gap.
    QVERIFY2(text.width() >= button->fontMetrics().horizontalAdvance(button->text()),
             qPrintable(QString("%1 of %2").arg(text.width()).arg(button->fontMetrics().horizontalAdvance(button->text()))));
}

void tst_PersonPage::radioButtonsExclusive()
{
    MainFormPtr form = show();
    // The position in this list is the number used in the loop below. RadioButton4, index 3, is
    // checked at the start, so the very first click already has to uncheck another button.
    const QList<TRadioButton *> buttons = {form->RadioButton1, form->RadioButton2, form->RadioButton3, form->RadioButton4};
    // Click after click; the same button twice stays checked.
    for (int clicked : {0, 1, 2, 2, 0, 3, 3}) {
        QTest::mouseClick(buttons[clicked]->widget(), Qt::LeftButton, {}, QPoint(6, 8));
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->checked(), i == clicked);
            // Only the checked button is a tab stop, for the layer and for Qt alike.
            QCOMPARE(buttons[i]->tabStop(), i == clicked);
            QCOMPARE(bool(buttons[i]->widget()->focusPolicy() & Qt::TabFocus), i == clicked);
        }
    }
    // Space on the checked button keeps it checked.
    buttons[3]->setFocus();
    key(Qt::Key_Space);
    QVERIFY(buttons[3]->checked());
}

void tst_PersonPage::checkBoxesToggle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("start");
    QTest::newRow("CheckBox1 by click") << "CheckBox1" << "click" << true;
    QTest::newRow("CheckBox1 by Space") << "CheckBox1" << "Space" << true;
    QTest::newRow("CheckBox2 by click") << "CheckBox2" << "click" << false;
    QTest::newRow("CheckBox2 by Space") << "CheckBox2" << "Space" << false;
}

void tst_PersonPage::checkBoxesToggle()
{
    QFETCH(QString, name);
    QFETCH(QString, by);
    QFETCH(bool, start);
    MainFormPtr form = show();
    auto *box = static_cast<TCheckBox *>(control(*form, name));
    box->setFocus();
    // CheckBox1 starts checked and so has to go unchecked, checked, unchecked, checked. Four
    // changes pass through both states twice, which leaves no room for a third state in the cycle.
    for (bool expected : {!start, start, !start, start}) {
        if (by == "click")
            QTest::mouseClick(box->widget(), Qt::LeftButton, {}, QPoint(6, 8));
        else
            key(Qt::Key_Space);
        QCOMPARE(stateOf(box), expected ? QString("checked") : QString("unchecked"));
    }
}

void tst_PersonPage::sliderKeys_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("Right steps up by 1") << 0 << int(Qt::Key_Right) << 1;
    // QSlider's defaults work the other way for the vertical keys: there Up and Page Up raise the
    // value. These rows hold the slider to Down and Page Down raising it.
    QTest::newRow("Down steps up by 1") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("Left steps down by 1") << 5 << int(Qt::Key_Left) << 4;
    QTest::newRow("Up steps down by 1") << 5 << int(Qt::Key_Up) << 4;
    QTest::newRow("Page Down steps up by 2") << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("Page Up steps down by 2") << 5 << int(Qt::Key_PageUp) << 3;
    QTest::newRow("End goes to 10") << 0 << int(Qt::Key_End) << 10;
    QTest::newRow("Home goes to 0") << 7 << int(Qt::Key_Home) << 0;
    QTest::newRow("Right at 10 stays") << 10 << int(Qt::Key_Right) << 10;
    // A full page from 9 would give 11, so the step is cut short at the maximum rather than
    // refused.
    QTest::newRow("Page Down near the end stops at 10") << 9 << int(Qt::Key_PageDown) << 10;
    QTest::newRow("Left at 0 stays") << 0 << int(Qt::Key_Left) << 0;
}

void tst_PersonPage::sliderKeys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    MainFormPtr form = show();
    form->TrackBar->setPosition(from);
    form->TrackBar->setFocus();
    // The local variable key hides the helper function of the same name, so the call has to name
    // its namespace. arrowKeys and arrowKeysStayInTheirControls do the same.
    PersonPage::key(Qt::Key(key));
    QCOMPARE(form->TrackBar->position(), to);
    QCOMPARE(focusedName(*form), QStringLiteral("TrackBar"));
    // The labels under the slider are fixed text.
    QCOMPARE(form->Label9->caption(), QStringLiteral("0"));
    QCOMPARE(form->Label11->caption(), QStringLiteral("50"));
    QCOMPARE(form->Label10->caption(), QStringLiteral("100"));
}

void tst_PersonPage::sliderMouse()
{
    MainFormPtr form = show();
    QSlider *slider = form->TrackBar->slider();
    QStyleOptionSlider o;
    o.initFrom(slider);
    o.minimum = slider->minimum();
    o.maximum = slider->maximum();
    o.tickPosition = slider->tickPosition();
    // The lambda works on o by reference and reads the slider's value at each call, so it gives
    // the thumb's present place. It has to be called again after each move.
    auto thumb = [&] {
        o.sliderPosition = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, slider);
    };
    // The system's trackbar: the channel inset by ThumbLength / 4 + 3 at both ends, the
    // thumb's left edge travelling over the channel less the thumb's width.
    QCOMPARE(thumb(), QRect(8, 2, 11, 20));
    slider->setValue(10);
    // With a thumb length of 20 the inset is 20 / 4 + 3 = 8. The slider is 241 wide, so at
    // position 10 the thumb's left edge is at 241 - 8 - 11 = 222, and its whole travel is 222 - 8
    // = 214 pixels.
    QCOMPARE(thumb(), QRect(241 - 8 - 11, 2, 11, 20));
    slider->setValue(0);

    // A click beside the thumb pages towards the click.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(200, 30));
    // One page is 2, so the thumb moves from 0 to 2 and stops there. It doesn't jump to the place
    // clicked, which would be near position 9.
    QCOMPARE(form->TrackBar->position(), 2);
    // Dragging the thumb follows the mouse over the whole range.
    const QPoint grip = thumb().center();
    // The grip is taken after the click above has moved the thumb, so the press lands on it. The
    // drag of 500 pixels is longer than the slider is wide, so the position has to stop at 10.
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(slider, grip + QPoint(500, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grip + QPoint(500, 0));
    QCOMPARE(form->TrackBar->position(), 10);
    const QPoint end = thumb().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, end);
    // Half the travel is (241 - 16 - 11) / 2 = 107 pixels. Moving the thumb back that far from
    // position 10 leaves it in the middle, at 5.
    QTest::mouseMove(slider, end - QPoint((241 - 16 - 11) / 2, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, end - QPoint((241 - 16 - 11) / 2, 0));
    QCOMPARE(form->TrackBar->position(), 5);
}

void tst_PersonPage::tabOrder_data()
{
    QTest::addColumn<QString>("pressed");      // a radio button pressed first, if any
    QTest::addColumn<bool>("released");        // over it (a click) or elsewhere
    QTest::addColumn<QString>("checkedRadio");
    QTest::newRow("at start: Tab enters the group at RadioButton4") << "" << false << "RadioButton4";
    QTest::newRow("after a click on RadioButton2: Tab enters there") << "RadioButton2" << true << "RadioButton2";
    // Qt would make the pressed button the group's tab stop; only the checked one is.
    QTest::newRow("RadioButton1 pressed, released off it: still RadioButton4") << "RadioButton1" << false << "RadioButton4";
}

void tst_PersonPage::tabOrder()
{
    QFETCH(QString, pressed);
    QFETCH(bool, released);
    QFETCH(QString, checkedRadio);
    MainFormPtr form = show();
    if (!pressed.isEmpty()) {
        QWidget *button = control(*form, pressed)->widget();
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(6, 8));
        // A release at (-40, -40) lies outside the button, so no click results and the checked
        // button stays as it was. The press alone has already moved the focus, as the next check
        // shows.
        QTest::mouseRelease(button, Qt::LeftButton, {}, released ? QPoint(6, 8) : QPoint(-40, -40));
        QCOMPARE(focusedName(*form), pressed);
        // The rows without a press start from the tab row, so the focus goes back there for the
        // others, and one list of stops serves all the rows.
        form->PageControl1->tabWidget()->tabBar()->setFocus();
    }
    // The round has ten stops. The spinner, the two frames and the three unchecked radio buttons
    // are left out, since Tab must pass over them.
    const QStringList forwards = {"Edit1", "ComboBox1", "Edit2", "ComboBox2", "Edit3", checkedRadio,
                                  "CheckBox1", "CheckBox2", "TrackBar", "tab row"};
    for (const QString &next : forwards) {
        key(Qt::Key_Tab);
        QCOMPARE(focusedName(*form), next);
    }
    QStringList backwards = forwards;
    std::reverse(backwards.begin(), backwards.end());
    // The forward round ended on the tab row, which is first in the reversed list. The focus is
    // already there, so that entry moves to the end: the way back starts at TrackBar and closes on
    // the tab row.
    backwards.removeFirst();
    backwards << "tab row";
    for (const QString &previous : backwards) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(*form), previous);
    }
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
}

void tst_PersonPage::arrowKeys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // Inside the group the arrows go round among the four buttons and don't leave it: from the
    // last button Down leads to the first, and from the first Up leads to the last.
    QTest::newRow("Down from RadioButton4 wraps to RadioButton1") << "RadioButton4" << int(Qt::Key_Down) << "RadioButton1";
    QTest::newRow("Right from RadioButton4 wraps to RadioButton1") << "RadioButton4" << int(Qt::Key_Right) << "RadioButton1";
    QTest::newRow("Up from RadioButton4 to RadioButton3") << "RadioButton4" << int(Qt::Key_Up) << "RadioButton3";
    QTest::newRow("Left from RadioButton4 to RadioButton3") << "RadioButton4" << int(Qt::Key_Left) << "RadioButton3";
    QTest::newRow("Up from RadioButton1 wraps to RadioButton4") << "RadioButton1" << int(Qt::Key_Up) << "RadioButton4";
    QTest::newRow("Down from RadioButton2 to RadioButton3") << "RadioButton2" << int(Qt::Key_Down) << "RadioButton3";
    // Outside the radio buttons, Up and Left go back and Down and Right go on through Edit3,
    // GroupBox1, RadioGroup1, CheckBox1, CheckBox2 and TrackBar. The frames take part although Tab
    // passes over them.
    QTest::newRow("Up from CheckBox1 to the frame RadioGroup1") << "CheckBox1" << int(Qt::Key_Up) << "RadioGroup1";
    QTest::newRow("Left from CheckBox1 to the frame RadioGroup1") << "CheckBox1" << int(Qt::Key_Left) << "RadioGroup1";
    QTest::newRow("Up from RadioGroup1 to the frame GroupBox1") << "RadioGroup1" << int(Qt::Key_Up) << "GroupBox1";
    QTest::newRow("Up from GroupBox1 to Edit3") << "GroupBox1" << int(Qt::Key_Up) << "Edit3";
    QTest::newRow("Down from GroupBox1 to RadioGroup1") << "GroupBox1" << int(Qt::Key_Down) << "RadioGroup1";
    QTest::newRow("Right from RadioGroup1 to CheckBox1") << "RadioGroup1" << int(Qt::Key_Right) << "CheckBox1";
    QTest::newRow("Down from CheckBox1 to CheckBox2") << "CheckBox1" << int(Qt::Key_Down) << "CheckBox2";
    QTest::newRow("Up from CheckBox2 to CheckBox1") << "CheckBox2" << int(Qt::Key_Up) << "CheckBox1";
    QTest::newRow("Down from CheckBox2 to the slider") << "CheckBox2" << int(Qt::Key_Down) << "TrackBar";
}

void tst_PersonPage::arrowKeys()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    MainFormPtr form = show();
    // The focus is set directly because Tab can't reach every starting point: the frames and the
    // unchecked radio buttons are not tab stops.
    control(*form, from)->setFocus();
    QCOMPARE(focusedName(*form), from);
    const QString checkBoxes = stateOf(form->CheckBox1) + stateOf(form->CheckBox2);
    PersonPage::key(Qt::Key(key));
    QCOMPARE(focusedName(*form), to);
    // Arrows move the focus and toggle no check box. A radio button that the arrows reach
    // is checked (the system's radio buttons do that) and becomes the group's tab stop.
    QCOMPARE(stateOf(form->CheckBox1) + stateOf(form->CheckBox2), checkBoxes);
    // The cast is null when the row ends at a frame, an edit, a check box or the slider, and the
    // checks inside then don't apply. In the other rows all four buttons are compared, so the
    // previous one has to be unchecked as well.
    if (auto *radio = dynamic_cast<TRadioButton *>(control(*form, to))) {
        QVERIFY(radio->checked());
        for (TRadioButton *r : {form->RadioButton1, form->RadioButton2, form->RadioButton3, form->RadioButton4}) {
            QCOMPARE(r->checked(), r == radio);
            QCOMPARE(bool(r->widget()->focusPolicy() & Qt::TabFocus), r == radio);
        }
    }
}

void tst_PersonPage::arrowKeysStayInTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("state");
    // These controls use the arrows themselves, so the focus has to stay where it is, unlike in
    // the rows of arrowKeys.
    QTest::newRow("Left in Edit1 moves the caret") << "Edit1" << int(Qt::Key_Left) << "text=Петров";
    // Nothing is chosen at the start, item -1, so the next item is the first in the list, item 0.
    QTest::newRow("Down in ComboBox1 chooses the next item") << "ComboBox1" << int(Qt::Key_Down) << "text=Высшее item=0";
    QTest::newRow("Up in Edit2 steps the spinner") << "Edit2" << int(Qt::Key_Up) << "text=1981";
    QTest::newRow("Right on the slider moves it") << "TrackBar" << int(Qt::Key_Right) << "position=1";
}

void tst_PersonPage::arrowKeysStayInTheirControls()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(QString, state);
    MainFormPtr form = show();
    form->Edit1->setText("Петров");
    control(*form, name)->setFocus();
    PersonPage::key(Qt::Key(key));
    QCOMPARE(focusedName(*form), name);
    QCOMPARE(stateOf(form->findComponent(name)), state);
    // The name has six letters, so the caret goes from 6 to 5. The text alone couldn't show this,
    // because it is the same before and after the key.
    if (name == "Edit1")
        QCOMPARE(form->Edit1->lineEdit()->cursorPosition(), 5); // from the end of the selection, one back
}

void tst_PersonPage::frameHoldsFocusWithoutMark()
{
    MainFormPtr form = show();
    // The braces need one common type for both pointers, hence the cast of RadioGroup1 to the type
    // of GroupBox1.
    for (TGroupBox *frame : {form->GroupBox1, static_cast<TGroupBox *>(form->RadioGroup1)}) {
        QVERIFY(!frame->tabStop());
        QVERIFY(!(frame->widget()->focusPolicy() & Qt::TabFocus));
        frame->setFocus();
        QCOMPARE(focusedName(*form), frame->name()); // kept, not handed to a child
        // Painted without a focus mark: the same pixels as without the focus.
        const QImage focusedLook = frame->widget()->grab().toImage();
        // The first picture was taken while the frame had the focus. Moving the focus to Edit1
        // before the second makes the focus the one thing that differs between them.
        form->Edit1->setFocus();
        QCOMPARE(frame->widget()->grab().toImage(), focusedLook);
    }
    // Tab from a frame goes on to the next tab stop after it.
    form->GroupBox1->setFocus();
    key(Qt::Key_Tab);
    // The stop after GroupBox1 is the checked radio button, which is RadioButton4 on a form where
    // none has been clicked. From RadioGroup1 the next stop is already past the buttons.
    QCOMPARE(focusedName(*form), QStringLiteral("RadioButton4"));
    form->RadioGroup1->setFocus();
    key(Qt::Key_Tab);
    QCOMPARE(focusedName(*form), QStringLiteral("CheckBox1"));
}

void tst_PersonPage::pageGetsFocusAtEdit1()
{
    MainFormPtr form = showMainForm();
    form->Edit1->setText("Иванов");
    // The test starts from a control outside the person page, so that Ctrl+Tab really has to
    // switch the page and choose where the focus goes. The text set before makes the selection at
    // the end visible.
    form->TreeView1->setFocus();
    QCOMPARE(focusedName(*form), QStringLiteral("TreeView1"));
    key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
    QCOMPARE(focusedName(*form), QStringLiteral("Edit1"));
    QCOMPARE(form->Edit1->lineEdit()->selectedText(), QStringLiteral("Иванов"));
}

void tst_PersonPage::valuesKeptAcrossPageSwitches()
{
    MainFormPtr form = show();
    // The focus starts on the tab row, so this first Tab enters Edit1. Each later Tab leads to the
    // next control in the tab order, and every piece of typing depends on the ones before it being
    // in place.
    key(Qt::Key_Tab);
    type("Иванов Иван Иванович");
    key(Qt::Key_Tab);
    type("ср");                     // ComboBox1: "среднее", completed
    key(Qt::Key_Tab);
    key(Qt::Key_Down);              // Edit2: 1979
    key(Qt::Key_Tab);
    type("Хирург");                 // ComboBox2: free text
    key(Qt::Key_Tab);
    type("+7 495 123-45-67");
    QTest::mouseClick(form->RadioButton2->widget(), Qt::LeftButton, {}, QPoint(6, 8));
    // CheckBox1 starts checked and CheckBox2 unchecked, so one click on each leaves them the
    // opposite way round. Every value ends up different from its start except for the radio
    // buttons that were never checked.
    QTest::mouseClick(form->CheckBox1->widget(), Qt::LeftButton, {}, QPoint(6, 8));
    QTest::mouseClick(form->CheckBox2->widget(), Qt::LeftButton, {}, QPoint(6, 8));
    form->TrackBar->setFocus();
    key(Qt::Key_End);

    QStringList entered;
    for (const QString &name : personControls)
        entered << name + ": " + stateOf(form->findComponent(name));
    const QStringList expected = {
        "Edit1: text=Иванов Иван Иванович", "ComboBox1: text=среднее item=2", "Edit2: text=1979",
        "UpDown1: position=1979", "ComboBox2: text=Хирург item=-1", "Edit3: text=+7 495 123-45-67",
        "RadioButton1: unchecked", "RadioButton2: checked", "RadioButton3: unchecked", "RadioButton4: unchecked",
        "CheckBox1: unchecked", "CheckBox2: checked", "TrackBar: position=10"};
    // Compared once before any switch, so that a failure in the loop below can only come from
    // switching pages and not from the input.
    QCOMPARE(entered, expected);

    // The first round reads the values while the other page is in front, the second after the
    // return. The values therefore have to last while the page is hidden, not just come back with
    // it.
    for (int i = 0; i < 2; ++i) {
        key(Qt::Key_Tab, Qt::ControlModifier); // to the enterprise page and back
        QStringList now;
        for (const QString &name : personControls)
            now << name + ": " + stateOf(form->findComponent(name));
        QCOMPARE(now, expected);
    }
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code that moc
// generates for it has to be included here, after the class.
LAYER_TEST_MAIN(tst_PersonPage)
#include "tst_person_page.moc"
