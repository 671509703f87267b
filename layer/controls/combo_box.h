// The combo box: an editable field with a drop-down list of choices.
#pragma once

#include "../control.h"

class QComboBox;

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
    LAYER_CLASS(TComboBox)
public:
    explicit TComboBox(TComponent *owner);

    QStringList items() const;
    void setItems(const QStringList &items);
    QString text() const;
    void setText(const QString &text);
    // The chosen item's index, -1 for none.
    int itemIndex() const;
    void setItemIndex(int index) { m_itemIndex = index; }
    void setDropDownCount(int count);
    void setStyle(TComboBoxStyle style) { m_style = style; }
    QComboBox *comboBox() const { return m_combo; }
    void Loaded() override;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    QComboBox *m_combo;
    QString m_text;
    int m_itemIndex = -1;
    TComboBoxStyle m_style = TComboBoxStyle::csDropDown;
};
