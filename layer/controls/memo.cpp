#include "memo.h"

#include "../graphics.h"

#include <QPlainTextEdit>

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
