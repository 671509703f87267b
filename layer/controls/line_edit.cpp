#include "line_edit.h"

#include "accessibility.h"
#include "field_look.h"
#include "guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextLayout>
#include <QVarLengthArray>
#include <private/qtextengine_p.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Where each character of a field's text stands on its line, laid out once for each text, font
// and direction, as the field lays it out: a screen reader that reviews a long text character
// by character asks for every character's place, and each answer is then a look-up.
class CharacterPlaces {
public:
    // The glyph (or the cluster of glyphs) that draws a character, from the line's left end;
    // every character of a cluster (both halves of a surrogate pair, a letter and its accents)
    // has the cluster's.
    struct Cell {
        qreal left = 0;
        qreal width = 0;
        bool rightToLeft = false;
    };

    // Lays `text` out again if it, the font or the direction changed since the last time; true
    // if it did.
    bool update(const QString &text, const QFont &font, Qt::LayoutDirection direction)
    {
        if (m_layout && text.isSharedWith(m_text) && font == m_font && direction == m_direction)
            return false;
        m_text = text;
        m_font = font;
        m_direction = direction;
        layOut();
        return true;
    }
    int size() const { return int(m_cells.size()); }
    const Cell &cell(int offset) const { return m_cells[size_t(offset)]; }
    // Where the line's left end stands in the coordinates of Qt's own layout of the line.
    qreal lineLeft() const { return m_lineLeft; }
    // Where Qt's layout puts the caret before `position` (a walk along the line: asked once per
    // drawing of the field, not per character).
    qreal caretX(int position) const { return m_layout->lineAt(0).cursorToX(position); }
    // The first character of the cell that holds `x` (from the line's left end), -1 for none.
    int at(qreal x) const
    {
        auto it = std::upper_bound(m_byLeft.begin(), m_byLeft.end(), x, [this](qreal v, int i) { return v < cell(i).left; });
        if (it == m_byLeft.begin())
            return -1;
        const Cell &c = cell(*--it);
        return x < c.left + c.width ? *it : -1;
    }

private:
    void layOut()
    {
        // The field draws control characters as spaces (a font would draw boxes for them).
        QString shown = m_text;
        for (QChar &c : shown) {
            if ((c.unicode() < 0x20 && c != QChar::Tabulation) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                || c == QChar::ObjectReplacementCharacter)
                c = QChar::Space;
        }
        m_layout = std::make_unique<QTextLayout>(shown, m_font);
        QTextOption option = m_layout->textOption();
        option.setTextDirection(m_direction);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true); // the glyphs stay for the walk below
        m_layout->beginLayout();
        m_layout->createLine();
        m_layout->endLayout();

        m_cells.assign(size_t(shown.size()), Cell());
        m_byLeft.clear();
        m_lineLeft = 0;
        if (shown.isEmpty())
            return;
        // Qt's text engine has the glyphs of each run of one script and direction and which
        // characters each glyph draws; it answers for one position at a time only, with a walk
        // from the start of its run, so the whole line is walked here once, run by run in the
        // order they are drawn.
        QTextEngine *engine = m_layout->engine();
        engine->itemize();
        const int runs = int(engine->layoutData->items.size());
        QVarLengthArray<quint8> levels(runs);
        QVarLengthArray<int> drawn(runs);
        for (int i = 0; i < runs; ++i)
            levels[i] = quint8(engine->layoutData->items[i].analysis.bidiLevel);
        QTextEngine::bidiReorder(runs, levels.data(), drawn.data());
        QFixed x;
        std::vector<QFixed> before;
        for (int v = 0; v < runs; ++v) {
            const int run = drawn[v];
            if (!engine->layoutData->items[run].num_glyphs)
                engine->shape(run);
            const QScriptItem &si = engine->layoutData->items[run];
            const int from = si.position;
            const int length = std::min(engine->length(run), int(shown.size()) - from);
            const bool rightToLeft = si.analysis.bidiLevel % 2;
            if (si.analysis.flags >= QScriptAnalysis::TabOrObject) {
                // A tab reaches the next tab stop from where it stands.
                const QFixed width = std::max(QFixed(), engine->calculateTabWidth(run, x));
                for (int i = 0; i < length; ++i)
                    m_cells[size_t(from + i)] = {x.toReal(), width.toReal(), rightToLeft};
                m_byLeft.push_back(from);
                x += width;
                continue;
            }
            const QGlyphLayout glyphs = engine->shapedGlyphs(&si);
            const unsigned short *clusters = engine->logClusters(&si);
            const int count = si.num_glyphs;
            before.assign(size_t(count) + 1, QFixed());
            for (int g = 0; g < count; ++g)
                before[size_t(g) + 1] = before[size_t(g)] + glyphs.effectiveAdvance(g);
            const QFixed width = before[size_t(count)];
            for (int i = 0; i < length;) {
                const int first = clusters[i];
                int next = i + 1;
                while (next < length && clusters[next] == first)
                    ++next;
                const int last = next < length ? clusters[next] : count;
                const int lo = std::clamp(std::min(first, last), 0, count);
                const int hi = std::clamp(std::max(first, last), 0, count);
                // A run from right to left has its glyphs in the text's order, drawn leftwards.
                const QFixed left = rightToLeft ? x + width - before[size_t(hi)] : x + before[size_t(lo)];
                const Cell c{left.toReal(), (before[size_t(hi)] - before[size_t(lo)]).toReal(), rightToLeft};
                for (int k = i; k < next; ++k)
                    m_cells[size_t(from + k)] = c;
                m_byLeft.push_back(from + i);
                i = next;
            }
            x += width;
        }
        std::sort(m_byLeft.begin(), m_byLeft.end(), [this](int a, int b) { return cell(a).left < cell(b).left; });
        // The line's own start (its alignment, a leading space) from the caret before the first
        // character, which stands on that character's leading edge.
        const Cell &first = cell(0);
        m_lineLeft = caretX(0) - (first.rightToLeft ? first.left + first.width : first.left);
    }

    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> m_layout;
    std::vector<Cell> m_cells;
    std::vector<int> m_byLeft; // each cell's first character, from left to right
    qreal m_lineLeft = 0;
};

// The field as Qt's own line edit presents it (role, name, value, states, text, selection,
// editing), with these differences: Qt reports the text's attribute runs as empty ones at each
// offset, and a screen reader that reads a line run by run then drops its last character
// ("198" for "1980"): the field's text is plain, and one run, without attributes, spans it.
// Qt measures a character's place by a walk along the text on each question; here the places
// are measured once per change. And Qt's edits set the whole text, whatever the field allows;
// here they are typed (LineEdit::editAsTyped).
class LineEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(LineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        const QString s = t == QAccessible::Value ? edit()->text() : QString();
        return s.isEmpty() ? QAccessibleWidget::text(t) : s;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        replaceText(0, characterCount(), text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        s.selectableText = true;
        return s;
    }

    // Text. Offsets from outside the text are taken to its nearest end.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = *start + edit()->selectionLength();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            guarded([&] { edit()->deselect(); });
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        start = inText(start);
        end = inText(end);
        guarded([&] { edit()->setSelection(start, end - start); });
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override
    {
        guarded([&] { edit()->setCursorPosition(inText(position)); });
    }
    QString text(int start, int end) const override
    {
        start = inText(start);
        end = inText(end);
        return start > end ? QString() : edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        return guarded(QRect(), [&] {
            measure();
            const CharacterPlaces::Cell &c = m_places.cell(offset);
            const qreal left = m_lineToField + m_places.lineLeft() + c.left;
            const int x = qRound(left);
            const int width = qRound(left + c.width) - x;
            if (width <= 0)
                return QRect();
            return QRect(edit()->mapToGlobal(QPoint(x, m_lineTop)), QSize(width, m_lineHeight));
        });
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return guarded(-1, [&] {
            measure();
            const QPoint p = edit()->mapFromGlobal(point);
            if (p.y() < m_lineTop || p.y() >= m_lineTop + m_lineHeight)
                return -1;
            // The pixel's middle, so that a pixel belongs to the rectangle that covers it.
            return m_places.at(p.x() + 0.5 - m_lineToField - m_places.lineLeft());
        });
    }
    void scrollToSubstring(int start, int end) override
    {
        guarded([&] {
            edit()->setCursorPosition(inText(end));
            edit()->setCursorPosition(inText(start));
        });
    }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        guarded([&] { edit()->editAsTyped(start, end, text); });
    }

private:
    LineEdit *edit() const { return static_cast<LineEdit *>(widget()); }
    int inText(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // The characters' places for the text as it is, and where the line stands in the field as
    // it was last drawn (its scroll, which Qt works out as it draws): from the caret, which the
    // field places with the same layout, rounded, 5 pixels right of its rectangle's left edge.
    void measure() const
    {
        const bool laidOut = m_places.update(edit()->text(), edit()->font(), edit()->layoutDirection());
        if (!laidOut && m_placeChanges == edit()->placeChanges())
            return;
        m_placeChanges = edit()->placeChanges();
        const QRect caret = edit()->caretRect();
        m_lineToField = caret.left() + 5 - qRound(m_places.caretX(edit()->cursorPosition()));
        m_lineTop = caret.top();
        m_lineHeight = QFontMetrics(edit()->font()).height();
    }

    mutable CharacterPlaces m_places;
    mutable quint64 m_placeChanges = std::numeric_limits<quint64>::max();
    mutable int m_lineToField = 0;
    mutable int m_lineTop = 0;
    mutable int m_lineHeight = 0;
};

} // namespace

void LineEdit::registerAccessibility()
{
    Accessibility::add("LineEdit", [](QObject *o) -> QAccessibleInterface * {
        return new LineEditAccessible(static_cast<LineEdit *>(o));
    });
}

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setTextMargins(0, 0, 0, 0);
    hideInactiveSelection(this);
    redrawOnActivationOnlyWhenSeen(this);
}

bool LineEdit::event(QEvent *e)
{
    guarded([&] {
        switch (e->type()) {
        case QEvent::Show:
            skipShaping();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            selectAllPending();
            break;
        case QEvent::FocusOut:
            m_selectAllPending = false;
            break;
        default:
            break;
        }
        switch (e->type()) {
        case QEvent::Paint: // Qt scrolls the text as it draws the field
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ContentsRectChange:
            ++m_placeChanges;
            break;
        default:
            break;
        }
    });
    return QLineEdit::event(e);
}

void LineEdit::editAsTyped(int start, int end, const QString &typed)
{
    const QString before = text();
    if (isReadOnly() || start < 0 || start > end || end > before.size() || (start == end && typed.isEmpty()))
        return;
    const int cursor = cursorPosition();
    const int selected = selectionStart();
    const int selectedLength = selectionLength();
    if (start < end)
        setSelection(start, end - start);
    else
        setCursorPosition(start);
    // Through the field's own handlers of typing, which a combo box's field overrides.
    if (typed.isEmpty()) {
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        keyPressEvent(&backspace);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        inputMethodEvent(&commit);
    }
    if (text() != before)
        return;
    // Refused (by the validator, or no room left): the caret and the selection as they were.
    if (selected < 0)
        setCursorPosition(cursor);
    else if (cursor == selected)
        setSelection(selected + selectedLength, -selectedLength);
    else
        setSelection(selected, selectedLength);
}

void LineEdit::selectAllPending()
{
    if (!m_selectAllPending)
        return;
    m_selectAllPending = false;
    if (hasFocus())
        selectAll();
}

void LineEdit::skipShaping()
{
    // Only the strategy is set when the font is inherited, so the field keeps following its
    // control's font; an own font keeps all it has.
    QFont f = font();
    if (f.styleStrategy() & QFont::PreferNoShaping)
        return;
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    QFont only;
    only.setStyleStrategy(f.styleStrategy());
    setFont(font().resolveMask() ? f : only);
}

void LineEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    guarded([&] {
        switch (e->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            // Qt keeps a partial selection on Tab; the system's edit selects everything. With a
            // screen reader on, the selection waits for Qt to tell it of the focus, which comes
            // after this: the reader would read it first, as a change in a field without the
            // focus, and then the field once more. It is made before any input reaches the field.
            if (QAccessible::isActive()) {
                m_selectAllPending = true;
                QMetaObject::invokeMethod(this, [this] { guarded([this] { selectAllPending(); }); }, Qt::QueuedConnection);
            } else {
                selectAll();
            }
            break;
        default:
            // A click places the caret itself; a window coming back keeps what there was.
            break;
        }
    });
}

void LineEdit::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    guarded([&] {
        if (e->type() == QEvent::FontChange && isVisible())
            skipShaping();
        keepInactiveSelectionHidden(this, e);
    });
}
