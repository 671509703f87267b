#include "edit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>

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

static const Identifiers<TScrollStyle> scrollStyles = {
    {"ssNone", TScrollStyle::ssNone}, {"ssHorizontal", TScrollStyle::ssHorizontal},
    {"ssVertical", TScrollStyle::ssVertical}, {"ssBoth", TScrollStyle::ssBoth}};

const PropertyTable &TMemo::classProperties()
{
    static const PropertyTable table = Properties<TMemo>(TWinControl::classProperties())
        .strings("Lines", &TMemo::setLines)
        .identifier("ScrollBars", &TMemo::setScrollBars, scrollStyles)
        .boolean("WordWrap", &TMemo::setWordWrap)
        .boolean("WantTabs", &TMemo::setWantTabs)
        .boolean("ReadOnly", &TMemo::setReadOnly)
        .table();
    return table;
}

TMemo::TMemo(TComponent *owner) : TWinControl(owner), m_edit(new QPlainTextEdit)
{
    setWidget(m_edit);
    setColor(TColor::clWindow);
    setTabStop(true);
    setScrollBars(TScrollStyle::ssNone);
    setWordWrap(true);
    setWantTabs(false);
    m_edit->document()->setDocumentMargin(1);
    hideInactiveSelection(m_edit);
}

QStringList TMemo::lines() const { return m_edit->toPlainText().split(QLatin1Char('\n')); }
void TMemo::setLines(const QStringList &lines) { m_edit->setPlainText(lines.join(QLatin1Char('\n'))); }

void TMemo::setScrollBars(TScrollStyle style)
{
    const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    m_edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::setWordWrap(bool wrap)
{
    m_edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TMemo::setWantTabs(bool v) { m_edit->setTabChangesFocus(!v); }
void TMemo::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }
