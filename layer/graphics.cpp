/*
 * Maps the colours and fonts of form descriptions to Qt's, and adjusts how fields look and redraw
 * when their window loses activation. Colours go by enumerator through one RGB table, from which
 * the palette is filled. A font keeps only a pixel height; its point size is worked out from that
 * and the screen's resolution, which a test can override. PinnedFonts::install() sets the family
 * that TFont::toQFont() later picks up through familyFor(), so it has to run before fonts are
 * built, or they get the fallback name.
 */
#include "graphics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResource>
#include <QStyleFactory>
#include <QWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>

// Spells each enumerator of TColor as a description would. A colour added to the enum needs an
// entry here and one in toQColor()'s table.
const Identifiers<TColor> colorIdentifiers = {
    {"clScrollBar", TColor::clScrollBar}, {"clBackground", TColor::clBackground},
    {"clActiveCaption", TColor::clActiveCaption}, {"clInactiveCaption", TColor::clInactiveCaption},
    {"clMenu", TColor::clMenu}, {"clWindow", TColor::clWindow}, {"clWindowFrame", TColor::clWindowFrame},
    {"clMenuText", TColor::clMenuText}, {"clWindowText", TColor::clWindowText},
    {"clCaptionText", TColor::clCaptionText}, {"clActiveBorder", TColor::clActiveBorder},
    {"clInactiveBorder", TColor::clInactiveBorder}, {"clAppWorkSpace", TColor::clAppWorkSpace},
    {"clHighlight", TColor::clHighlight}, {"clHighlightText", TColor::clHighlightText},
    {"clBtnFace", TColor::clBtnFace}, {"clBtnShadow", TColor::clBtnShadow}, {"clGrayText", TColor::clGrayText},
    {"clBtnText", TColor::clBtnText}, {"clInactiveCaptionText", TColor::clInactiveCaptionText},
    {"clBtnHighlight", TColor::clBtnHighlight}, {"cl3DDkShadow", TColor::cl3DDkShadow},
    {"cl3DLight", TColor::cl3DLight}, {"clInfoText", TColor::clInfoText}, {"clInfoBk", TColor::clInfoBk},
    {"clBlack", TColor::clBlack}, {"clMaroon", TColor::clMaroon}, {"clGreen", TColor::clGreen},
    {"clOlive", TColor::clOlive}, {"clNavy", TColor::clNavy}, {"clPurple", TColor::clPurple},
    {"clTeal", TColor::clTeal}, {"clGray", TColor::clGray}, {"clSilver", TColor::clSilver},
    {"clRed", TColor::clRed}, {"clLime", TColor::clLime}, {"clYellow", TColor::clYellow},
    {"clBlue", TColor::clBlue}, {"clFuchsia", TColor::clFuchsia}, {"clAqua", TColor::clAqua},
    {"clWhite", TColor::clWhite},
};

// The table is indexed by the enumerator's position, so its order must follow TColor exactly:
// clWindow is number 5 and takes the sixth entry, 0xFFFFFF.
QColor toQColor(TColor color)
{
    // The "Windows Standard" scheme.
    static const QRgb rgb[] = {
        0xC0C0C0, 0x008080, 0x000080, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000,
        0x000000, 0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080,
        0x000080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000,
        0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xFFFFE1,
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xC0C0C0, 0xFF0000,
        0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    // This constructor ignores the top byte, so the colours come out opaque although the table
    // leaves their alpha at zero.
    return QColor(rgb[int(color)]);
}

QPalette classicPalette()
{
    QPalette p;
    // Without a colour group, setColor() writes the active, inactive and disabled groups alike.
    auto set = [&p](QPalette::ColorRole role, TColor c) { p.setColor(role, toQColor(c)); };
    set(QPalette::Window, TColor::clBtnFace);
    set(QPalette::WindowText, TColor::clWindowText);
    set(QPalette::Base, TColor::clWindow);
    set(QPalette::AlternateBase, TColor::clWindow);
    set(QPalette::Text, TColor::clWindowText);
    set(QPalette::Button, TColor::clBtnFace);
    set(QPalette::ButtonText, TColor::clBtnText);
    set(QPalette::Light, TColor::clBtnHighlight);
    set(QPalette::Midlight, TColor::cl3DLight);
    set(QPalette::Mid, TColor::clBtnShadow);
    set(QPalette::Dark, TColor::clBtnShadow);
    set(QPalette::Shadow, TColor::cl3DDkShadow);
    set(QPalette::Highlight, TColor::clHighlight);
    set(QPalette::HighlightedText, TColor::clHighlightText);
    set(QPalette::ToolTipBase, TColor::clInfoBk);
    set(QPalette::ToolTipText, TColor::clInfoText);
    set(QPalette::BrightText, TColor::clWhite);
    set(QPalette::PlaceholderText, TColor::clGrayText);
    // Has to follow the calls above, which would otherwise overwrite the disabled text colours
    // again.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, toQColor(TColor::clGrayText));
    return p;
}

namespace {
// 0 means no override: pixelsPerInch() then asks the screen.
int s_testPixelsPerInch = 0;
// Empty until install() has run, which is also how install() knows that it has.
QString s_pinnedFamily;
}

int Screen::pixelsPerInch()
{
    if (s_testPixelsPerInch)
        return s_testPixelsPerInch;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return int(std::lround(screen->logicalDotsPerInchY()));
    // With no screen to ask, 96 keeps the font conversions from dividing by zero.
    return 96;
}

void Screen::setPixelsPerInchForTesting(int ppi) { s_testPixelsPerInch = ppi; }

// Gives a new style at each call, which the caller owns.
QStyle *createWindowsStyle() { return QStyleFactory::create(QStringLiteral("Windows")); }

void hideInactiveSelection(QWidget *field)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    // With the highlight transparent, selected text must take the ordinary text colour, or it
    // would stay in the highlight's text colour on the field's own background.
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    field->setPalette(p);
}

namespace {
class ActivationFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event. The cast holds because the filter is installed on widgets
    // only, by redrawOnActivationOnlyWhenSeen().
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::WindowActivate && e->type() != QEvent::WindowDeactivate)
            return false;
        // Taken, the event neither redraws the field nor reaches its parts (the viewport,
        // the scroll bars), which take their palette from it.
        return !looksActive(static_cast<QWidget *>(watched));
    }

private:
    // True lets the activation event through. Kinds of widget not tested for here count as active,
    // so they keep Qt's usual redraw.
    static bool looksActive(const QWidget *field)
    {
        const QWidget *focus = QApplication::focusWidget();
        // The focus may sit in a child of the field, such as an editor inside it.
        if (focus && (focus == field || field->isAncestorOf(focus)))
            return true;
        if (const auto *line = qobject_cast<const QLineEdit *>(field))
            return line->hasSelectedText();
        if (const auto *text = qobject_cast<const QPlainTextEdit *>(field))
            return text->textCursor().hasSelection();
        // The tree draws its nodes in the inactive colours while it has no focus.
        return !qobject_cast<const QAbstractItemView *>(field);
    }
};
} // namespace

// The field is the filter's parent, so the filter is destroyed with it.
void redrawOnActivationOnlyWhenSeen(QWidget *field) { field->installEventFilter(new ActivationFilter(field)); }

// Halves round away from zero: 10 scaled by 120 / 96 is 12.5 and gives 13, and -10 gives -13.
qint64 scaledAtLoad(double v, int m, int d) { return qint64(std::clamp(std::round(v * m / d), -1e15, 1e15)); }

void PinnedFonts::install()
{
    // A second call would register the same fonts again.
    if (!s_pinnedFamily.isEmpty())
        return;
    // Given to Qt where they lie in the executable, stored uncompressed: a copy of each
    // would cost its whole size in memory, while text reads only the glyphs it shows.
    auto add = [](const QString &path) {
        const QResource font(path);
        // fromRawData() does not copy. The bytes outlive the local QResource because they belong
        // to the executable's image.
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(font.data()), qsizetype(font.size())));
    };
    const int regular = add(QStringLiteral(":/layer/fonts/DejaVuSans.ttf"));
    add(QStringLiteral(":/layer/fonts/DejaVuSans-Bold.ttf"));
    // If the font could not be loaded, its id is -1 and the list is empty; the fixed name then
    // stands in.
    const QStringList families = QFontDatabase::applicationFontFamilies(regular);
    s_pinnedFamily = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
}

QString PinnedFonts::familyFor(const QString &descriptionName)
{
    // Only this one name is replaced, in whatever case it is written; other families pass through
    // unchanged.
    if (descriptionName.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return s_pinnedFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : s_pinnedFamily;
    return descriptionName;
}

const PropertyTable &TFont::classProperties()
{
    // Height and Size both write m_height, so when a description gives both, the one applied last
    // wins.
    static const PropertyTable table = Properties<TFont>()
        .string("Name", &TFont::name, &TFont::setName)
        .integer("Height", &TFont::height, &TFont::setHeight)
        .integer("Size", &TFont::size, &TFont::setSize)
        .identifier<TColor>("Color", &TFont::color, &TFont::setColor, {{"clWindowText", TColor::clWindowText}})
        .identifier<TFontCharset>("Charset", &TFont::charset, &TFont::setCharset,
                                  {{"DEFAULT_CHARSET", TFontCharset::DEFAULT_CHARSET}})
        .set<TFontStyle>("Style", &TFont::style, &TFont::setStyle,
                         {{"fsBold", TFontStyle::fsBold}, {"fsItalic", TFontStyle::fsItalic},
                          {"fsUnderline", TFontStyle::fsUnderline}, {"fsStrikeOut", TFontStyle::fsStrikeOut}})
        .table();
    return table;
}

// Saturates where the result leaves int, so that negating it stays defined too.
static int mulDiv(int a, int b, int c) { return int(std::clamp(std::round(double(a) * b / c), -double(INT_MAX), double(INT_MAX))); }

// The sign flips: the default height of -11 at 96 pixels per inch is 8.25 points and reads as 8. A
// positive cell height reads as a negative size.
int TFont::size() const { return -mulDiv(m_height, 72, Screen::pixelsPerInch()); }

// Stores a negative height, so the points measure the character without its leading: 8 points at
// 96 pixels per inch is 10.67, stored as -11.
void TFont::setSize(int points) { m_height = -mulDiv(points, Screen::pixelsPerInch(), 72); }

QFont TFont::toQFont() const
{
    QFont f(PinnedFonts::familyFor(m_name));
    // A height of 0 gives 0 here and is raised to one pixel by the clamp below, since Qt rejects a
    // pixel size of 0.
    double pixels = -double(m_height);
    if (m_height > 0) {
        // A cell height: take off the internal leading that this font has at that size.
        QFont probe(f);
        // Measuring at 100 pixels makes ascent plus descent a percentage of the pixel size, with
        // little rounding error.
        probe.setPixelSize(100);
        QFontMetricsF m(probe);
        // If the font measures 116 at 100 pixels, a cell height of 16 gives 13.79, so 14 pixels.
        pixels = std::round(m_height * 100.0 / (m.ascent() + m.descent()));
    }
    // No font engine draws beyond 0xffff pixels; a height past that saturates there.
    f.setPixelSize(int(std::clamp(pixels, 1.0, double(0xffff))));
    // The style is a sum of TFontStyle bits: 5 is bold and underlined.
    f.setBold(m_style & int(TFontStyle::fsBold));
    f.setItalic(m_style & int(TFontStyle::fsItalic));
    f.setUnderline(m_style & int(TFontStyle::fsUnderline));
    f.setStrikeOut(m_style & int(TFontStyle::fsStrikeOut));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}
