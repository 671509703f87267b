// The device factor: how many device pixels the window spends on each of its own. One factor
// enlarges the whole window, and the form's own scaling for the text size never adds to it.
#pragma once

#include <QImage>

namespace DeviceScale {

// Called once, before Qt starts, with the arguments Qt will get. Drops a scale variable that
// Qt cannot use (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS), with one line on standard error
// naming it, and sets up Qt's scaling for the desktop:
// - the factor that QT_SCREEN_SCALE_FACTORS gives, where it gives one;
// - otherwise, on X11, Xft.dpi / 96 above 120 dpi, and 1 up to 120 dpi, where the form
//   scales itself for the text size (read from the root window's RESOURCE_MANAGER);
// - otherwise (Wayland, whose compositor sets the scale, or any other platform) 1.
// QT_SCALE_FACTOR multiplies the factor, as Qt documents. Wherever the factor is not 1 the
// form sees 96 dpi.
void prepareQt(const char *programName, int argc, char **argv);

// A picture enlarged for the primary screen's factor by repeating its pixels, so that the
// classic colours and the one-bit mask stay exact: each pixel becomes a block of whole pixels
// at a whole factor. Between whole factors the blocks differ by one pixel (at 1.5, one and
// two pixels in turn), which keeps every edge sharp where a smooth enlargement would blur each
// line of a 16-colour picture across two pixels of mixed colours. The result's device pixel
// ratio is the factor, so it still measures its design size in the window's own units.
QImage enlargedForScreen(const QImage &picture);
// The same for a given factor.
QImage enlarged(const QImage &picture, double factor);

} // namespace DeviceScale
