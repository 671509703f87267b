#include "line_edit.h"

#include <QFocusEvent>

#include <limits>

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setTextMargins(0, 0, 0, 0);
    hideInactiveSelection();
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
    // A palette set from outside (the control's colour) must not bring the selection back.
    if (e->type() == QEvent::PaletteChange && palette().color(QPalette::Inactive, QPalette::Highlight) != Qt::transparent)
        hideInactiveSelection();
}

void LineEdit::hideInactiveSelection()
{
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    setPalette(p);
}
