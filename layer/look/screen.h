// The screen's resolution as the window's scaling at load sees it, and the scaling itself:
// every length, place and font size that the resolution or the text's height changes.
#pragma once

#include <QtGlobal>

#include <climits>

namespace Screen {
// The screen's resolution as the layer sees it; tests may pretend another one.
int pixelsPerInch();
void setPixelsPerInchForTesting(int ppi); // 0 restores the real screen's

// v scaled by m / d and rounded: a place or length at load, a font's size in points and its
// height in pixels. It saturates at `limit` either way (by default far beyond any place on a
// screen), so that every conversion of it stays defined; a quotient that is no number is 0.
qint64 scaled(double v, int m, int d, qint64 limit = 1'000'000'000'000'000);
// The same for a value kept in an int, such as a font's height or size: saturated at
// +-INT_MAX, so that negating it stays defined too.
inline int scaledInt(int v, int m, int d) { return int(scaled(v, m, d, INT_MAX)); }
}
