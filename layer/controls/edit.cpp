/*
 * Keeps the text, limit and flags of an edit in m_stored, so they can be set and read before any
 * widget exists, and copies them into the Qt field in createWidget(). From then on the setters
 * write both the store and the field, and the field's textChanged signal writes its text back into
 * the store. The observer is called from that signal while there is a widget and by the setters
 * while there is none, so one change is not told twice.
 */
#include "edit.h"

#include "guard.h"
#include "line_edit.h"

#include <QFontMetrics>

#include <limits>

const PropertyTable &TEdit::classProperties()
{
    static const PropertyTable table = Properties<TEdit>()
        .string("Text", &TEdit::text, &TEdit::setText)
        .integer("MaxLength", &TEdit::maxLength, &TEdit::setMaxLength)
        .boolean("ReadOnly", &TEdit::readOnly, &TEdit::setReadOnly)
        .boolean("AutoSize", &TEdit::autoSize, &TEdit::setAutoSize)
        .table();
    return table;
}

TEdit::TEdit(TComponent *owner) : TWinControl(owner)
{
    setColor(TColor::clWindow);
    setTabStop(true);
}

// Zero and negative lengths both mean no limit: 0 gives the largest int, 20 gives 20.
static int fieldLimit(int maxLength) { return maxLength > 0 ? maxLength : std::numeric_limits<int>::max(); }

QWidget *TEdit::createWidget()
{
    auto *edit = new LineEdit;
    edit->setMaxLength(fieldLimit(m_stored.maxLength));
    edit->setReadOnly(m_stored.readOnly);
    // Filled before the signal is connected, so making the widget does not call the observer.
    edit->setText(m_stored.text);
    // What the user types, pastes or deletes is the text from then on.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this](const QString &text) {
        guarded([&] {
            m_stored.text = text;
            textChanged();
        });
    });
    return edit;
}

QLineEdit *TEdit::lineEdit() const { return typedWidget<LineEdit>(); }

void TEdit::textChanged()
{
    if (m_textObserver)
        m_textObserver();
}

void TEdit::setText(const QString &text)
{
    const QString before = m_stored.text;
    m_stored.text = text.left(fieldLimit(m_stored.maxLength));
    if (QLineEdit *edit = lineEdit())
        edit->setText(m_stored.text); // the field tells of the change
    else if (m_stored.text != before)
        textChanged();
}

void TEdit::setMaxLength(int length)
{
    // Kept for comparison: without a widget, going from no limit to 3 cuts "abcde" to "abc" and is
    // told, while raising the limit is not.
    const QString before = m_stored.text;
    m_stored.maxLength = length;
    m_stored.text.truncate(fieldLimit(length));
    if (QLineEdit *edit = lineEdit())
        edit->setMaxLength(fieldLimit(length)); // the field tells of a text it cuts
    else if (m_stored.text != before)
        textChanged();
}

void TEdit::setReadOnly(bool readOnly)
{
    m_stored.readOnly = readOnly;
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(readOnly);
}

void TEdit::setAutoSize(bool v)
{
    m_stored.autoSize = v;
    if (!isLoading())
        setBounds(boundsRect());
}

void TEdit::setBounds(const QRect &bounds)
{
    QRect r = bounds;
    // Only the height is replaced: a font 16 pixels high gives 24.
    if (m_stored.autoSize && hasWidget())
        r.setHeight(QFontMetrics(widget()->font()).height() + 8);
    TWinControl::setBounds(r);
}
