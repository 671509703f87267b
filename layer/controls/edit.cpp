#include "edit.h"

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
    makeWidgetWhenNeeded();
    setColor(TColor::clWindow);
    setTabStop(true);
}

QWidget *TEdit::createWidget()
{
    m_edit = new LineEdit;
    // 0 means no limit of the field's own.
    m_edit->setMaxLength(m_maxLength > 0 ? m_maxLength : std::numeric_limits<int>::max());
    m_edit->setReadOnly(m_readOnly);
    m_edit->setText(m_text);
    return m_edit;
}

QLineEdit *TEdit::lineEdit() const
{
    (void)widget();
    return m_edit;
}

QString TEdit::text() const { return m_edit ? m_edit->text() : m_text; }

void TEdit::setText(const QString &text)
{
    m_text = text;
    if (m_edit)
        m_edit->setText(text);
}

void TEdit::setMaxLength(int length)
{
    m_maxLength = length;
    if (m_edit)
        m_edit->setMaxLength(length > 0 ? length : std::numeric_limits<int>::max());
}

void TEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (m_edit)
        m_edit->setReadOnly(readOnly);
}

void TEdit::loaded()
{
    TWinControl::loaded();
    if (widgetPutOff())
        setBoundsPending();
    else
        widgetReady();
}

void TEdit::measureBounds()
{
    clearBoundsPending();
    // The height follows the font: the text height and the sunken border.
    if (m_autoSize)
        setBounds(QRect(left(), top(), width(), QFontMetrics(effectiveFont().toQFont()).height() + 8));
}
