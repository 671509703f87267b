#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <cmath>

namespace {
int s_testPixelsPerInch = 0;
}

int Screen::pixelsPerInch()
{
    if (s_testPixelsPerInch)
        return s_testPixelsPerInch;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Where Qt's own scaling enlarges the window (a factor beyond the platform's own, which
        // a Wayland compositor sets), the form is laid out at 96 dpi inside it: the resolution
        // that Qt's rounding leaves (72 at 144 dpi rounded to 2) or that it keeps beside a
        // QT_SCALE_FACTOR would scale the form a second time.
        const double platformFactor = screen->handle() ? screen->handle()->devicePixelRatio() : 1.0;
        if (std::abs(screen->devicePixelRatio() / platformFactor - 1) > 1e-9)
            return 96;
        return int(std::lround(screen->logicalDotsPerInchY()));
    }
    return 96;
}

void Screen::setPixelsPerInchForTesting(int ppi) { s_testPixelsPerInch = ppi; }

qint64 Screen::scaled(double v, int m, int d, qint64 limit)
{
    const double r = std::round(v * m / d);
    if (std::isnan(r))
        return 0;
    return qint64(std::clamp(r, -double(limit), double(limit)));
}
