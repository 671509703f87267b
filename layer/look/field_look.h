// What the text fields and the tree show of their selection, and when they are redrawn as
// their window is activated or deactivated.
#pragma once

class QEvent;
class QPalette;
class QWidget;

// How a field shows its selection while it has no focus or its window is inactive: not at all
// (the edits, the memo, a tree that hides its selection), or in the face colour, as the
// classic tree keeps it; under high contrast, in the scheme's inactive selection, which stands
// out from the field.
enum class InactiveSelection { Hidden, FaceColour };
void setInactiveSelection(QPalette &palette, InactiveSelection look);
// A field that shows its selection only while it has the focus.
void hideInactiveSelection(QWidget *field);
// From the field's changeEvent(): a palette set from outside (the control's colour, the
// desktop's scheme) keeps the selection hidden, in the scheme's text colour.
void keepInactiveSelectionHidden(QWidget *field, const QEvent *event);

// A field whose palette differs between an active and an inactive window only in the
// selection's colours is not redrawn when its window is activated or deactivated while it
// looks the same in both: it has no focus (which brings a redraw of its own) and shows no
// selection. Qt would redraw it whole, after the window's first frame. Called once, by the
// field's constructor.
void redrawOnActivationOnlyWhenSeen(QWidget *field);
