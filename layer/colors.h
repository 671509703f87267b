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
// The one instance of a style that tweaks the Windows style for one kind of control. It is a
// child of the application object, found again among its children, and goes with it: nothing
// keeps a pointer to it that would outlive it, and the next application object makes its own.
template <class Style>
Style *sharedStyle()
{
    QCoreApplication *application = QCoreApplication::instance();
    for (QObject *child : application->children())
        if (auto *style = dynamic_cast<Style *>(child))
            return style;
    auto *style = new Style;
    style->setParent(application);
    return style;
}
