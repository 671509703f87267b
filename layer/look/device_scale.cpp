// The device factor of the window: what the program hands Qt before it starts.
#include "device_scale.h"

#include "window_system.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using DeviceScale::FormScalingLimitDpi;
using DeviceScale::XftDpi;

char s_programName[256] = "program";
bool s_followsDesktop = false;

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> number(std::string_view text)
{
    text = trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A factor Qt takes (a finite number above 0) within the plausible range.
bool plausibleFactor(double f) { return f >= DeviceScale::LowestFactor && f <= DeviceScale::HighestFactor; }
bool plausibleFactorText(std::string_view text)
{
    const std::optional<double> f = number(text);
    return f && plausibleFactor(*f);
}
// A text resolution as Qt takes it, in whole dots per inch, within the plausible range.
bool plausibleDpi(double dpi)
{
    dpi = std::round(dpi);
    return dpi >= DeviceScale::LowestDpi && dpi <= DeviceScale::HighestDpi;
}

constexpr const char *FactorRule = "a scale factor is a number from 1 to 4";
constexpr const char *DpiRule = "a text resolution is a number from 48 to 384 dpi";

// QT_SCREEN_SCALE_FACTORS: factors separated by ";", each alone or as "screen=factor". Empty
// entries (a trailing ";", as desktops write it) name nothing.
template <class Each>
bool eachScreenFactor(std::string_view list, Each each)
{
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        std::string_view entry = list.substr(0, end);
        list.remove_prefix(std::min(end + 1, list.size()));
        if (trimmed(entry).empty())
            continue;
        if (const std::size_t equals = entry.rfind('='); equals != std::string_view::npos)
            entry.remove_prefix(equals + 1);
        if (!each(entry))
            return false;
    }
    return true;
}

void refuse(const char *programName, const char *variable, const char *value, const char *why)
{
    std::fprintf(stderr, "%s: %s=\"%s\" is ignored: %s.\n", programName, variable, value, why);
    qunsetenv(variable);
}

// Drops the variable, as if unset, when the factors it gives are not all plausible.
void dropImplausible(const char *programName, const char *variable, bool (*plausible)(std::string_view))
{
    const char *value = std::getenv(variable);
    if (value && !plausible(value))
        refuse(programName, variable, value, FactorRule);
}

// A resolution variable as Qt reads it (an integer in any base C reads; 0 and none are unset),
// dropped when outside the plausible range.
std::optional<double> plausibleDpiVariable(const char *programName, const char *variable)
{
    bool ok = false;
    const int dpi = qEnvironmentVariableIntValue(variable, &ok);
    if (!ok || dpi == 0)
        return std::nullopt;
    if (plausibleDpi(dpi))
        return dpi;
    refuse(programName, variable, std::getenv(variable), DpiRule);
    return std::nullopt;
}

// The desktop's text resolution, Xft.dpi among the X resources of the default screen's root
// window, where xrdb and the desktops put it, with its text as written.
std::optional<XftDpi> xftDpi()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(xcb_connect(nullptr, &screenNumber),
                                                                                   xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    // The whole property: xrdb's resources are a few kilobytes; the length is in 4-byte units.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection.get(), 0, screens.data->root, XCB_ATOM_RESOURCE_MANAGER,
                                                              XCB_ATOM_STRING, 0, 1u << 20);
    const std::unique_ptr<xcb_get_property_reply_t, void (*)(void *)> reply(
        xcb_get_property_reply(connection.get(), cookie, nullptr), std::free);
    if (!reply)
        return std::nullopt;
    return DeviceScale::xftDpiIn(std::string_view(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                                  std::size_t(std::max(0, xcb_get_property_value_length(reply.get())))));
}

// The text resolution that Qt will scale by, refused where implausible: QT_FONT_DPI on every
// platform, in place of the desktop's; otherwise Xft.dpi on X11 and QT_WAYLAND_FORCE_DPI on
// Wayland ("physical", the screen's own size, is Qt's to measure); otherwise 96.
double textResolution(const char *programName, bool x11, bool wayland)
{
    if (const std::optional<double> dpi = plausibleDpiVariable(programName, "QT_FONT_DPI"))
        return *dpi;
    if (wayland)
        if (const std::optional<double> dpi = plausibleDpiVariable(programName, "QT_WAYLAND_FORCE_DPI"))
            return *dpi;
    if (x11) {
        if (const std::optional<XftDpi> xft = xftDpi()) {
            if (plausibleDpi(xft->dpi))
                return std::round(xft->dpi);
            // The root window's resources are the desktop's, shared with every program: Qt is
            // given 96 dpi in their place.
            std::fprintf(stderr, "%s: Xft.dpi \"%s\" is ignored: %s; the window takes 96.\n", programName, xft->text, DpiRule);
            qputenv("QT_FONT_DPI", "96");
            s_followsDesktop = false; // Qt reads QT_FONT_DPI once and keeps it
        }
    }
    return DeviceScale::BaseDpi;
}

// The rounding policy that the user gave Qt, by the names Qt takes (in any case); none for a
// value Qt does not take, which it passes over for the program's.
std::optional<Qt::HighDpiScaleFactorRoundingPolicy> usersRoundingPolicy()
{
    using P = Qt::HighDpiScaleFactorRoundingPolicy;
    const QByteArray value = qgetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    for (const auto &[name, policy] : {std::pair{"Round", P::Round}, std::pair{"Ceil", P::Ceil}, std::pair{"Floor", P::Floor},
                                       std::pair{"RoundPreferFloor", P::RoundPreferFloor},
                                       std::pair{"PassThrough", P::PassThrough}})
        if (value.compare(name, Qt::CaseInsensitive) == 0)
            return policy;
    return std::nullopt;
}

// The factor Qt makes of a resolution's by the policy; never below 1.
double rounded(double factor, Qt::HighDpiScaleFactorRoundingPolicy policy)
{
    using P = Qt::HighDpiScaleFactorRoundingPolicy;
    switch (policy) {
    case P::Round: factor = std::round(factor); break;
    case P::Ceil: factor = std::ceil(factor); break;
    case P::Floor: factor = std::floor(factor); break;
    case P::RoundPreferFloor: factor = factor - std::floor(factor) <= 0.5 ? std::floor(factor) : std::ceil(factor); break;
    default: break;
    }
    return std::max(factor, 1.0);
}

} // namespace

void DeviceScale::prepareQt(const char *programName, int argc, char **argv)
{
    std::snprintf(s_programName, sizeof s_programName, "%s", programName);
    const WindowSystem::Platform platform = WindowSystem::platform(argc, argv);
    const bool wayland = platform == WindowSystem::Platform::Wayland;
    s_followsDesktop = true;
    for (const char *variable : {"QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR",
                                 "QT_SCALE_FACTOR_ROUNDING_POLICY", wayland ? "QT_WAYLAND_FORCE_DPI" : nullptr})
        if (variable && !qEnvironmentVariableIsEmpty(variable))
            s_followsDesktop = false;
    dropImplausible(programName, "QT_SCALE_FACTOR", plausibleFactorText);
    dropImplausible(programName, "QT_SCREEN_SCALE_FACTORS",
                    [](std::string_view list) { return eachScreenFactor(list, plausibleFactorText); });
    const double dpi = textResolution(programName, platform == WindowSystem::Platform::X11, wayland);

    // Qt takes a screen factor of 1 for none and scales by the text resolution instead.
    std::vector<double> screenFactors;
    if (const char *list = std::getenv("QT_SCREEN_SCALE_FACTORS"))
        eachScreenFactor(list, [&](std::string_view text) {
            if (const double f = *number(text); f != 1)
                screenFactors.push_back(f);
            return true;
        });
    const bool screenFactorGiven = !screenFactors.empty();

    // Up to 120 dpi the form scales itself for the text size and Qt's factor is 1 (rounded
    // down, 1.25 at 120 dpi gives 1); above, Qt scales by the resolution unrounded, 1.5 at 144
    // dpi, and by a screen's factor with the form at 96 dpi. No one policy gives both. A
    // policy of the user's is Qt's to apply, as in every Qt program.
    const std::optional<Qt::HighDpiScaleFactorRoundingPolicy> usersPolicy = usersRoundingPolicy();
    const Qt::HighDpiScaleFactorRoundingPolicy policy =
        usersPolicy ? *usersPolicy
                    : (!screenFactorGiven && dpi <= FormScalingLimitDpi ? Qt::HighDpiScaleFactorRoundingPolicy::Floor
                                                                        : Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    if (!usersPolicy)
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(policy);

    // QT_SCALE_FACTOR multiplies the screen's factor, whichever screen the window is on: the
    // product too stays in the range. Qt's scaling by the resolution is on unless the user
    // turned it off.
    const char *scaleFactor = std::getenv("QT_SCALE_FACTOR");
    if (!scaleFactor)
        return;
    bool ok = false;
    const bool scalesByDpi = !(qEnvironmentVariableIntValue("QT_ENABLE_HIGHDPI_SCALING", &ok) <= 0 && ok);
    const double byDpi = scalesByDpi ? rounded(dpi / BaseDpi, policy) : 1;
    const double global = *number(scaleFactor);
    screenFactors.push_back(byDpi);
    for (const double screen : screenFactors) {
        if (plausibleFactor(global * screen))
            continue;
        char why[160];
        std::snprintf(why, sizeof why, "times the screen's factor of %g it makes %g, and %s", screen, global * screen,
                      FactorRule);
        refuse(programName, "QT_SCALE_FACTOR", scaleFactor, why);
        return;
    }
}

// Read more leniently than Qt does (any blanks after the colon), so that no value Qt takes is
// missed here; Qt passes over a value that is not a number above 0, and so does the program.
std::optional<XftDpi> DeviceScale::xftDpiIn(std::string_view resources)
{
    constexpr std::string_view key = "Xft.dpi:";
    std::optional<XftDpi> found;
    while (!resources.empty()) {
        const std::size_t end = std::min(resources.find('\n'), resources.size());
        const std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (line.substr(0, key.size()) != key)
            continue;
        const std::string_view text = trimmed(line.substr(key.size()));
        if (const std::optional<double> value = number(text); value && std::isfinite(*value) && *value > 0) {
            found = XftDpi{*value, {}}; // the last one counts, as in Qt
            std::snprintf(found->text, sizeof found->text, "%.*s", int(std::min<std::size_t>(text.size(), 31)), text.data());
        }
    }
    return found;
}

double DeviceScale::plausibleTextResolution(double dpi, const char *source, const char *text)
{
    if (plausibleDpi(dpi))
        return std::round(dpi);
    std::fprintf(stderr, "%s: %s \"%s\" is ignored: %s; the window takes 96.\n", s_programName, source, text, DpiRule);
    return BaseDpi;
}

bool DeviceScale::followsDesktop() { return s_followsDesktop; }

const char *DeviceScale::programName() { return s_programName; }
