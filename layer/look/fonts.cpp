#include "fonts.h"

#include "screen.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QResource>

#include <algorithm>
#include <cmath>

namespace {
// The pinned family's name, the same in every session of Qt.
QString s_pinnedFamily;
// A child of the application object by this name marks the fonts as given to its Qt: Qt
// forgets application fonts when that goes, and the next application object gives them again.
const QLatin1StringView kInstalledName("PinnedFonts");
} // namespace

void PinnedFonts::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application->findChild<QObject *>(kInstalledName, Qt::FindDirectChildrenOnly))
        return;
    (new QObject(application))->setObjectName(kInstalledName);
    // Given to Qt where they lie in the executable, stored uncompressed: a copy of each
    // would cost its whole size in memory, while text reads only the glyphs it shows.
    auto add = [](const QString &path) {
        const QResource font(path);
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(font.data()), qsizetype(font.size())));
    };
    const int regular = add(QStringLiteral(":/layer/fonts/DejaVuSans.ttf"));
    add(QStringLiteral(":/layer/fonts/DejaVuSans-Bold.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(regular);
    s_pinnedFamily = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
}

QString PinnedFonts::familyFor(const QString &descriptionName)
{
    if (descriptionName.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return s_pinnedFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : s_pinnedFamily;
    return descriptionName;
}

const PropertyTable &TFont::classProperties()
{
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

int TFont::size() const { return -Screen::scaledInt(m_height, 72, Screen::pixelsPerInch()); }

void TFont::setSize(int points) { m_height = -Screen::scaledInt(points, Screen::pixelsPerInch(), 72); }

QFont TFont::toQFont() const
{
    QFont f(PinnedFonts::familyFor(m_name));
    double pixels = -double(m_height);
    if (m_height > 0) {
        // A cell height: take off the internal leading that this font has at that size.
        QFont probe(f);
        probe.setPixelSize(100);
        QFontMetricsF m(probe);
        pixels = std::round(m_height * 100.0 / (m.ascent() + m.descent()));
    }
    // No font engine draws beyond 0xffff pixels; a height past that saturates there.
    f.setPixelSize(int(std::clamp(pixels, 1.0, double(0xffff))));
    f.setBold(m_style & int(TFontStyle::fsBold));
    f.setItalic(m_style & int(TFontStyle::fsItalic));
    f.setUnderline(m_style & int(TFontStyle::fsUnderline));
    f.setStrikeOut(m_style & int(TFontStyle::fsStrikeOut));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}
