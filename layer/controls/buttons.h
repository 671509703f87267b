// Radio buttons and check boxes: the mark on the left, the caption to its right, painted on
// an opaque background in the parent's colour. Neither uses the arrow keys: they move the
// focus among the controls of the same parent (focus_walk.h).
#pragma once

#include "control.h"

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
    QString caption() const { return m_stored.caption; }
    void setCaption(const QString &caption);
    bool checked() const { return m_stored.checked; }
    // Out of loading, checking makes the widget first: Qt unchecks the group's others.
    void setChecked(bool checked);
    // The button, or null while the control has no widget yet.
    QRadioButton *button() const;
    void loaded() override;

protected:
    QWidget *createWidget() override;

private:
    friend class RadioButtonWidget;
    // The check as the button has it now, and the tab stop that goes with it.
    void checkShown(bool checked);
    // Clears the check, as only the program may, without making the widget.
    void uncheck();
    struct Stored {
        QString caption;
        bool checked = false;
    };
    Stored m_stored;
};

// Two states only unless AllowGrayed says otherwise; a click or Space toggles.
class TCheckBox : public TWinControl {
    LAYER_CLASS(TCheckBox, TWinControl)
public:
    explicit TCheckBox(TComponent *owner);
    QString caption() const { return m_stored.caption; }
    void setCaption(const QString &caption);
    // Checked or grayed: whether the box shows a mark.
    bool checked() const { return m_stored.checked; }
    void setChecked(bool checked);
    bool allowGrayed() const { return m_stored.allowGrayed; }
    void setAllowGrayed(bool allow);
    // The box, or null while the control has no widget yet.
    QCheckBox *checkBox() const;

protected:
    QWidget *createWidget() override;

private:
    struct Stored {
        QString caption;
        bool checked = false;
        bool allowGrayed = false;
    };
    Stored m_stored;
};
