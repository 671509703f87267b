#include "memo.h"

#include "field_look.h"
#include "guard.h"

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
    void changeEvent(QEvent *e) override
    {
        QPlainTextEdit::changeEvent(e);
        guarded([&] { keepInactiveSelectionHidden(this, e); });
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        guarded([&] {
            if (source && !source->formats().isEmpty())
                QPlainTextEdit::insertFromMimeData(source);
        });
    }
};
} // namespace

TMemo::TMemo(TComponent *owner) : TWinControl(owner)
{
    auto *edit = new MemoWidget;
    setWidget(edit);
    setColor(TColor::clWindow);
    setTabStop(true);
    setScrollBars(TScrollStyle::ssNone);
    setWordWrap(true);
    setWantTabs(false);
    edit->document()->setDocumentMargin(1);
    hideInactiveSelection(edit);
    redrawOnActivationOnlyWhenSeen(edit);
}

QPlainTextEdit *TMemo::textEdit() const { return typedWidget<QPlainTextEdit>(); }

QStringList TMemo::lines() const
{
    const QPlainTextEdit *edit = textEdit();
    return edit ? edit->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

void TMemo::setLines(const QStringList &lines)
{
    if (QPlainTextEdit *edit = textEdit())
        edit->setPlainText(lines.join(QLatin1Char('\n')));
}

TScrollStyle TMemo::scrollBars() const
{
    const QPlainTextEdit *edit = textEdit();
    const bool h = edit && edit->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool v = edit && edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    return h && v ? TScrollStyle::ssBoth : h ? TScrollStyle::ssHorizontal : v ? TScrollStyle::ssVertical : TScrollStyle::ssNone;
}

void TMemo::setScrollBars(TScrollStyle style)
{
    QPlainTextEdit *edit = textEdit();
    if (!edit)
        return;
    const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::wordWrap() const
{
    const QPlainTextEdit *edit = textEdit();
    return edit && edit->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::setWordWrap(bool wrap)
{
    if (QPlainTextEdit *edit = textEdit()) {
        edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

bool TMemo::wantTabs() const
{
    const QPlainTextEdit *edit = textEdit();
    return edit && !edit->tabChangesFocus();
}

void TMemo::setWantTabs(bool v)
{
    if (QPlainTextEdit *edit = textEdit())
        edit->setTabChangesFocus(!v);
}

bool TMemo::readOnly() const
{
    const QPlainTextEdit *edit = textEdit();
    return edit && edit->isReadOnly();
}

void TMemo::setReadOnly(bool readOnly)
{
    if (QPlainTextEdit *edit = textEdit())
        edit->setReadOnly(readOnly);
}
