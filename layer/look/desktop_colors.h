// Where the system colours' names take their colours from: the classic scheme, or the desktop's
// own colours while it asks for high contrast, followed live as the desktop changes its mind.
#pragma once

#include <QColor>
#include <QDeadlineTimer>
#include <QPalette>

#include <functional>

namespace DesktopColors {

// Begins to find out whether the desktop asks for high contrast: a KDE colour scheme is there
// at once, the desktop portal's answer comes later, while the forms are built. Called once Qt
// is up; changes are followed from then on. `classic` is the application's palette without a
// request, set again when a request ends.
void start(const QPalette &classic);
// Waits for the portal's answer until `deadline` at the latest, and takes the scheme that is
// known then, so that the first window's first frame has its colours. Called before the first
// window shows.
void settle(QDeadlineTimer deadline);
// The palette the system colours' names resolve through while the desktop asks for high
// contrast, or null for the classic scheme.
const QPalette *highContrast();
// Called after each change of scheme, the application's palette changed already: whatever
// shows a named colour shows it again from its name. One handler; an empty one removes it.
void setChangeHandler(std::function<void()> handler);

// The contrast ratio of two colours as WCAG defines it, from 1 to 21.
double contrast(const QColor &a, const QColor &b);
// `color` moved towards black or white, whichever reaches further, just enough to stand at
// `ratio` against `background` (as far as it goes, where nothing reaches it).
QColor standingOut(const QColor &color, const QColor &background, double ratio);
// A desktop's palette made fit for high contrast: the bevels' roles and the grey text at least
// 3:1 against the button face (a bevel the desktop leaves short of it taken to 4.5:1), the
// selection, active and inactive, at least 3:1 against the field, and each text at least 7:1
// against its background.
QPalette withReadableRoles(QPalette palette);
// Whether a desktop's palette asks for high contrast by itself: each of Window/WindowText,
// Base/Text, Button/ButtonText and Highlight/HighlightedText at 7:1 at least.
bool isHighContrast(const QPalette &palette);
// GNOME's own high-contrast colours (its HighContrast theme), or those of its inverse.
QPalette gnomeHighContrast(bool inverse);

} // namespace DesktopColors
