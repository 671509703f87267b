// The combo box: an editable field with a drop-down list of choices.
//
// Typing into the field completes from the list, character by character (see
// completeTyping below); Backspace deletes and clears the choice. The list opens only by its
// arrow button, F4, Alt+Down or Alt+Up; Enter or Esc while it is open closes it and does
// nothing else. Paste, Delete, undo and the caret keys are the line edit's own.
#pragma once

#include "control.h"

class QComboBox;
class ComboBoxWidget;

// A field to type into with the list below it, or the list alone.
enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
    LAYER_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent *owner);

    QStringList items() const { return m_stored.items; }
    void setItems(const QStringList &items);
    // The field's text: the chosen item's, or what was typed. While loading, a choice wins
    // over the text once everything is read.
    QString text() const;
    void setText(const QString &text);
    // The chosen item's index, -1 for none.
    int itemIndex() const;
    void setItemIndex(int index);
    int dropDownCount() const { return m_stored.dropDownCount; }
    void setDropDownCount(int count);
    TComboBoxStyle style() const { return m_stored.style; }
    void setStyle(TComboBoxStyle style);
    // The combo box, or null while the control has no widget yet.
    QComboBox *comboBox() const;
    void loaded() override;

    // What typing one character does to a field showing `text` with `selectionStart` and
    // `selectionLength` selected (length 0: no selection), given the list `items`.
    struct Completion {
        int itemIndex;       // the item chosen, -1 when nothing begins with the search text
        QString text;        // the field afterwards (only when an item was chosen)
        int selectionStart;  // the completed rest is selected up to the end
    };
    static Completion completeTyping(const QStringList &items, const QString &text, int selectionStart,
                                     int selectionLength, const QString &typed);

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    // Makes the combo box with the items, the style and the choice, or the text when
    // nothing is chosen.
    QWidget *createWidget() override;

private:
    friend class ComboEdit;
    // Chooses the item without the field taking over its text.
    void chooseKeepingText(int index);
    // Items, choice and text go together by Qt's rules: out of loading, setting one of them
    // makes the widget first. While loading, a choice wins over the text.
    void makeWidgetOutOfLoading();
    // Gives the combo box the field, or takes it away, as Style says; when the widget is made
    // and at each change.
    void applyStyle(QComboBox &combo);

    // The items, the choice and the field's text: read from the description, and once
    // loaded, as the combo box shows them.
    struct Stored {
        QStringList items;
        int itemIndex = -1;
        QString text;
        int dropDownCount = 8;
        TComboBoxStyle style = TComboBoxStyle::csDropDown;
        bool chosen() const { return itemIndex >= 0 && itemIndex < items.size(); }
    };
    Stored m_stored;
};
