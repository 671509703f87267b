// The combo box: an editable field with a drop-down list of choices.
//
// Typing into the field completes from the list, character by character (see
// completeTyping below); Backspace deletes and clears the choice. The list opens only by its
// arrow button, F4, Alt+Down or Alt+Up; Enter or Esc while it is open closes it and does
// nothing else. Paste, Delete, undo and the caret keys are the line edit's own.
#pragma once

#include "../control.h"

class QComboBox;
class ComboBoxWidget;

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
    LAYER_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent *owner);

    QStringList items() const;
    void setItems(const QStringList &items);
    QString text() const;
    void setText(const QString &text);
    // The chosen item's index, -1 for none.
    int itemIndex() const;
    void setItemIndex(int index);
    int dropDownCount() const { return m_dropDownCount; }
    void setDropDownCount(int count);
    TComboBoxStyle style() const { return m_style; }
    void setStyle(TComboBoxStyle style) { m_style = style; }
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
    QWidget *createWidget() override;
    // Applies the style and the choice, or the text when nothing is chosen.
    void widgetReady() override;

private:
    friend class ComboEdit;
    // Chooses the item without the field taking over its text.
    void chooseKeepingText(int index);

    ComboBoxWidget *m_combo = nullptr; // made when needed
    QStringList m_items;
    int m_dropDownCount = 8;
    QString m_text;
    int m_itemIndex = -1;
    TComboBoxStyle m_style = TComboBoxStyle::csDropDown;
};
