/*
 * Turns an arrow key into a step of -1 or 1 through the parent's tab list and focuses the first
 * control on the way that accepts it.
 */
#include "focus_walk.h"

#include "control.h"

#include <QKeyEvent>

#include <algorithm>

bool walkFocusByArrow(TWinControl &from, const QKeyEvent &key)
{
    int step = 0;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    // With Alt held the arrows belong to the menu and the system, not to the dialog keys.
    if (key.modifiers() & Qt::AltModifier)
        return false;
    TWinControl *parent = from.parent();
    if (!parent)
        return false;
    const std::vector<TWinControl *> list = parent->tabList();
    const int n = int(list.size());
    const auto it = std::find(list.begin(), list.end(), &from);
    // A control missing from the list starts at the far end, so its first step lands on index 0
    // going forward and n - 1 going back.
    const int start = it != list.end() ? int(it - list.begin()) : (step > 0 ? n - 1 : 0);
    for (int i = start, k = 0; k < n; ++k) {
        // Adding n avoids a negative remainder: from 0 back in a list of 4, (0 - 1 + 4) % 4 is 3.
        i = (i + step + n) % n;
        if (list[std::size_t(i)]->canFocus()) {
            list[std::size_t(i)]->setFocus();
            return true;
        }
    }
    return true;
}
