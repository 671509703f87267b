// The device factor: how many device pixels the window spends on each of its own. One factor
// enlarges the whole window, and the form's own scaling for the text size never adds to it.
#pragma once

#include <optional>
#include <string_view>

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
// Up to this resolution the form scales itself for the text size, as it was designed to;
// above it the whole window is enlarged instead.
constexpr double FormScalingLimitDpi = 120;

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

// Whether Qt's scaling is the program's to set from the desktop's text resolution, so that a
// change of it while the program runs is followed: not where the user's own variables set it
// (QT_FONT_DPI, QT_SCREEN_SCALE_FACTORS, QT_SCALE_FACTOR, QT_SCALE_FACTOR_ROUNDING_POLICY,
// and on Wayland QT_WAYLAND_FORCE_DPI), nor where the start
// refused the desktop's and fixed Qt's at 96. Known once prepareQt() has run.
bool followsDesktop();
// The program's name that prepareQt() was given, for the lines it writes later.
const char *programName();
// The value of Xft.dpi among X resources as their text gives them (the last one counts, as in
// Qt), a number above 0 with its text as written; none without one.
struct XftDpi {
    double dpi = 0;
    char text[32] = {};
};
std::optional<XftDpi> xftDpiIn(std::string_view resources);
// A text resolution from the desktop (`source` names the setting and `text` its value as the
// desktop wrote it), as a start takes it: rounded to whole dots per inch within the plausible
// range; outside, one line on standard error and 96 in its place.
double plausibleTextResolution(double dpi, const char *source, const char *text);

} // namespace DeviceScale
