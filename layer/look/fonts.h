// Fonts as the form description names them: the fonts the program ships with, which stand
// in for the description's, and TFont with its Qt counterpart.
#pragma once

#include "colors.h"
#include "properties.h"

#include <QFont>
#include <QString>

enum class TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// Text is Unicode throughout: the default character set is the only one there is.
enum class TFontCharset { DEFAULT_CHARSET };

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
