// The classic look: the system colours by the names the form description uses, the palette
// built from them, and Qt's "Windows" style that every control is drawn in.
#pragma once

#include "properties.h"

#include <QColor>
#include <QCoreApplication>
#include <QPalette>

class QStyle;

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

// Qt's "Windows" style, which every control is drawn in.
QStyle *createWindowsStyle();
// The one instance of a style that tweaks the Windows style for one kind of control; it
// lives as long as the application.
template <class Style>
Style *sharedStyle()
{
    static Style *const style = [] {
        auto *s = new Style;
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return style;
}
