// Where the program's own client buffer integration for Qt's Wayland platform is loaded
// (wayland_buffers_module.cpp).
#include "wayland_buffers.h"

#include "window_system.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>
#include <climits>
#include <string>
#include <unistd.h>

namespace {

// The module beside the executable, as built, or where the installation puts it relative to
// the executable's folder.
std::string modulePath()
{
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return {};
    std::string folder(executable, std::size_t(length));
    folder.erase(folder.rfind('/') + 1);
    for (const std::string &candidate : {folder + WAYLAND_BUFFERS_MODULE_FROM_BINDIR, folder + WAYLAND_BUFFERS_MODULE_NAME})
        if (access(candidate.c_str(), R_OK) == 0)
            return candidate;
    return {};
}

} // namespace

void WaylandBuffers::prepareQt(int argc, char **argv)
{
    // Set but empty, the variable is none to Qt too.
    if (!qEnvironmentVariableIsEmpty("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        return;
    if (WindowSystem::platform(argc, argv) != WindowSystem::Platform::Wayland)
        return;
    // Without the module (a build that left it out), Qt's own integration does.
    const std::string path = modulePath();
    void *module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return;
    // Loaded for the life of the process: Qt keeps the integration it makes.
    const auto registerWaylandBuffers = reinterpret_cast<bool (*)()>(dlsym(module, "registerWaylandBuffers"));
    if (registerWaylandBuffers && registerWaylandBuffers())
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", IntegrationName);
}
