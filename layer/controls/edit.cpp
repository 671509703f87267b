#include "edit.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace {

// The selection is shown only while the field has the focus.
void hideInactiveSelection(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    w->setPalette(p);
}

} // namespace

const PropertyTable &TEdit::classProperties()
{
    static const PropertyTable table = Properties<TEdit>(TWinControl::classProperties())
        .string("Text", &TEdit::setText)
        .integer("MaxLength", &TEdit::setMaxLength)
        .boolean("ReadOnly", &TEdit::setReadOnly)
        .boolean("AutoSize", &TEdit::setAutoSize)
        .table();
    return table;
}

TEdit::TEdit(TComponent *owner) : TWinControl(owner), m_edit(new QLineEdit)
{
    setWidget(m_edit);
    setColor(TColor::clWindow);
    setTabStop(true);
    m_edit->setTextMargins(0, 0, 0, 0);
    hideInactiveSelection(m_edit);
}

QString TEdit::text() const { return m_edit->text(); }
void TEdit::setText(const QString &text) { m_edit->setText(text); }
// 0 means no limit of the field's own.
void TEdit::setMaxLength(int length) { m_edit->setMaxLength(length > 0 ? length : 0x7fffffff); }
void TEdit::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }

void TEdit::Loaded()
{
    TWinControl::Loaded();
    applyColor();
    hideInactiveSelection(m_edit);
    // The height follows the font: the text height and the sunken border.
    if (m_autoSize)
        setBounds(QRect(left(), top(), width(), QFontMetrics(effectiveFont().toQFont()).height() + 8));
}
