// Contrast between two colours read from the screen, by WCAG's formula: 21 for black on white,
// 1 for a colour on itself.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

inline double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(QColor(a)), lb = luminance(QColor(b));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
