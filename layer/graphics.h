// Colours and fonts as the form description names them, and their Qt counterparts.
#pragma once

#include "properties.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QPalette>
#include <QString>

class QStyle;
class QWidget;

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

enum class TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// Text is Unicode throughout: the default character set is the only one there is.
enum class TFontCharset { DEFAULT_CHARSET };

// The screen's resolution as the layer sees it; tests may pretend another one.
namespace Screen {
int pixelsPerInch();
void setPixelsPerInchForTesting(int ppi); // 0 restores the real screen's
}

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

// A field shows its selection only while it has the focus.
void hideInactiveSelection(QWidget *field);

// A field whose palette differs between an active and an inactive window only in the
// selection's colours is not redrawn when its window is activated or deactivated while it
// looks the same in both: it has no focus (which brings a redraw of its own) and shows no
// selection. Qt would redraw it whole, after the window's first frame. Called once, by the
// field's constructor.
void redrawOnActivationOnlyWhenSeen(QWidget *field);

// A length or place scaled by m / d at load, rounded; it saturates far beyond any place on
// a screen, so that every conversion of it stays defined.
qint64 scaledAtLoad(double v, int m, int d);

// Loads the fonts that the program ships with and maps description font names to them,
// so that text measures the same on every machine.
namespace PinnedFonts {
void install();
QString familyFor(const QString &descriptionName);
}

class TFont : public TPersistent {
    LAYER_CLASS(TFont, TPersistent)
public:
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Negative: character height in pixels without internal leading; positive: cell height.
    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }
    // Size in points at the screen's resolution.
    int size() const;
    void setSize(int points);
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    // The text of every control is drawn in the window text colour, the only one a font
    // takes.
    TColor color() const { return m_color; }
    void setColor(TColor color) { m_color = color; }
    void setCharset(TFontCharset charset) { m_charset = charset; }
    TFontCharset charset() const { return m_charset; }

    QFont toQFont() const;
    bool operator==(const TFont &) const = default;

private:
    QString m_name = QStringLiteral("MS Sans Serif");
    int m_height = -11;
    int m_style = 0;
    TColor m_color = TColor::clWindowText;
    TFontCharset m_charset = TFontCharset::DEFAULT_CHARSET;
};
