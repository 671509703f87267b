/*
 * Keeps an edit's values in m_stored and mirrors them into a LineEdit once createWidget has made
 * one. The setters here store first and then update the widget if it exists, so they work before
 * and after its creation. Text is read back from the widget, since typing changes only that copy.
 */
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
    setColor(TColor::clWindow);
    setTabStop(true);
}

// Zero and negative lengths mean no limit and give the largest int; 20 stays 20.
static int fieldLimit(int maxLength) { return maxLength > 0 ? maxLength : std::numeric_limits<int>::max(); }

QWidget *TEdit::createWidget()
{
    m_edit = new LineEdit;
    // With MaxLength 4 a stored "abcdef" shows as "abcd", the same as text() gives before the
    // widget exists.
    m_edit->setMaxLength(fieldLimit(m_stored.maxLength));
    m_edit->setReadOnly(m_stored.readOnly);
    m_edit->setText(m_stored.text);
    // The height follows the font: the text height and the sunken border.
    if (m_stored.autoSize)
        setBounds(QRect(left(), top(), width(), QFontMetrics(effectiveFont().toQFont()).height() + 8));
    return m_edit;
}

// The field holds no more than MaxLength characters, with or without its widget.
QString TEdit::text() const { return m_edit ? m_edit->text() : m_stored.text.left(fieldLimit(m_stored.maxLength)); }

void TEdit::setText(const QString &text)
{
    m_stored.text = text;
    if (m_edit)
        m_edit->setText(text);
}

void TEdit::setMaxLength(int length)
{
    m_stored.maxLength = length;
    if (m_edit)
        m_edit->setMaxLength(fieldLimit(length));
}

void TEdit::setReadOnly(bool readOnly)
{
    m_stored.readOnly = readOnly;
    if (m_edit)
        m_edit->setReadOnly(readOnly);
}
