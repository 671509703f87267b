#include "combo_box.h"

#include <QComboBox>
#include <QLineEdit>

const PropertyTable &TComboBox::classProperties()
{
    static const PropertyTable table = Properties<TComboBox>(TWinControl::classProperties())
        .strings("Items", &TComboBox::setItems)
        .string("Text", &TComboBox::setText)
        .integer("ItemIndex", &TComboBox::setItemIndex)
        .integer("DropDownCount", &TComboBox::setDropDownCount)
        .identifier<TComboBoxStyle>("Style", &TComboBox::setStyle,
                                    {{"csDropDown", TComboBoxStyle::csDropDown},
                                     {"csSimple", TComboBoxStyle::csSimple},
                                     {"csDropDownList", TComboBoxStyle::csDropDownList}})
        .table();
    return table;
}

TComboBox::TComboBox(TComponent *owner) : TWinControl(owner), m_combo(new QComboBox)
{
    setWidget(m_combo);
    setColor(TColor::clWindow);
    setTabStop(true);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setCompleter(nullptr);
    m_combo->setDuplicatesEnabled(true);
    m_combo->setMaxVisibleItems(8);
}

QStringList TComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < m_combo->count(); ++i)
        list << m_combo->itemText(i);
    return list;
}

void TComboBox::setItems(const QStringList &items)
{
    m_combo->clear();
    m_combo->addItems(items);
    m_combo->setCurrentIndex(-1);
}

QString TComboBox::text() const { return m_combo->currentText(); }

void TComboBox::setText(const QString &text)
{
    m_text = text;
    if (m_combo->lineEdit())
        m_combo->lineEdit()->setText(text);
}

int TComboBox::itemIndex() const { return m_combo->currentIndex(); }

void TComboBox::setDropDownCount(int count) { m_combo->setMaxVisibleItems(std::max(1, count)); }

void TComboBox::Loaded()
{
    TWinControl::Loaded();
    m_combo->setEditable(m_style != TComboBoxStyle::csDropDownList);
    if (m_combo->isEditable()) {
        m_combo->setCompleter(nullptr);
        m_combo->lineEdit()->setTextMargins(0, 0, 0, 0);
    }
    m_combo->setCurrentIndex(m_itemIndex >= 0 && m_itemIndex < m_combo->count() ? m_itemIndex : -1);
    if (m_itemIndex < 0 && m_combo->lineEdit())
        m_combo->lineEdit()->setText(m_text);
}
