// The spinner: two stacked arrow buttons that step a position within a range and write it
// into the edit they are tied to (Associate). Up and Down pressed in that edit step it too.
// The edit's text and the position are one value: a whole number within the range, typed
// into the edit or set as its text, is the position from then on; other text leaves the
// position at its last such value. A step starts from the position and overwrites the text.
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
    int min() const { return m_stored.min; }
    void setMin(int v);
    int max() const { return m_stored.max; }
    void setMax(int v);
    int position() const { return m_stored.position; }
    // Clamped to the range once loaded; while loading the range may not be known yet.
    void setPosition(int v);
    int increment() const { return m_stored.increment; }
    void setIncrement(int v) { m_stored.increment = v; }
    bool wrap() const { return m_stored.wrap; }
    void setWrap(bool v) { m_stored.wrap = v; }
    // Out of loading the edit shows the position again, with or without the separators.
    bool thousands() const { return m_stored.thousands; }
    void setThousands(bool v);
    TEdit *associate() const { return m_stored.associate; }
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
    // The edit's text changed, by the user or the program: a number within the range is the
    // position from then on.
    void followAssociate();
    // Ties the spinner to the edit's text and keys, or unties it.
    void watchAssociate(bool watch);

    struct Stored {
        TEdit *associate = nullptr;
        int min = 0, max = 100, position = 0, increment = 1;
        bool wrap = false, thousands = true;
    };
    Stored m_stored;
    // The filter on the edit's widget, while there is one (not a value: the tie to the edit).
    class QObject *m_keyFilter = nullptr;
    bool m_writing = false; // the spinner is writing the edit's text itself
};
