// Arrow keys on controls that have no use for them (radio buttons, check boxes, frames) move
// the focus among the controls of the same parent, as the platform's dialog keys do.
#pragma once

class QKeyEvent;
class TWinControl;

// Left and Up go to the previous, Right and Down to the next control of `from`'s parent in
// tab order, tab stops or not, wrapping around within the parent; controls that cannot take
// the focus are passed over. Returns whether the key was one of these and has been used.
bool walkFocusByArrow(TWinControl &from, const QKeyEvent &key);
