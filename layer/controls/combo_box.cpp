#include "combo_box.h"

#include "guard.h"
#include "line_edit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// A key that types its text: printable, with no Ctrl, Alt or Meta (those are commands).
bool typesText(const QKeyEvent &e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e.text();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

// Calls `f` with each character of `text`, surrogate pairs kept together.
template <class F>
void forEachCharacter(const QString &text, F f)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        f(text.mid(i, n));
        i += n;
    }
}

} // namespace

// The combo's field: completion while typing, Backspace that clears the choice.
class ComboEdit : public LineEdit {
public:
    explicit ComboEdit(TComboBox &owner) : m_owner(owner) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (isReadOnly()) {
            LineEdit::keyPressEvent(e);
        } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            guarded([this] { backspace(); });
            e->accept();
        } else if (typesText(*e)) {
            guarded([&] { forEachCharacter(e->text(), [this](const QString &c) { type(c); }); });
            e->accept();
        } else {
            LineEdit::keyPressEvent(e);
        }
    }
    void inputMethodEvent(QInputMethodEvent *e) override
    {
        // A plain commit (a composed character) is typing; anything richer is the line edit's.
        if (!isReadOnly() && e->preeditString().isEmpty() && e->replacementLength() == 0 && e->attributes().isEmpty()
            && !e->commitString().isEmpty()) {
            guarded([&] { forEachCharacter(e->commitString(), [this](const QString &c) { type(c); }); });
            e->accept();
            return;
        }
        LineEdit::inputMethodEvent(e);
    }

private:
    void backspace()
    {
        const bool deletes = hasSelectedText() || !text().isEmpty();
        QLineEdit::backspace(); // the selection, or the character before the caret
        if (deletes)
            m_owner.chooseKeepingText(-1);
    }
    void type(const QString &c)
    {
        const int start = hasSelectedText() ? selectionStart() : 0;
        const int length = hasSelectedText() ? int(selectedText().size()) : 0;
        const TComboBox::Completion r = TComboBox::completeTyping(m_owner.items(), text(), start, length, c);
        if (r.itemIndex < 0) {
            insert(c); // free text, typed where the caret is
            return;
        }
        m_owner.chooseKeepingText(r.itemIndex);
        setText(r.text);
        setSelection(r.selectionStart, int(r.text.size()) - r.selectionStart);
    }

    TComboBox &m_owner;
};

// The combo itself: Alt+Up opens the list too; with nothing chosen the list opens with nothing
// highlighted, and Enter then closes it without choosing anything.
class ComboBoxWidget : public QComboBox {
public:
    void showPopup() override
    {
        guarded([this] {
            // Qt makes the list when it is first needed, with its own key filter; ours goes on
            // after it, so it sees the keys first.
            if (!m_listKeysInstalled) {
                view()->installEventFilter(&m_listKeys);
                m_listKeysInstalled = true;
            }
            // Setting the list's current index, even to none, stops Qt's list view from making
            // its first row current when it gets the focus.
            if (currentIndex() < 0)
                view()->setCurrentIndex(QModelIndex());
            QComboBox::showPopup();
        });
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Up && (e->modifiers() & Qt::AltModifier)) {
            guarded([this] { showPopup(); });
            return;
        }
        QComboBox::keyPressEvent(e);
    }

private:
    bool m_listKeysInstalled = false;
    class ListKeys : public QObject {
    public:
        explicit ListKeys(QComboBox &combo) : m_combo(combo) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != QEvent::ShortcutOverride)
                return false;
            auto *k = static_cast<QKeyEvent *>(e);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            const bool altUp = k->key() == Qt::Key_Up && (k->modifiers() & Qt::AltModifier);
            if ((enter && !m_combo.view()->currentIndex().isValid()) || altUp) {
                guarded([this] { m_combo.hidePopup(); });
                k->accept();
                return true;
            }
            return false;
        }

    private:
        QComboBox &m_combo;
    };
    ListKeys m_listKeys{*this};
};

TComboBox::Completion TComboBox::completeTyping(const QStringList &items, const QString &text, int selectionStart,
                                                int selectionLength, const QString &typed)
{
    const QString search = (selectionLength > 0 ? text.left(selectionStart) : text) + typed;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].startsWith(search, Qt::CaseInsensitive)) {
            const QString shown = search + items[i].mid(search.size());
            return {i, shown, int(search.size())};
        }
    }
    return {-1, QString(), 0};
}

const PropertyTable &TComboBox::classProperties()
{
    static const PropertyTable table = Properties<TComboBox>()
        .strings("Items", &TComboBox::items, &TComboBox::setItems)
        .string("Text", &TComboBox::text, &TComboBox::setText)
        .integer("ItemIndex", &TComboBox::itemIndex, &TComboBox::setItemIndex)
        .integer("DropDownCount", &TComboBox::dropDownCount, &TComboBox::setDropDownCount)
        .identifier<TComboBoxStyle>("Style", &TComboBox::style, &TComboBox::setStyle,
                                    {{"csDropDown", TComboBoxStyle::csDropDown},
                                     {"csDropDownList", TComboBoxStyle::csDropDownList}})
        .table();
    return table;
}

TComboBox::TComboBox(TComponent *owner) : TWinControl(owner)
{
    setColor(TColor::clWindow);
    setTabStop(true);
}

QWidget *TComboBox::createWidget()
{
    auto *combo = new ComboBoxWidget;
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setDuplicatesEnabled(true);
    combo->setMaxVisibleItems(m_stored.dropDownCount);
    applyStyle(*combo);
    combo->addItems(m_stored.items);
    combo->setCurrentIndex(m_stored.chosen() ? m_stored.itemIndex : -1);
    if (!m_stored.chosen() && combo->lineEdit())
        combo->lineEdit()->setText(m_stored.text);
    // The choice and the text as the combo box makes them of the model (an item chosen gives
    // its text).
    m_stored.itemIndex = combo->currentIndex();
    m_stored.text = combo->currentText();
    // A choice from the list, typing with completion, Backspace: the choice and the text
    // as the combo box shows them.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) {
        guarded([&] { m_stored.itemIndex = index; });
    });
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this](const QString &text) {
        guarded([&] { m_stored.text = text; });
    });
    return combo;
}

void TComboBox::applyStyle(QComboBox &combo)
{
    const bool field = m_stored.style == TComboBoxStyle::csDropDown;
    if (field == bool(combo.lineEdit()))
        return;
    if (!field) {
        combo.setEditable(false);
        return;
    }
    // The field keeps the chosen item's text, as Qt's own field would.
    const QString text = combo.currentText();
    combo.setLineEdit(new ComboEdit(*this));
    combo.setCompleter(nullptr);
    // Qt chooses an item whose text the field holds when editing ends; the system does not.
    QObject::disconnect(combo.lineEdit(), &QLineEdit::editingFinished, &combo, nullptr);
    combo.lineEdit()->setText(text);
}

void TComboBox::setStyle(TComboBoxStyle style)
{
    m_stored.style = style;
    if (QComboBox *combo = comboBox()) {
        applyStyle(*combo);
        // A list without a field shows the chosen item's text only, and says nothing of it.
        m_stored.text = combo->currentText();
    }
}

QComboBox *TComboBox::comboBox() const { return typedWidget<ComboBoxWidget>(); }

void TComboBox::makeWidgetOutOfLoading()
{
    if (!hasWidget() && !isLoading())
        (void)makeWidget();
}

void TComboBox::setItems(const QStringList &items)
{
    m_stored.items = items;
    makeWidgetOutOfLoading();
    QComboBox *combo = comboBox();
    if (!combo)
        return;
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

QString TComboBox::text() const { return m_stored.text; }

void TComboBox::setText(const QString &text)
{
    m_stored.text = text;
    makeWidgetOutOfLoading();
    QComboBox *combo = comboBox();
    if (!combo)
        return;
    if (combo->lineEdit()) {
        combo->lineEdit()->setText(text);
        return;
    }
    // A list without a field shows an item's text only: that item is chosen, and any other
    // text chooses none, which shows no text.
    combo->setCurrentIndex(int(m_stored.items.indexOf(text)));
    m_stored.itemIndex = combo->currentIndex();
    m_stored.text = combo->currentText();
}

int TComboBox::itemIndex() const { return m_stored.chosen() ? m_stored.itemIndex : -1; }

void TComboBox::setItemIndex(int index)
{
    m_stored.itemIndex = index;
    makeWidgetOutOfLoading();
    if (QComboBox *combo = comboBox())
        combo->setCurrentIndex(m_stored.chosen() ? index : -1);
}

void TComboBox::loaded()
{
    // The model as the combo box would show it: the chosen item's text, or none chosen and,
    // without a field, no text.
    if (m_stored.chosen())
        m_stored.text = m_stored.items[m_stored.itemIndex];
    else if (m_stored.style == TComboBoxStyle::csDropDownList)
        m_stored.itemIndex = int(m_stored.items.indexOf(m_stored.text));
    if (m_stored.style == TComboBoxStyle::csDropDownList && !m_stored.chosen())
        m_stored.text.clear();
    if (!m_stored.chosen())
        m_stored.itemIndex = -1;
    TWinControl::loaded();
}

void TComboBox::chooseKeepingText(int index)
{
    QComboBox *combo = comboBox();
    if (index == combo->currentIndex())
        return;
    QLineEdit *edit = combo->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    combo->setCurrentIndex(index); // puts the item's text (or nothing) into the field
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void TComboBox::setDropDownCount(int count)
{
    m_stored.dropDownCount = std::max(1, count);
    if (QComboBox *combo = comboBox())
        combo->setMaxVisibleItems(m_stored.dropDownCount);
}
