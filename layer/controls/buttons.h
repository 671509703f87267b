// Radio buttons and check boxes: the mark on the left, the caption to its right, painted on
// an opaque background in the parent's colour. Neither uses the arrow keys: they move the
// focus among the controls of the same parent (focus_walk.h).
#pragma once

#include "../control.h"

class QRadioButton;
class QCheckBox;
class RadioButtonWidget;

// The radio buttons of one parent are mutually exclusive. Only the checked one is a tab stop,
// so Tab enters the group at the checked button. A button that gets the focus other than by
// the mouse (the arrow keys, the program) is checked, as the system's radio buttons are.
class TRadioButton : public TWinControl {
    LAYER_CLASS(TRadioButton, TWinControl)
public:
    explicit TRadioButton(TComponent *owner);
    QString caption() const;
    void setCaption(const QString &caption);
    bool checked() const;
    void setChecked(bool checked);
    QRadioButton *button() const;

protected:
    QWidget *createWidget() override;

private:
    friend class RadioButtonWidget;
    RadioButtonWidget *m_button = nullptr; // made when needed
    QString m_caption;
    bool m_checked = false;
};

// Two states only unless AllowGrayed says otherwise; a click or Space toggles.
class TCheckBox : public TWinControl {
    LAYER_CLASS(TCheckBox, TWinControl)
public:
    explicit TCheckBox(TComponent *owner);
    QString caption() const;
    void setCaption(const QString &caption);
    bool checked() const;
    void setChecked(bool checked);
    bool allowGrayed() const { return m_allowGrayed; }
    void setAllowGrayed(bool allow);
    QCheckBox *checkBox() const;

protected:
    QWidget *createWidget() override;

private:
    QCheckBox *m_box = nullptr; // made when needed
    QString m_caption;
    bool m_checked = false;
    bool m_allowGrayed = false;
};
