// The screen's resolution as the window's scaling at load sees it, and the scaling itself.
#pragma once

#include <QtGlobal>

// The screen's resolution as the layer sees it; tests may pretend another one.
namespace Screen {
int pixelsPerInch();
void setPixelsPerInchForTesting(int ppi); // 0 restores the real screen's
}

// A length or place scaled by m / d at load, rounded; it saturates far beyond any place on
// a screen, so that every conversion of it stays defined.
qint64 scaledAtLoad(double v, int m, int d);
