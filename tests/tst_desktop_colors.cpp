// The desktop's palettes made fit for high contrast: the contrast ratio, which palettes ask for
// high contrast by themselves, and the roles that are derived where a desktop's palette falls
// short (KDE's black bevels and grey text on a black face, GNOME's grey text on its near-white
// face), while the roles that meet the ratios are kept as the desktop gives them.
#include "desktop_colors.h"
#include "layer_test.h"

#include <QPalette>

using namespace DesktopColors;

namespace {
QPalette paletteOf(QRgb face, QRgb text, QRgb base, QRgb baseText, QRgb selection, QRgb selectedText, QRgb edges,
                   QRgb disabledText)
{
    QPalette p;
    for (auto role : {QPalette::Window, QPalette::Button})
        p.setColor(role, QColor(face));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText})
        p.setColor(role, QColor(text));
    p.setColor(QPalette::Base, QColor(base));
    p.setColor(QPalette::Text, QColor(baseText));
    p.setColor(QPalette::Highlight, QColor(selection));
    p.setColor(QPalette::HighlightedText, QColor(selectedText));
    for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        p.setColor(role, QColor(edges));
    p.setColor(QPalette::PlaceholderText, QColor(disabledText));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(disabledText));
    return p;
}
} // namespace

class tst_DesktopColors : public QObject {
    Q_OBJECT
private slots:
    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself") << QColor(0x1b6acb) << QColor(0x1b6acb) << 1.0;
        // WCAG's own example values: mid grey #777 on white just under 4.5:1.
        QTest::newRow("#777777 on white") << QColor(0x777777) << QColor(Qt::white) << 4.48;
        QTest::newRow("GNOME's insensitive text on its face") << QColor(0x929495) << QColor(0xfdfdfc) << 2.99;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrast(a, b) - ratio) < 0.01, qPrintable(QString::number(contrast(a, b))));
    }

    void asksForHighContrast_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("asks");
        QTest::newRow("white on black, yellow selection")
            << paletteOf(0x000000, 0xffffff, 0x000000, 0xffffff, 0xffff00, 0x000000, 0x000000, 0x000000) << true;
        // Breeze: every text dark on light, but the selection's white on its blue at 2.4:1.
        QTest::newRow("Breeze") << paletteOf(0xeff0f1, 0x232629, 0xffffff, 0x232629, 0x3daee9, 0xffffff, 0xbabbbc, 0xa0a1a2)
                                << false;
    }
    void asksForHighContrast()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, asks);
        QCOMPARE(isHighContrast(palette), asks);
        if (asks) {
            // Any one of the four pairs short of 7:1 is not a request.
            for (auto [text, background] : {std::pair{QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
                                            {QPalette::ButtonText, QPalette::Button},
                                            {QPalette::HighlightedText, QPalette::Highlight}}) {
                QPalette shortOne = palette;
                const QColor bg = palette.color(background);
                shortOne.setColor(text, standingOut(bg, bg, 1.0)); // the background's own colour
                QVERIFY(!isHighContrast(shortOne));
                shortOne.setColor(text, standingOut(bg, bg, 6.9));
                QVERIFY(contrast(shortOne.color(text), bg) < 7.0);
                QVERIFY(!isHighContrast(shortOne));
            }
        }
    }

    void derivedRoles_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QList<int>>("kept"); // roles the desktop's values already meet
        const QList<int> texts = {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text};
        QTest::newRow("GNOME's HighContrast") << gnomeHighContrast(false) << (texts + QList<int>{QPalette::Mid, QPalette::Shadow});
        QTest::newRow("GNOME's HighContrastInverse") << gnomeHighContrast(true) << texts;
        // Qt's palette from a KDE scheme with a black button face: every bevel black.
        QTest::newRow("KDE, black face and bevels")
            << paletteOf(0x000000, 0xffffff, 0x000000, 0xffffff, 0xffff00, 0x000000, 0x000000, 0x000000) << texts;
        QTest::newRow("white face and bevels")
            << paletteOf(0xffffff, 0x000000, 0xffffff, 0x000000, 0x000080, 0xffffff, 0xffffff, 0xffffff) << texts;
        // A selection short of 7:1 with white text: the text cannot go further, its background does.
        QTest::newRow("selection short of 7:1")
            << paletteOf(0xffffff, 0x000000, 0xffffff, 0x000000, 0x1b6acb, 0xffffff, 0x000000, 0x777777) << texts;
    }
    void derivedRoles()
    {
        QFETCH(QPalette, palette);
        QFETCH(QList<int>, kept);
        const QPalette fit = withReadableRoles(palette);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor face = fit.color(group, QPalette::Button);
            for (auto edge : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow}) {
                QVERIFY2(contrast(fit.color(group, edge), face) >= 3.0, qPrintable(QStringLiteral("group %1, role %2: %3")
                                                                                   .arg(group)
                                                                                   .arg(edge)
                                                                                   .arg(fit.color(group, edge).name())));
                // A one-pixel edge that had to be made is taken well past the least ratio.
                if (fit.color(group, edge) != palette.color(group, edge))
                    QVERIFY2(contrast(fit.color(group, edge), face) >= 4.5, qPrintable(fit.color(group, edge).name()));
            }
            QVERIFY(contrast(fit.color(group, QPalette::PlaceholderText), face) >= 3.0);
        }
        for (auto text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QVERIFY(contrast(fit.color(QPalette::Disabled, text), fit.color(QPalette::Disabled, QPalette::Button)) >= 3.0);
            // A menu's disabled item under the highlight, which still stands out from the menu.
            QVERIFY(contrast(fit.color(QPalette::Disabled, QPalette::Highlight), fit.color(QPalette::Disabled, QPalette::Button)) >= 3.0);
            QVERIFY2(contrast(fit.color(QPalette::Disabled, text), fit.color(QPalette::Disabled, QPalette::Highlight)) >= 3.0,
                     qPrintable(fit.color(QPalette::Disabled, text).name() + QStringLiteral(" on ") +
                                fit.color(QPalette::Disabled, QPalette::Highlight).name()));
        }
        for (auto group : {QPalette::Active, QPalette::Inactive})
            for (auto [text, background] : {std::pair{QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
                                            {QPalette::ButtonText, QPalette::Button},
                                            {QPalette::HighlightedText, QPalette::Highlight}})
                QVERIFY2(contrast(fit.color(group, text), fit.color(group, background)) >= 7.0,
                         qPrintable(QStringLiteral("%1 on %2").arg(fit.color(group, text).name(), fit.color(group, background).name())));
        // The selection is seen in the field, whether the field has the focus or not.
        for (auto group : {QPalette::Active, QPalette::Inactive})
            QVERIFY2(contrast(fit.color(group, QPalette::Highlight), fit.color(group, QPalette::Base)) >= 3.0,
                     qPrintable(fit.color(group, QPalette::Highlight).name() + QStringLiteral(" in ") + fit.color(group, QPalette::Base).name()));
        for (int role : kept)
            QCOMPARE(fit.color(QPalette::Active, QPalette::ColorRole(role)), palette.color(QPalette::Active, QPalette::ColorRole(role)));
    }

    // A colour is moved only as far as the ratio needs: just past it, not to black or white.
    void standingOutJustEnough()
    {
        const QColor grey = standingOut(QColor(0x929495), QColor(0xfdfdfc), 3.0);
        QVERIFY(contrast(grey, QColor(0xfdfdfc)) >= 3.0);
        QVERIFY(contrast(grey, QColor(0xfdfdfc)) < 3.1);
        QCOMPARE(standingOut(QColor(0x272c2e), QColor(0xfdfdfc), 7.0), QColor(0x272c2e));
    }
};

LAYER_TEST_MAIN(tst_DesktopColors)
#include "tst_desktop_colors.moc"
