// The spinner: two stacked arrow buttons that step a position within a range and write it
// into the edit they are tied to (Associate). Up and Down pressed in that edit step it too.
// A step starts from the number the edit shows, or from the last position when the edit
// holds something else (not a number, or outside the range), and overwrites the edit's text.
// Holding a button repeats the step at a steady rate. The spinner never takes the focus:
// a click hands it to the edit.
#pragma once

#include "control.h"

class TEdit;
class UpDownWidget;

class TUpDown : public TWinControl {
    LAYER_CLASS(TUpDown, TWinControl)
public:
    explicit TUpDown(TComponent *owner);
    // Gives screen readers the interface of the spinner's widget; once, at the layer's set-up.
    static void registerAccessibility();
    ~TUpDown() override;

    // Out of loading, a limit set past the position takes the position with it, and the edit
    // shows the position again.
    int min() const { return m_min; }
    void setMin(int v);
    int max() const { return m_max; }
    void setMax(int v);
    int position() const { return m_position; }
    // Clamped to the range once loaded; while loading the range may not be known yet.
    void setPosition(int v);
    int increment() const { return m_increment; }
    void setIncrement(int v) { m_increment = v; }
    bool wrap() const { return m_wrap; }
    void setWrap(bool v) { m_wrap = v; }
    // Out of loading the edit shows the position again, with or without the separators.
    bool thousands() const { return m_thousands; }
    void setThousands(bool v);
    TEdit *associate() const { return m_associate; }
    void setAssociate(TEdit *edit);

    // One step up (+1) or down (-1), as a click on an arrow does.
    void step(int direction);
    void loaded() override;

protected:
    Qt::FocusPolicy naturalFocusPolicy() const override { return Qt::NoFocus; }
    void notification(TComponent *component, TOperation operation) override;
    QWidget *createWidget() override;
    // Filters the edit's keys once the widget is the spinner's own: making the edit's widget may
    // fail, and the spinner's must not be lost then.
    void applyToWidget() override;

private:
    friend class UpDownWidget;
    // Out of loading: the position within the range, and the edit showing it.
    void showPosition();
    void writeAssociate();
    // Puts the arrow-key filter on the edit.
    void filterAssociateKeys();
    // Tells screen readers of the new position.
    void positionChanged();
    // The edit's text as a position, or the last position when it is not one.
    int positionFromAssociate() const;

    class QObject *m_keyFilter = nullptr;
    TEdit *m_associate = nullptr;
    int m_min = 0, m_max = 100, m_position = 0, m_increment = 1;
    bool m_wrap = false, m_thousands = true;
};
