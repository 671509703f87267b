// The desktop's text resolution while the program runs: where it comes from in each session, and
// how a change of it reaches Qt and the windows, the same road as a screen of another
// resolution.
#pragma once

#include <QDeadlineTimer>

#include <functional>

namespace TextResolution {

// Begins to follow the desktop's text resolution, once Qt is up: on X11 its Xft.dpi among the
// root window's resources, as xrdb, GNOME's settings daemon and KDE set it; on Wayland GNOME's
// text-scaling-factor, which its desktop portal gives, asked for now and answered while the
// forms are built. Nothing where the user's own variables set Qt's scaling
// (DeviceScale::followsDesktop()).
void start();
// Waits for the portal's answer until `deadline` at the latest, and applies the text size it
// gives, so that the first window's first frame has it. Called before the first window shows.
void settle(QDeadlineTimer deadline);
// The text resolution that the desktop gives now, derived as at start (the plausible range,
// its one line), applied to Qt and to every window: up to 120 dpi at Qt's factor 1 with the
// screen at that resolution, where the form scales itself; above, at the factor that enlarges
// the whole window, with the form at 96 dpi. The windows keep their size in their own units, so
// that a window enlarged by the factor grows on the screen. Then the change handler runs.
void apply(double dpi);
// Called after each change applied: the forms are scaled again. One handler; an empty one
// removes it.
void setChangeHandler(std::function<void()> handler);

} // namespace TextResolution
