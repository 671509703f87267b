// The classic colours: the system colours by the names the form description uses, and the
// palette built from them.
#pragma once

#include "properties.h"

#include <QColor>
#include <QPalette>

// The classic system colours by name.
enum class TColor {
    clScrollBar, clBackground, clActiveCaption, clInactiveCaption, clMenu, clWindow, clWindowFrame,
    clMenuText, clWindowText, clCaptionText, clActiveBorder, clInactiveBorder, clAppWorkSpace,
    clHighlight, clHighlightText, clBtnFace, clBtnShadow, clGrayText, clBtnText,
    clInactiveCaptionText, clBtnHighlight, cl3DDkShadow, cl3DLight, clInfoText, clInfoBk,
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, clRed,
    clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite,
};
extern const Identifiers<TColor> colorIdentifiers;
QColor toQColor(TColor color);
// The palette of the classic system colours that every control starts from.
QPalette classicPalette();

