// Arrow keys on controls that have no use for them (radio buttons, check boxes, frames) move
// the focus among the controls of the same parent, as the platform's dialog keys do.
#pragma once

#include "guard.h"

#include <QKeyEvent>

class TWinControl;

// Left and Up go to the previous, Right and Down to the next control of `from`'s parent in
// tab order, tab stops or not, wrapping around within the parent; controls that cannot take
// the focus are passed over. Returns whether the key was one of these and has been used.
bool walkFocusByArrow(TWinControl &from, const QKeyEvent &key);

// The widget of such a control: the arrow keys walk the focus, every other key is the
// widget's own.
template <class Widget>
class ArrowWalking : public Widget {
public:
    explicit ArrowWalking(TWinControl &control) : m_control(control) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!guarded(true, [&] { return walkFocusByArrow(m_control, *e); }))
            Widget::keyPressEvent(e);
    }

private:
    TWinControl &m_control;
};
