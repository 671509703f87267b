#include "memo.h"

#include "field_look.h"
#include "guard.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    setScrollBars(m_stored.scrollBars);
    setWordWrap(m_stored.wordWrap);
    setWantTabs(m_stored.wantTabs);
    setReadOnly(m_stored.readOnly);
    edit->document()->setDocumentMargin(1);
    hideInactiveSelection(edit);
    redrawOnActivationOnlyWhenSeen(edit);
}

QPlainTextEdit *TMemo::textEdit() const { return typedWidget<QPlainTextEdit>(); }

namespace {
// The mark of a character that stands in for one of a line that the document cannot hold
// within a paragraph: the property holds the character stood for.
constexpr int StandsInFor = QTextFormat::UserProperty + 1;

bool endsAParagraph(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xfdd0) ||
           c == QChar(0xfdd1);
}

// The picture shown for such a character, one that the pinned fonts have: the return arrow
// (down, then left) for a carriage return, the arrow right, then down, for a line feed, and
// the pilcrow for the others.
QChar pictureOf(QChar c) { return c == u'\r' ? QChar(0x21b5) : c == u'\n' ? QChar(0x21b4) : QChar(0x00b6); }

void insertLine(QTextCursor &cursor, const QString &line)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!endsAParagraph(line[i]))
            continue;
        cursor.insertText(line.mid(from, i - from), QTextCharFormat());
        QTextCharFormat standIn;
        standIn.setProperty(StandsInFor, int(line[i].unicode()));
        cursor.insertText(QString(pictureOf(line[i])), standIn);
        from = i + 1;
    }
    cursor.insertText(line.mid(from), QTextCharFormat());
}

// A paragraph's text, each marked picture read as the character it stands for. A line
// separator that the user typed (Shift+Enter) breaks the line.
void appendParagraph(const QTextBlock &block, QStringList &lines)
{
    lines << QString();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QVariant original = fragment.charFormat().property(StandsInFor);
        const QChar stoodFor = original.isValid() ? QChar(char16_t(original.toInt())) : QChar();
        const QChar picture = original.isValid() ? pictureOf(stoodFor) : QChar();
        for (const QChar c : fragment.text()) {
            if (c == QChar::LineSeparator)
                lines << QString();
            else
                lines.back() += original.isValid() && c == picture ? stoodFor : c;
        }
    }
}

} // namespace

QStringList TMemo::lines() const
{
    QStringList lines;
    if (!textEdit())
        return lines;
    const QTextDocument *document = textEdit()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        appendParagraph(block, lines);
    // The last paragraph, when empty, follows the line break that ended the line before it.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

void TMemo::setLines(const QStringList &lines)
{
    QPlainTextEdit *edit = textEdit();
    if (!edit)
        return;
    QTextDocument *document = edit->document();
    // One step, whatever the lines: nothing to undo of the old text.
    document->setUndoRedoEnabled(false);
    edit->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        insertLine(cursor, lines[i]);
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        cursor.insertBlock();
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    edit->moveCursor(QTextCursor::Start);
}

void TMemo::setScrollBars(TScrollStyle style)
{
    m_stored.scrollBars = style;
    QPlainTextEdit *edit = textEdit();
    if (!edit)
        return;
    const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::setWordWrap(bool wrap)
{
    m_stored.wordWrap = wrap;
    QPlainTextEdit *edit = textEdit();
    if (!edit)
        return;
    edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TMemo::setWantTabs(bool v)
{
    m_stored.wantTabs = v;
    if (QPlainTextEdit *edit = textEdit())
        edit->setTabChangesFocus(!v);
}

void TMemo::setReadOnly(bool readOnly)
{
    m_stored.readOnly = readOnly;
    if (QPlainTextEdit *edit = textEdit())
        edit->setReadOnly(readOnly);
}
