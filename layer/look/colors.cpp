/*
 * Turns a named colour into the QColor to paint with, and builds a whole palette from such names.
 * Both go through toQColor, which asks DesktopColors::highContrast() anew on each call, so a
 * scheme change shows only when a caller resolves the name again. Two tables are indexed by the
 * enumerator's integer value, which ties their order to TColor's: system colours come first, and
 * clBlack marks where the fixed ones begin.
 */
#include "colors.h"

#include "desktop_colors.h"

#include <iterator>

// Pairs names with enumerators and holds no colour values, so a change of scheme leaves it as it
// is. A new enumerator needs its pair here as well as its place in the tables below.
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

namespace {
// Where each system colour stands in the palette of a desktop's high-contrast scheme.
struct PaletteEntry {
    // Active for each name except clGrayText, which takes the Disabled group's text.
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
// Indexed by int(TColor), so the entries must keep the enum's order. Several names share one role:
// clMenu and clBtnFace both give the button face.
constexpr PaletteEntry kSystemColorEntries[] = {
    {QPalette::Active, QPalette::Button},          {QPalette::Active, QPalette::Window},          // scroll bar, background
    {QPalette::Active, QPalette::Highlight},       {QPalette::Active, QPalette::Button},          // captions
    {QPalette::Active, QPalette::Button},          {QPalette::Active, QPalette::Base},            // menu, window
    {QPalette::Active, QPalette::WindowText},      {QPalette::Active, QPalette::ButtonText},      // frame, menu text
    {QPalette::Active, QPalette::WindowText},      {QPalette::Active, QPalette::HighlightedText}, // window text, caption text
    {QPalette::Active, QPalette::Button},          {QPalette::Active, QPalette::Button},          // borders
    {QPalette::Active, QPalette::Window},          {QPalette::Active, QPalette::Highlight},       // work space, highlight
    {QPalette::Active, QPalette::HighlightedText}, {QPalette::Active, QPalette::Button},          // highlight text, face
    {QPalette::Active, QPalette::Dark},            {QPalette::Disabled, QPalette::Text},          // shadow, grey text
    {QPalette::Active, QPalette::ButtonText},      {QPalette::Active, QPalette::WindowText},      // button text, caption text
    {QPalette::Active, QPalette::Light},           {QPalette::Active, QPalette::Shadow},          // highlight, dark shadow
    {QPalette::Active, QPalette::Midlight},        {QPalette::Active, QPalette::ToolTipText},     // 3D light, info text
    {QPalette::Active, QPalette::ToolTipBase},                                                    // info background
};
// Catches a missing or surplus entry, since clBlack's value, 25, equals the number of system
// colours before it. Two swapped entries would still compile.
static_assert(std::size(kSystemColorEntries) == int(TColor::clBlack));
} // namespace

// Looks the name up in the high-contrast palette if there is one, otherwise in the fixed table.
// With a scheme, clGrayText (17) gives its Disabled Text colour; without one, rgb[17], which is
// 0x808080. clRed (34) gives 0xFF0000 either way.
QColor toQColor(TColor color)
{
    // The system colours' names follow the desktop's high contrast; the fixed colours do not.
    if (int(color) < int(TColor::clBlack))
        if (const QPalette *scheme = DesktopColors::highContrast()) {
            // The index stays in bounds because the test above admits only values below clBlack.
            const PaletteEntry &entry = kSystemColorEntries[int(color)];
            return scheme->color(entry.group, entry.role);
        }
    // The "Windows Standard" scheme.
    static const QRgb rgb[] = {
        0xC0C0C0, 0x008080, 0x000080, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000,
        0x000000, 0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080,
        0x000080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000,
        0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xFFFFE1,
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xC0C0C0, 0xFF0000,
        0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    // This QColor constructor ignores the alpha byte, so the table's values, written without one,
    // come out opaque.
    return QColor(rgb[int(color)]);
}

// Under high contrast the result is the desktop's palette seen through the colour names, not a
// copy of it: Text takes the scheme's WindowText, and Mid takes its Dark.
QPalette classicPalette()
{
    QPalette p;
    // Without a group, setColor writes the role to the active, inactive and disabled groups alike.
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
    // Must follow the calls above, which would otherwise overwrite the disabled text with the
    // active colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, toQColor(TColor::clGrayText));
    // The palette holds resolved colours, so after a change of scheme it has to be built again.
    return p;
}
