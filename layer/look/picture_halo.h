// Pictures drawn where a scheme of high contrast puts them on a dark background: a dark
// outline, drawn for a light one, would vanish into it.
#pragma once

#include <QColor>
#include <QPixmap>

namespace PictureHalo {

// Whether `picture` is drawn on `background` with a halo: under high contrast, on a background
// nearer black than white. The classic and light schemes draw the pictures as they are.
bool wanted(const QColor &background);
// `picture` with a halo one pixel wide (of the window's own, as many device pixels as its
// factor) in white round every pixel it covers, on a pixmap as much larger on each side. Drawn
// that much up and to the left of where the picture goes, the picture stays in its place.
QPixmap withHalo(const QPixmap &picture);
// The halo's width in the window's own pixels.
constexpr int Width = 1;

} // namespace PictureHalo
