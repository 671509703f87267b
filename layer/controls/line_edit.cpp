#include "line_edit.h"

#include "../field_look.h"

#include <QFocusEvent>

#include <limits>

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setTextMargins(0, 0, 0, 0);
    hideInactiveSelection(this);
    redrawOnActivationOnlyWhenSeen(this);
}

bool LineEdit::event(QEvent *e)
{
    if (e->type() == QEvent::Show)
        skipShaping();
    return QLineEdit::event(e);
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
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        // Qt keeps a partial selection on Tab; the system's edit selects everything.
        selectAll();
        break;
    default:
        // A click places the caret itself; a window coming back keeps what there was.
        break;
    }
}

void LineEdit::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange && isVisible())
        skipShaping();
    // A palette set from outside (the control's colour) must not bring the selection back.
    if (e->type() == QEvent::PaletteChange && palette().color(QPalette::Inactive, QPalette::Highlight) != Qt::transparent)
        hideInactiveSelection(this);
}
