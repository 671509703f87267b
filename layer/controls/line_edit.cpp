#include "line_edit.h"

#include "accessibility.h"
#include "field_look.h"
#include "guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>

#include <limits>

namespace {

// The field as Qt's own line edit presents it (role, name, value, states, text, selection,
// editing), with one difference: Qt reports the text's attribute runs as empty ones at each
// offset, and a screen reader that reads a line run by run then drops its last character
// ("198" for "1980"). The field's text is plain: one run, without attributes, spans it.
class LineEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(LineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = t == QAccessible::Value ? shown(0, edit()->text().size()) : QString();
        if (s.isEmpty())
            s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Description)
            s = edit()->placeholderText();
        return s;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        guarded([&] { edit()->setText(text); });
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        if (edit()->echoMode() != QLineEdit::Normal)
            s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }

    // Text.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = *start + edit()->selectionLength();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return start > end ? QString() : shown(start, end); }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString ch = text(offset, offset + 1);
        if (ch.isEmpty())
            return {};
        // From where the caret is drawn, by the advance of the text between the two.
        const QFontMetrics fm(edit()->font());
        const QString all = shown(0, characterCount());
        const int caret = edit()->cursorPosition();
        const int x = edit()->caretRect().center().x() + fm.horizontalAdvance(all.left(offset)) -
                      fm.horizontalAdvance(all.left(caret));
        const QRect r(edit()->mapToGlobal(QPoint(x, edit()->textMargins().top())), QSize(fm.horizontalAdvance(ch), fm.height()));
        return r.width() > 0 ? r : QRect();
    }
    int offsetAtPoint(const QPoint &point) const override { return edit()->cursorPositionAt(edit()->mapFromGlobal(point)); }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editable text.
    // A screen reader's edits, in a type that holds any difference of two offsets.
    void deleteText(int start, int end) override
    {
        guarded([&] { edit()->setText(edit()->text().remove(start, qsizetype(end) - start)); });
    }
    void insertText(int offset, const QString &text) override
    {
        guarded([&] { edit()->setText(edit()->text().insert(offset, text)); });
    }
    void replaceText(int start, int end, const QString &text) override
    {
        guarded([&] { edit()->setText(edit()->text().replace(start, qsizetype(end) - start, text)); });
    }

private:
    LineEdit *edit() const { return static_cast<LineEdit *>(widget()); }
    // The text as the field shows it: masked in a password field.
    QString shown(int start, int end) const
    {
        const QString t = edit()->text().mid(start, end - start);
        switch (edit()->echoMode()) {
        case QLineEdit::Normal:
            return t;
        case QLineEdit::NoEcho:
            return {};
        default:
            return QString(t.size(), QLatin1Char('*'));
        }
    }
};

} // namespace

void LineEdit::registerAccessibility()
{
    Accessibility::add("LineEdit", [](QObject *o) -> QAccessibleInterface * {
        return new LineEditAccessible(static_cast<LineEdit *>(o));
    });
}

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setTextMargins(0, 0, 0, 0);
    hideInactiveSelection(this);
    redrawOnActivationOnlyWhenSeen(this);
}

bool LineEdit::event(QEvent *e)
{
    guarded([&] {
        switch (e->type()) {
        case QEvent::Show:
            skipShaping();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            selectAllPending();
            break;
        case QEvent::FocusOut:
            m_selectAllPending = false;
            break;
        default:
            break;
        }
    });
    return QLineEdit::event(e);
}

void LineEdit::selectAllPending()
{
    if (!m_selectAllPending)
        return;
    m_selectAllPending = false;
    if (hasFocus())
        selectAll();
}

void LineEdit::skipShaping()
{
    // Only the strategy is set when the font is inherited, so the field keeps following its
    // control's font; an own font keeps all it has.
    QFont f = font();
    if (f.styleStrategy() & QFont::PreferNoShaping)
        return;
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    QFont only;
    only.setStyleStrategy(f.styleStrategy());
    setFont(font().resolveMask() ? f : only);
}

void LineEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    guarded([&] {
        switch (e->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            // Qt keeps a partial selection on Tab; the system's edit selects everything. With a
            // screen reader on, the selection waits for Qt to tell it of the focus, which comes
            // after this: the reader would read it first, as a change in a field without the
            // focus, and then the field once more. It is made before any input reaches the field.
            if (QAccessible::isActive()) {
                m_selectAllPending = true;
                QMetaObject::invokeMethod(this, [this] { guarded([this] { selectAllPending(); }); }, Qt::QueuedConnection);
            } else {
                selectAll();
            }
            break;
        default:
            // A click places the caret itself; a window coming back keeps what there was.
            break;
        }
    });
}

void LineEdit::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    guarded([&] {
        if (e->type() == QEvent::FontChange && isVisible())
            skipShaping();
        // A palette set from outside (the control's colour) must not bring the selection back.
        if (e->type() == QEvent::PaletteChange && palette().color(QPalette::Inactive, QPalette::Highlight) != Qt::transparent)
            hideInactiveSelection(this);
    });
}
