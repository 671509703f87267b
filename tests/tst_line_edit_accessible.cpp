// A text field as a screen reader reads and edits it through Qt's accessible interfaces, on
// the person page's fields: offsets and the text around them, the selection, where each
// character is drawn (measured against the field's own caret placing and the caret it draws),
// and edits that the field's rules refuse or change (read-only, length, validator, a combo
// box's completion).
#include "layer_test.h"
#include "person_page.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QScopeGuard>

#include <limits>

namespace {

constexpr int least = std::numeric_limits<int>::min();
constexpr int most = std::numeric_limits<int>::max();

// U+1D400 MATHEMATICAL BOLD CAPITAL A: one glyph, two UTF-16 code units.
const QString boldA = QString::fromUcs4(U"\U0001D400");

bool isRightToLeft(QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; }

QAccessibleTextInterface *textOf(QLineEdit *edit)
{
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(edit);
    return field ? field->textInterface() : nullptr;
}

QAccessibleEditableTextInterface *editableOf(QLineEdit *edit)
{
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(edit);
    return field ? field->editableTextInterface() : nullptr;
}

// The field as one comparable string: the text with the selection in [brackets], or the caret
// as |.
QString fieldOf(const QLineEdit &edit)
{
    QString text = edit.text();
    if (edit.hasSelectedText()) {
        const int start = edit.selectionStart(), end = start + edit.selectionLength();
        const bool caretAtStart = edit.cursorPosition() == start;
        text.insert(end, caretAtStart ? u"]" : u"]|").insert(start, caretAtStart ? u"|[" : u"[");
    } else {
        text.insert(edit.cursorPosition(), u'|');
    }
    return text;
}

// Puts the field into the state `field` describes, as fieldOf writes it.
void setField(QLineEdit &edit, const QString &field)
{
    QString text = field;
    const qsizetype open = text.indexOf(u'['), close = text.indexOf(u']'), caret = text.indexOf(u'|');
    text.remove(u'[').remove(u']').remove(u'|');
    edit.setText(text);
    if (open < 0) {
        edit.setCursorPosition(int(caret));
    } else if (caret < open) {
        edit.setSelection(int(close - 2), -int(close - open - 1));
    } else {
        edit.setSelection(int(open), int(close - open - 1));
    }
}

} // namespace

class tst_LineEditAccessible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_form.reset(); }
    void init();

    void textAroundOffsets_data();
    void textAroundOffsets();
    void textRanges_data();
    void textRanges();
    void selection_data();
    void selection();
    void characterRects_data();
    void characterRects();
    void caretOnCharacterEdges_data();
    void caretOnCharacterEdges();
    void edits_data();
    void edits();

private:
    QLineEdit *field(const QString &name) const;

    MainFormPtr m_form;
};

void tst_LineEditAccessible::initTestCase()
{
    m_form = PersonPage::show();
    QVERIFY(m_form->Edit1->lineEdit() && m_form->ComboBox1->comboBox() && m_form->ComboBox1->comboBox()->lineEdit());
}

// Each test sets what it needs; this takes back what one may have set.
void tst_LineEditAccessible::init()
{
    QLineEdit *edit = m_form->Edit1->lineEdit();
    edit->setReadOnly(false);
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(nullptr);
    m_form->ComboBox1->setItemIndex(-1);
    m_form->ComboBox1->comboBox()->lineEdit()->setReadOnly(false);
}

QLineEdit *tst_LineEditAccessible::field(const QString &name) const
{
    return name == u"ComboBox1" ? m_form->ComboBox1->comboBox()->lineEdit() : m_form->Edit1->lineEdit();
}

// The text at, before and after an offset by characters (a surrogate pair is one), words and
// lines, as Qt's bridge hands them to a screen reader.
void tst_LineEditAccessible::textAroundOffsets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QString name = QStringLiteral("Иванов Иван");
    const int C = QAccessible::CharBoundary, W = QAccessible::WordBoundary, L = QAccessible::LineBoundary;
    QTest::newRow("char at 0") << name << "at" << C << 0 << "И" << 0 << 1;
    QTest::newRow("char at the last") << name << "at" << C << 10 << "н" << 10 << 11;
    QTest::newRow("char at the end") << name << "at" << C << 11 << "" << -1 << -1;
    QTest::newRow("char before 1") << name << "before" << C << 1 << "И" << 0 << 1;
    QTest::newRow("char before 0") << name << "before" << C << 0 << "" << -1 << -1;
    QTest::newRow("char after 0") << name << "after" << C << 0 << "в" << 1 << 2;
    QTest::newRow("char after the last") << name << "after" << C << 10 << "" << -1 << -1;
    const QString pair = QLatin1Char('a') + boldA + QLatin1Char('b');
    QTest::newRow("pair at its first half") << pair << "at" << C << 1 << boldA << 1 << 3;
    QTest::newRow("pair after a") << pair << "after" << C << 0 << boldA << 1 << 3;
    QTest::newRow("b after the pair") << pair << "after" << C << 1 << "b" << 3 << 4;
    QTest::newRow("pair before b") << pair << "before" << C << 3 << boldA << 1 << 3;
    QTest::newRow("word at 2") << name << "at" << W << 2 << "Иванов" << 0 << 6;
    QTest::newRow("word at 8") << name << "at" << W << 8 << "Иван" << 7 << 11;
    QTest::newRow("word after 2") << name << "after" << W << 2 << " " << 6 << 7;
    QTest::newRow("word before 8") << name << "before" << W << 8 << " " << 6 << 7;
    QTest::newRow("line at 4") << name << "at" << L << 4 << name << 0 << 11;
    QTest::newRow("line before 4") << name << "before" << L << 4 << "" << -1 << -1;
    QTest::newRow("line after 4") << name << "after" << L << 4 << "" << -1 << -1;
    QTest::newRow("empty field") << QString() << "at" << C << 0 << "" << -1 << -1;
}

void tst_LineEditAccessible::textAroundOffsets()
{
    QFETCH(QString, text);
    QFETCH(QString, where);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QLineEdit *edit = field(QStringLiteral("Edit1"));
    edit->setText(text);
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    QCOMPARE(t->characterCount(), int(text.size()));
    int start = -2, end = -2;
    const auto type = QAccessible::TextBoundaryType(boundary);
    const QString got = where == u"at"       ? t->textAtOffset(offset, type, &start, &end)
                        : where == u"before" ? t->textBeforeOffset(offset, type, &start, &end)
                                             : t->textAfterOffset(offset, type, &start, &end);
    QTEST(got, "expected");
    QTEST(start, "start");
    QTEST(end, "end");
}

// A range is taken within the text, whatever its ends, to the least and greatest int.
void tst_LineEditAccessible::textRanges_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inside") << 2 << 5 << "ано";
    QTest::newRow("empty") << 3 << 3 << "";
    QTest::newRow("reversed") << 5 << 2 << "";
    QTest::newRow("over the end") << 7 << 100 << "Иван";
    QTest::newRow("the ends of int") << least << most << "Иванов Иван";
    QTest::newRow("reversed ends of int") << most << least << "";
    QTest::newRow("before the start") << least << -1 << "";
}

void tst_LineEditAccessible::textRanges()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QLineEdit *edit = field(QStringLiteral("Edit1"));
    edit->setText(QStringLiteral("Иванов Иван"));
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    QTEST(t->text(start, end), "expected");
}

// The selection a screen reader sets, adds and removes, seen in the field and read back.
void tst_LineEditAccessible::selection_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("readStart");
    QTest::addColumn<int>("readEnd");

    QTest::newRow("read") << "Ив[ано]|в" << "" << 0 << 0 << "Ив[ано]|в" << 2 << 5;
    QTest::newRow("read, caret at its start") << "Ив|[ано]в" << "" << 0 << 0 << "Ив|[ано]в" << 2 << 5;
    QTest::newRow("none") << "Ив|анов" << "" << 0 << 0 << "Ив|анов" << 0 << 0;
    QTest::newRow("set") << "Ив|анов" << "set" << 1 << 4 << "И[ван]|ов" << 1 << 4;
    QTest::newRow("set backwards") << "Ив|анов" << "set" << 4 << 1 << "И|[ван]ов" << 1 << 4;
    QTest::newRow("set over the ends") << "Ив|анов" << "set" << least << most << "[Иванов]|" << 0 << 6;
    QTest::newRow("set empty") << "Ив[ан]|ов" << "set" << 3 << 3 << "Ива|нов" << 0 << 0;
    QTest::newRow("add") << "Ив|анов" << "add" << 0 << 2 << "[Ив]|анов" << 0 << 2;
    QTest::newRow("remove") << "Ив[ан]|ов" << "remove" << 0 << 0 << "Иван|ов" << 0 << 0;
    QTest::newRow("remove another") << "Ив[ан]|ов" << "remove 1" << 0 << 0 << "Ив[ан]|ов" << 2 << 4;
    QTest::newRow("caret") << "Ив[ан]|ов" << "caret" << 1 << 0 << "И|ванов" << 0 << 0;
    QTest::newRow("caret past the end") << "Ив|анов" << "caret" << most << 0 << "Иванов|" << 0 << 0;
}

void tst_LineEditAccessible::selection()
{
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(int, start);
    QFETCH(int, end);
    QLineEdit *edit = field(QStringLiteral("Edit1"));
    setField(*edit, before);
    QCOMPARE(fieldOf(*edit), before);
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    if (action == u"set")
        t->setSelection(0, start, end);
    else if (action == u"add")
        t->addSelection(start, end);
    else if (action == u"remove")
        t->removeSelection(0);
    else if (action == u"remove 1")
        t->removeSelection(1);
    else if (action == u"caret")
        t->setCursorPosition(start);
    QTEST(fieldOf(*edit), "after");
    int readStart = -1, readEnd = -1;
    t->selection(0, &readStart, &readEnd);
    QTEST(readStart, "readStart");
    QTEST(readEnd, "readEnd");
    QCOMPARE(t->selectionCount(), readEnd > readStart ? 1 : 0);
    QCOMPARE(t->cursorPosition(), edit->cursorPosition());
}

// Each character's rectangle is where the field draws it: its left edge is where the field's
// own placing of the caret puts the position before it, its right edge the position after it,
// in a field scrolled to its end and then back to its start. A surrogate pair's halves share
// the glyph's rectangle, as wide as the glyph's advance, and a point in a rectangle finds its
// character.
void tst_LineEditAccessible::characterRects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("pair"); // the offset of a surrogate pair, -1 for none

    QTest::newRow("name") << QStringLiteral("Иванов Иван") << Qt::LeftToRight << -1;
    QTest::newRow("surrogate pair") << QString(QLatin1Char('x') + boldA + QLatin1Char('y')) << Qt::LeftToRight << 1;
    QTest::newRow("scrolled") << QStringLiteral("Иванов Иван Иванович, ").repeated(8) << Qt::LeftToRight << -1;
    QTest::newRow("right to left") << QStringLiteral("שלום abc עולם") << Qt::RightToLeft << -1;
    QTest::newRow("tab") << QStringLiteral("a\tb") << Qt::LeftToRight << -1;
}

void tst_LineEditAccessible::characterRects()
{
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, pair);
    QLineEdit *edit = field(QStringLiteral("Edit1"));
    edit->setLayoutDirection(direction);
    const auto back = qScopeGuard([edit] { edit->setLayoutDirection(Qt::LeftToRight); });
    edit->setText(text);
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    const int n = int(text.size());
    QVERIFY(t->characterRect(-1).isEmpty());
    QVERIFY(t->characterRect(n).isEmpty());
    for (const int caret : {n, 0}) {
        edit->setCursorPosition(caret);
        edit->repaint(); // the field scrolls to the caret as it draws
        const QRect caretRect = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        for (int i = 0; i < n; ++i) {
            const int next = text.at(i).isHighSurrogate() ? i + 2 : i + 1;
            const QRect r = t->characterRect(i);
            QVERIFY2(!r.isEmpty(), qPrintable(QStringLiteral("character %1").arg(i)));
            const QRect inField(edit->mapFromGlobal(r.topLeft()), r.size());
            QVERIFY(inField.top() <= caretRect.center().y() && caretRect.center().y() <= inField.bottom());
            // Qt's caret placing in the field: the position nearest to a point.
            const int y = caretRect.center().y();
            const bool rightToLeft = isRightToLeft(text.at(i));
            const int leftPosition = rightToLeft ? next : i, rightPosition = rightToLeft ? i : next;
            // Where the direction changes, one place on the line is two positions; inside a run
            // of one direction, each edge is one.
            const auto sameRun = [&](int j) {
                return j >= 0 && j < n && text.at(j) != u' ' && isRightToLeft(text.at(j)) == rightToLeft;
            };
            if (direction == Qt::LeftToRight || (sameRun(i) && sameRun(i - 1) && sameRun(next))) {
                QVERIFY2(edit->cursorPositionAt(QPoint(inField.left(), y)) == leftPosition,
                         qPrintable(QStringLiteral("left of %1").arg(i)));
                QVERIFY2(edit->cursorPositionAt(QPoint(inField.left() + inField.width(), y)) == rightPosition,
                         qPrintable(QStringLiteral("right of %1").arg(i)));
            }
            QCOMPARE(t->offsetAtPoint(r.center()), i);
            // The rectangle's top and bottom rows find the character, the rows just above and
            // below it none: a magnifier or a screen reader asking about a pixel under the line.
            const int middle = r.center().x();
            QCOMPARE(t->offsetAtPoint(QPoint(middle, r.top())), i);
            QCOMPARE(t->offsetAtPoint(QPoint(middle, r.bottom())), i);
            QCOMPARE(t->offsetAtPoint(QPoint(middle, r.top() - 1)), -1);
            QCOMPARE(t->offsetAtPoint(QPoint(middle, r.bottom() + 1)), -1);
            if (i == pair) {
                QCOMPARE(t->characterRect(i + 1), r);
                QVERIFY(qAbs(r.width() - QFontMetricsF(edit->font()).horizontalAdvance(boldA)) <= 1);
                ++i;
            }
        }
        QCOMPARE(t->offsetAtPoint(edit->mapToGlobal(QPoint(caretRect.center().x(), caretRect.top() - 2))), -1);
    }
}

// To the pixel: the caret that the field draws stands on the leading edge of the character after
// it (of the one before it at the end), scrolled or not. The field holds spaces, so that nothing
// but the caret is drawn.
void tst_LineEditAccessible::caretOnCharacterEdges_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("scrolledTo"); // where the caret is as the field is drawn first
    QTest::addColumn<int>("caret");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("inside") << 10 << 0 << 3 << Qt::LeftToRight;
    QTest::newRow("at the end") << 10 << 0 << 10 << Qt::LeftToRight;
    QTest::newRow("scrolled to the end") << 100 << 100 << 100 << Qt::LeftToRight;
    QTest::newRow("scrolled, inside") << 100 << 100 << 95 << Qt::LeftToRight;
    QTest::newRow("right to left") << 10 << 0 << 3 << Qt::RightToLeft;
    QTest::newRow("right to left, scrolled") << 100 << 100 << 97 << Qt::RightToLeft;
}

void tst_LineEditAccessible::caretOnCharacterEdges()
{
    QFETCH(int, length);
    QFETCH(int, scrolledTo);
    QFETCH(int, caret);
    QFETCH(Qt::LayoutDirection, direction);
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // a caret that does not blink
    QLineEdit *edit = field(QStringLiteral("Edit1"));
    edit->setLayoutDirection(direction);
    const auto back = qScopeGuard([edit, flashTime] {
        edit->setLayoutDirection(Qt::LeftToRight);
        QApplication::setCursorFlashTime(flashTime);
    });
    edit->activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(QString(length, u' '));
    edit->setCursorPosition(scrolledTo);
    edit->repaint();
    edit->setCursorPosition(caret);
    const QImage drawn = edit->grab().toImage();
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    const QRect caretRect = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int y = caretRect.center().y();
    // The field's frame takes two pixels on each side.
    QList<int> columns;
    for (int x = 2; x < drawn.width() - 2; ++x) {
        if (qGray(drawn.pixel(x, y)) < 128)
            columns << x;
    }
    QCOMPARE(columns.size(), 1);
    const bool atTheEnd = caret == length;
    const QRect r = t->characterRect(atTheEnd ? caret - 1 : caret);
    const QRect inField(edit->mapFromGlobal(r.topLeft()), r.size());
    const bool leftEdge = (direction == Qt::LeftToRight) != atTheEnd;
    QCOMPARE(columns.first(), leftEdge ? inField.left() : inField.left() + inField.width());
}

// A screen reader's edit is made as the user's typing makes it, in the field's rules: a read-only
// field or a validator refuses it and nothing changes, the selection included; a maximum length
// keeps what fits; a combo box completes what is typed and chooses the item, and an edit that
// takes away text takes away the choice, as Backspace does.
void tst_LineEditAccessible::edits_data()
{
    QTest::addColumn<QString>("name");    // the field
    QTest::addColumn<QString>("rule");    // what the field is set to first
    QTest::addColumn<QString>("before");  // the field as fieldOf writes it
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("itemIndex"); // the combo box's choice afterwards

    const QString e = QStringLiteral("Edit1"), c = QStringLiteral("ComboBox1"), none;
    QTest::newRow("insert") << e << none << "Иванов|" << "insert" << 6 << 6 << " Иван" << "Иванов Иван|" << -1;
    QTest::newRow("insert in the middle") << e << none << "|Иван" << "insert" << 2 << 2 << "Ж" << "ИвЖ|ан" << -1;
    QTest::newRow("delete") << e << none << "Иванов|" << "delete" << 1 << 3 << "" << "И|нов" << -1;
    QTest::newRow("replace") << e << none << "[Ив]|анов" << "replace" << 0 << 6 << "Петров" << "Петров|" << -1;
    QTest::newRow("value") << e << none << "Ив|анов" << "value" << 0 << 0 << "Сидоров" << "Сидоров|" << -1;
    QTest::newRow("empty value") << e << none << "Ив|анов" << "value" << 0 << 0 << "" << "|" << -1;
    QTest::newRow("read-only insert") << e << "read-only" << "Ив[ан]|ов" << "insert" << 0 << 0 << "x" << "Ив[ан]|ов" << -1;
    QTest::newRow("read-only delete") << e << "read-only" << "Ив|[ан]ов" << "delete" << 0 << 6 << "" << "Ив|[ан]ов" << -1;
    QTest::newRow("read-only value") << e << "read-only" << "Ив|анов" << "value" << 0 << 0 << "Петров" << "Ив|анов" << -1;
    QTest::newRow("full") << e << "length 6" << "Ив[ан]|ов" << "insert" << 6 << 6 << "ич" << "Ив[ан]|ов" << -1;
    QTest::newRow("what fits") << e << "length 8" << "Иванов|" << "insert" << 6 << 6 << "ичев" << "Иванович|" << -1;
    QTest::newRow("replace within length") << e << "length 6" << "|Иванов" << "replace" << 0 << 6 << "Петров" << "Петров|" << -1;
    QTest::newRow("validator refuses") << e << "year" << "19|80" << "insert" << 2 << 2 << "x" << "19|80" << -1;
    QTest::newRow("validator takes") << e << "year" << "19|80" << "replace" << 2 << 4 << "99" << "1999|" << -1;
    QTest::newRow("out of the text") << e << none << "Ив|анов" << "replace" << 4 << 7 << "x" << "Ив|анов" << -1;
    QTest::newRow("reversed") << e << none << "Ив|анов" << "delete" << 4 << 2 << "" << "Ив|анов" << -1;
    QTest::newRow("the ends of int") << e << none << "Ив|анов" << "replace" << least << most << "x" << "Ив|анов" << -1;
    QTest::newRow("nothing to delete") << e << none << "Ив|анов" << "delete" << 3 << 3 << "" << "Ив|анов" << -1;
    QTest::newRow("combo completes") << c << none << "|" << "insert" << 0 << 0 << "сре" << "сре[днее]|" << 2;
    QTest::newRow("combo value chooses") << c << none << "|" << "value" << 0 << 0 << "Неполное высшее" << "Неполное высшее|" << 1;
    QTest::newRow("combo free text") << c << none << "|" << "insert" << 0 << 0 << "Аспирантура" << "Аспирантура|" << -1;
    QTest::newRow("combo delete unchooses") << c << "Высшее" << "Высшее|" << "delete" << 3 << 6 << "" << "Выс|" << -1;
    QTest::newRow("combo read-only") << c << "read-only" << "|" << "insert" << 0 << 0 << "сре" << "|" << -1;
}

void tst_LineEditAccessible::edits()
{
    QFETCH(QString, name);
    QFETCH(QString, rule);
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(int, itemIndex);
    QLineEdit *edit = field(name);
    TComboBox &combo = *m_form->ComboBox1;
    QIntValidator year(1900, 2007);
    if (rule == u"Высшее") {
        combo.setItemIndex(0);
    } else if (rule == u"read-only") {
        edit->setReadOnly(true);
    } else if (rule.startsWith(u"length ")) {
        edit->setMaxLength(rule.mid(7).toInt());
    } else if (rule == u"year") {
        edit->setValidator(&year);
    }
    if (rule != u"Высшее")
        setField(*edit, before);
    QCOMPARE(fieldOf(*edit), before);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
    QAccessibleEditableTextInterface *editable = editableOf(edit);
    QVERIFY(accessible && editable);
    if (action == u"insert")
        editable->insertText(start, text);
    else if (action == u"delete")
        editable->deleteText(start, end);
    else if (action == u"replace")
        editable->replaceText(start, end, text);
    else if (action == u"value")
        accessible->setText(QAccessible::Value, text);
    QTEST(fieldOf(*edit), "after");
    if (name == u"Edit1")
        QCOMPARE(m_form->Edit1->text(), edit->text());
    else
        QCOMPARE(combo.itemIndex(), itemIndex);
    edit->setValidator(nullptr);
}

LAYER_TEST_MAIN(tst_LineEditAccessible)
#include "tst_line_edit_accessible.moc"
