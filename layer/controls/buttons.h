// Radio buttons and check boxes.
#pragma once

#include "../control.h"

class QRadioButton;
class QCheckBox;

class TRadioButton : public TWinControl {
    LAYER_CLASS(TRadioButton)
public:
    explicit TRadioButton(TComponent *owner);
    QString caption() const;
    void setCaption(const QString &caption);
    bool checked() const;
    void setChecked(bool checked);
    QRadioButton *button() const { return m_button; }

private:
    QRadioButton *m_button;
};

class TCheckBox : public TWinControl {
    LAYER_CLASS(TCheckBox)
public:
    explicit TCheckBox(TComponent *owner);
    QString caption() const;
    void setCaption(const QString &caption);
    bool checked() const;
    void setChecked(bool checked);
    void setAllowGrayed(bool allow);
    QCheckBox *checkBox() const { return m_box; }

private:
    QCheckBox *m_box;
};
