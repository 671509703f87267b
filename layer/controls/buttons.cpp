#include "buttons.h"

#include <QCheckBox>
#include <QRadioButton>

const PropertyTable &TRadioButton::classProperties()
{
    static const PropertyTable table = Properties<TRadioButton>(TWinControl::classProperties())
        .string("Caption", &TRadioButton::setCaption)
        .boolean("Checked", &TRadioButton::setChecked)
        .table();
    return table;
}

TRadioButton::TRadioButton(TComponent *owner) : TWinControl(owner), m_button(new QRadioButton)
{
    setWidget(m_button);
    m_button->setAutoExclusive(true);
    // Only the checked button of a group is a tab stop, so Tab enters the group there.
    QObject::connect(m_button, &QRadioButton::toggled, m_button, [this](bool on) { setTabStop(on); });
    setTabStop(false);
}

QString TRadioButton::caption() const { return m_button->text(); }
void TRadioButton::setCaption(const QString &caption) { m_button->setText(caption); }
bool TRadioButton::checked() const { return m_button->isChecked(); }
void TRadioButton::setChecked(bool checked) { m_button->setChecked(checked); }

const PropertyTable &TCheckBox::classProperties()
{
    static const PropertyTable table = Properties<TCheckBox>(TWinControl::classProperties())
        .string("Caption", &TCheckBox::setCaption)
        .boolean("Checked", &TCheckBox::setChecked)
        .boolean("AllowGrayed", &TCheckBox::setAllowGrayed)
        .table();
    return table;
}

TCheckBox::TCheckBox(TComponent *owner) : TWinControl(owner), m_box(new QCheckBox)
{
    setWidget(m_box);
    setTabStop(true);
    m_box->setTristate(false);
}

QString TCheckBox::caption() const { return m_box->text(); }
void TCheckBox::setCaption(const QString &caption) { m_box->setText(caption); }
bool TCheckBox::checked() const { return m_box->isChecked(); }
void TCheckBox::setChecked(bool checked) { m_box->setChecked(checked); }
void TCheckBox::setAllowGrayed(bool allow) { m_box->setTristate(allow); }
