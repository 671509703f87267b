#include "edit.h"

#include "line_edit.h"

#include <QFontMetrics>

#include <limits>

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

TEdit::TEdit(TComponent *owner) : TWinControl(owner), m_edit(new LineEdit)
{
    setWidget(m_edit);
    setColor(TColor::clWindow);
    setTabStop(true);
}

QString TEdit::text() const { return m_edit->text(); }
void TEdit::setText(const QString &text) { m_edit->setText(text); }
// 0 means no limit of the field's own.
void TEdit::setMaxLength(int length) { m_edit->setMaxLength(length > 0 ? length : std::numeric_limits<int>::max()); }
void TEdit::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }

void TEdit::Loaded()
{
    TWinControl::Loaded();
    // The height follows the font: the text height and the sunken border.
    if (m_autoSize)
        setBounds(QRect(left(), top(), width(), QFontMetrics(effectiveFont().toQFont()).height() + 8));
}
