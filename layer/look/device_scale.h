// The device factor: how many device pixels the window spends on each of its own. One factor
// enlarges the whole window, and the form's own scaling for the text size never adds to it.
#pragma once

namespace DeviceScale {

// The plausible device factors: from 1, below which Qt 6.4 leaves parts of every widget
// unpainted (a window cannot be made smaller than designed this way), to the largest scale
// that desktops offer (GNOME and KDE go up to 3 or 4). At 4 the window's pixels (2216 x 1756)
// keep a start within 1.5 times the memory of a 96-dpi one; at 5 they alone would take more
// than half as much again. A factor outside is refused.
constexpr double LowestFactor = 1;
constexpr double HighestFactor = 4;
// The plausible text resolutions: from half of 96 dpi, the smallest text that a desktop offers
// (GNOME's text scaling goes down to 0.5), where the form scales itself down, to the one that
// gives the highest factor.
constexpr double BaseDpi = 96;
constexpr double LowestDpi = 48;
constexpr double HighestDpi = BaseDpi * HighestFactor;

// Called once, before Qt starts, with the arguments Qt will get. Refuses, with one line on
// standard error each, a setting whose factor lies outside the plausible range, so that Qt
// never sees it: QT_SCALE_FACTOR (alone, and times the screen's factor), QT_SCREEN_SCALE_FACTORS
// (whole), QT_FONT_DPI and QT_WAYLAND_FORCE_DPI are dropped, and an Xft.dpi outside it is
// taken as 96 dpi. Then it sets up Qt's scaling for the desktop, leaving the user's own
// QT_ENABLE_HIGHDPI_SCALING and QT_SCALE_FACTOR_ROUNDING_POLICY as they are:
// - the factor that QT_SCREEN_SCALE_FACTORS gives, where it gives one other than 1;
// - otherwise the text resolution / 96 above 120 dpi, and 1 up to 120 dpi, where the form
//   scales itself for the text size. The text resolution is QT_FONT_DPI where set, otherwise
//   Xft.dpi on X11 (read from the root window's RESOURCE_MANAGER) or QT_WAYLAND_FORCE_DPI on
//   Wayland, whose compositor sets the scale on top, otherwise 96.
// QT_SCALE_FACTOR multiplies the factor, as Qt documents.
void prepareQt(const char *programName, int argc, char **argv);

} // namespace DeviceScale
