// The window system the program's windows are shown on.
#include "window_system.h"

#include <QGuiApplication>
#include <qpa/qplatformintegrationfactory_p.h>

#include <wayland-client-core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using WindowSystem::Platform;

Platform platformOfName(std::string_view name)
{
    if (name.substr(0, 7) == "wayland")
        return Platform::Wayland;
    if (name == "xcb")
        return Platform::X11;
    return Platform::Other;
}

// The value of Qt's own option (-name value, or --name value), the last one given, as Qt
// takes it; null without one.
const char *option(int argc, const char *const *argv, const char *name)
{
    const char *value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        const char *argument = argv[i];
        if (argument[0] != '-')
            continue;
        if (argument[1] == '-')
            ++argument;
        if (std::strcmp(argument + 1, name) == 0)
            value = argv[++i];
    }
    return value;
}

bool given(const char *value) { return value && *value; }

// Whether a compositor accepts a connection where Qt's Wayland platform connects: the socket
// handed over in WAYLAND_SOCKET (which only the one connection may take: Qt's), or the one
// that WAYLAND_DISPLAY names, "wayland-0" without it.
bool compositorReachable()
{
    if (given(std::getenv("WAYLAND_SOCKET")))
        return true;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_display_disconnect(display);
    return true;
}

// Whether Qt has a platform plugin of that name, where Qt looks for one.
bool pluginInstalled(std::string_view name, const char *pluginPath)
{
    const QStringList keys = QPlatformIntegrationFactory::keys(QString::fromLocal8Bit(pluginPath ? pluginPath : ""));
    return keys.contains(QString::fromLocal8Bit(name.data(), qsizetype(name.size())), Qt::CaseInsensitive);
}

Platform expectedPlatform(int argc, const char *const *argv)
{
    // Qt's order: its own choice, replaced by QT_QPA_PLATFORM, replaced by -platform.
    std::string_view platforms = "xcb";
    // WAYLAND_DISPLAY counts even when empty, as in Qt ("wayland-0" is then tried).
    const char *session = std::getenv("XDG_SESSION_TYPE");
    if (std::getenv("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0))
        platforms = "wayland;xcb";
    if (const char *variable = std::getenv("QT_QPA_PLATFORM"); given(variable))
        platforms = variable;
    if (const char *argument = option(argc, argv, "platform"))
        platforms = argument;
    const char *pluginPath = option(argc, argv, "platformpluginpath");
    if (!pluginPath)
        pluginPath = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    const bool xDisplayGiven = given(std::getenv("DISPLAY")) || given(option(argc, argv, "display"));

    // Each of the list, "name" or "name:arguments", in turn.
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        std::string_view name = platforms.substr(0, end);
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        name = name.substr(0, name.find(':'));
        if (name.empty())
            continue;
        switch (platformOfName(name)) {
        case Platform::Wayland:
            if (compositorReachable() && pluginInstalled(name, pluginPath))
                return Platform::Wayland;
            break;
        case Platform::X11:
            if (xDisplayGiven)
                return Platform::X11;
            break;
        default:
            if (pluginInstalled(name, pluginPath))
                return Platform::Other;
            break;
        }
    }
    return Platform::None;
}

} // namespace

Platform WindowSystem::platform(int argc, const char *const *argv)
{
    if (qGuiApp)
        return platformOfName(QGuiApplication::platformName().toStdString());
    return expectedPlatform(argc, argv);
}
