/*
 * Takes the resolution from a test's override, the primary screen or a fallback, in that order.
 */
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
int s_testPixelsPerInch = 0;
}

int Screen::pixelsPerInch()
{
    if (s_testPixelsPerInch)
        return s_testPixelsPerInch;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return int(std::lround(screen->logicalDotsPerInchY()));
    return 96;
}

void Screen::setPixelsPerInchForTesting(int ppi) { s_testPixelsPerInch = ppi; }

// Clamped before the cast, which is undefined for a double outside qint64's range. 10 * 120 / 96
// is 12.5 and gives 13.
qint64 scaledAtLoad(double v, int m, int d) { return qint64(std::clamp(std::round(v * m / d), -1e15, 1e15)); }
