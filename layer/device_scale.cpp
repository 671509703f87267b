// The device factor of the window: what the program hands Qt before it starts, and the
// pictures enlarged for it.
#include "device_scale.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// Up to this resolution the form scales itself for the text size, as it was designed to;
// above it the whole window is enlarged instead.
constexpr double FormScalingLimitDpi = 120;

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

// A factor Qt can scale by: a finite number above 0. Qt 6.4 takes 0 or a negative number
// and gives the window a device pixel ratio of that.
bool usableFactor(std::string_view text)
{
    const std::optional<double> f = number(text);
    return f && std::isfinite(*f) && *f > 0;
}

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

// Drops the variable, as if unset, when Qt could not use the factors it gives.
void dropUnusable(const char *programName, const char *variable, bool (*usable)(std::string_view))
{
    const char *value = std::getenv(variable);
    if (!value || usable(value))
        return;
    std::fprintf(stderr, "%s: %s=\"%s\" is ignored: a scale factor is a number above 0.\n", programName, variable, value);
    qunsetenv(variable);
}

// The platform that Qt will try first: the -platform argument, QT_QPA_PLATFORM, or Qt's own
// choice, Wayland in a Wayland session.
bool qtStartsOnPlatform(std::string_view wanted, int argc, char **argv)
{
    std::string_view platform;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    if (platform.empty())
        if (const char *variable = std::getenv("QT_QPA_PLATFORM"))
            platform = variable;
    if (platform.empty()) {
        const char *waylandDisplay = std::getenv("WAYLAND_DISPLAY");
        const char *session = std::getenv("XDG_SESSION_TYPE");
        const bool wayland = (waylandDisplay && *waylandDisplay) || (session && std::strcmp(session, "wayland") == 0);
        platform = wayland ? "wayland" : "xcb";
    }
    return platform.substr(0, wanted.size()) == wanted;
}

// The desktop's text resolution, Xft.dpi among the X resources of the default screen's root
// window, where xrdb and the desktops put it. Read more leniently than Qt does (any blanks
// after the colon), so that no value Qt takes is missed here.
std::optional<double> xftDpi()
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
    std::string_view resources(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               std::size_t(std::max(0, xcb_get_property_value_length(reply.get()))));
    constexpr std::string_view key = "Xft.dpi:";
    std::optional<double> dpi;
    while (!resources.empty()) {
        const std::size_t end = std::min(resources.find('\n'), resources.size());
        const std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (line.substr(0, key.size()) == key)
            if (const std::optional<double> value = number(line.substr(key.size())); value && *value > 0)
                dpi = value; // the last one counts, as in Qt
    }
    return dpi;
}

} // namespace

void DeviceScale::prepareQt(const char *programName, int argc, char **argv)
{
    dropUnusable(programName, "QT_SCALE_FACTOR", usableFactor);
    dropUnusable(programName, "QT_SCREEN_SCALE_FACTORS",
                 [](std::string_view list) { return eachScreenFactor(list, usableFactor); });

    // Qt takes a screen factor of 1 for none and scales by the screen's resolution instead:
    // a factor of 1 that the user gives is kept by turning Qt's own scaling off.
    bool screenFactorGiven = false;
    if (const char *list = std::getenv("QT_SCREEN_SCALE_FACTORS"))
        eachScreenFactor(list, [&](std::string_view f) {
            screenFactorGiven = screenFactorGiven || *number(f) != 1;
            return true;
        });
    bool enlargeForDpi = false;
    if (!screenFactorGiven && qtStartsOnPlatform("xcb", argc, argv))
        if (const std::optional<double> dpi = xftDpi(); dpi && *dpi > FormScalingLimitDpi)
            enlargeForDpi = true;

    if (screenFactorGiven || enlargeForDpi) {
        // Qt scales the screen by the factor given, or else by Xft.dpi / 96 unrounded, and its
        // logical resolution is then 96 dpi.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
        if (enlargeForDpi)
            qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    } else {
        // The factor is 1 (or QT_SCALE_FACTOR alone); the form scales itself for the screen's
        // text size.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
}

QImage DeviceScale::enlarged(const QImage &picture, double factor)
{
    if (picture.isNull() || !(factor > 0) || factor == 1)
        return picture;
    const QSize size(int(std::lround(picture.width() * factor)), int(std::lround(picture.height() * factor)));
    QImage out = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    out.setDevicePixelRatio(factor);
    return out;
}

QImage DeviceScale::enlargedForScreen(const QImage &picture)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return enlarged(picture, screen ? screen->devicePixelRatio() : 1.0);
}
