// The mark round the control that has the keyboard focus while the desktop asks for high
// contrast: a ring two pixels thick, one pixel clear of the control, in the selection's colour
// made to stand out from the face and the fields. The classic look has only the controls' own
// dotted rectangles and the caret, and no ring.
#pragma once

#include <QColor>
#include <QRect>

class QPalette;
class QWidget;

namespace FocusMark {

// The ring's thickness and its distance from the control, in the window's own pixels: each
// enlarged by the device factor, as everything the window draws is.
constexpr int Thickness = 2;
constexpr int Gap = 1;

// Whether the ring follows the focus. Called after each change of scheme: on while a scheme of
// high contrast is there (its colour taken again), off and gone without one.
void follow(bool on);

// The widget the ring goes round for the focus on `focus`: the control that `focus` is part of
// (a field's viewport, a combo box's or spinner's edit), or null where no ring is drawn (no
// focus, a window of its own, a pop-up list).
QWidget *markedControl(QWidget *focus);
// Whether `window` is a pop-up (a combo box's list, a menu), which takes the keyboard while it
// is open and leaves the ring where it was.
bool isPopup(const QWidget *window);
// The ring's outer rectangle round `control`, in `window`'s coordinates, kept within it: by a
// window's edge the ring lies over the control's own edge.
QRect ringRect(const QWidget *control, const QWidget *window);
// The ring's colour in `palette`: the selection's, standing out at 3:1 at least from the face
// and the fields.
QColor ringColor(const QPalette &palette);

} // namespace FocusMark
