#include "memo.h"

#include "../field_look.h"
#include "../guard.h"

#include <QMimeData>
#include <QPlainTextEdit>

static const Identifiers<TScrollStyle> scrollStyles = {
    {"ssNone", TScrollStyle::ssNone}, {"ssHorizontal", TScrollStyle::ssHorizontal},
    {"ssVertical", TScrollStyle::ssVertical}, {"ssBoth", TScrollStyle::ssBoth}};

const PropertyTable &TMemo::classProperties()
{
    static const PropertyTable table = Properties<TMemo>()
        .strings("Lines", &TMemo::lines, &TMemo::setLines)
        .identifier("ScrollBars", &TMemo::scrollBars, &TMemo::setScrollBars, scrollStyles)
        .boolean("WordWrap", &TMemo::wordWrap, &TMemo::setWordWrap)
        .boolean("WantTabs", &TMemo::wantTabs, &TMemo::setWantTabs)
        .boolean("ReadOnly", &TMemo::readOnly, &TMemo::setReadOnly)
        .table();
    return table;
}

namespace {
// Qt 6.4's text edit takes the first of a paste's formats without asking whether there is
// one, so that a paste from a clipboard that nobody holds (Ctrl+V, Shift+Insert, the context
// menu, the middle button) would end the program; such a paste pastes nothing.
class MemoWidget : public QPlainTextEdit {
protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        guarded([&] {
            if (source && !source->formats().isEmpty())
                QPlainTextEdit::insertFromMimeData(source);
        });
    }
};
} // namespace

TMemo::TMemo(TComponent *owner) : TWinControl(owner), m_edit(new MemoWidget)
{
    setWidget(m_edit);
    setColor(TColor::clWindow);
    setTabStop(true);
    setScrollBars(TScrollStyle::ssNone);
    setWordWrap(true);
    setWantTabs(false);
    m_edit->document()->setDocumentMargin(1);
    hideInactiveSelection(m_edit);
    redrawOnActivationOnlyWhenSeen(m_edit);
}

QStringList TMemo::lines() const { return m_edit->toPlainText().split(QLatin1Char('\n')); }
void TMemo::setLines(const QStringList &lines) { m_edit->setPlainText(lines.join(QLatin1Char('\n'))); }

TScrollStyle TMemo::scrollBars() const
{
    const bool h = m_edit->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool v = m_edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    return h && v ? TScrollStyle::ssBoth : h ? TScrollStyle::ssHorizontal : v ? TScrollStyle::ssVertical : TScrollStyle::ssNone;
}

void TMemo::setScrollBars(TScrollStyle style)
{
    const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    m_edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::wordWrap() const { return m_edit->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TMemo::setWordWrap(bool wrap)
{
    m_edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

bool TMemo::wantTabs() const { return !m_edit->tabChangesFocus(); }
void TMemo::setWantTabs(bool v) { m_edit->setTabChangesFocus(!v); }
bool TMemo::readOnly() const { return m_edit->isReadOnly(); }
void TMemo::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }
