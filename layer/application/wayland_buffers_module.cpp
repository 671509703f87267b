// The program's own client buffer integration for Qt's Wayland platform: shared memory only.
// A module of its own, which the program loads only where Qt starts on Wayland (so that Qt's
// Wayland client library is loaded nowhere else), and which registers it with Qt's plugin
// loader as a static plugin, found by its key.
#define QT_STATICPLUGIN
#include "qt_wayland_client.h"

#include <QtPlugin>

#include <cstdio>

namespace {

using namespace QtWaylandClient;

// Qt draws widgets into shared memory (its shm backing store) whatever the integration: this
// one only answers that Qt may draw the window's decorations, which it then draws into the
// same buffers, and makes nothing of GL. A window or context of OpenGL cannot be made: Qt
// says so where one is asked for (nothing of the program's asks).
class SharedMemoryOnly final : public QWaylandClientBufferIntegration {
public:
    void initialize(QWaylandDisplay *) override {}
    bool isValid() const override { return true; }
    bool supportsThreadedOpenGL() const override { return false; }
    bool supportsWindowDecoration() const override { return true; }
    QWaylandWindow *createEglWindow(QWindow *) override { return nullptr; }
    QPlatformOpenGLContext *createPlatformOpenGLContext(const QSurfaceFormat &, QPlatformOpenGLContext *) const override
    {
        return nullptr;
    }
};

} // namespace

class SharedMemoryOnlyPlugin final : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QWaylandClientBufferIntegrationFactoryInterface_iid FILE "wayland_buffers_module.json")
public:
    QtWaylandClient::QWaylandClientBufferIntegration *create(const QString &, const QStringList &) override
    {
        return new SharedMemoryOnly;
    }
};

namespace {

// The Qt that runs is the one the declarations were taken from (its major and minor version).
bool builtForRunningQt()
{
    int major = 0, minor = 0;
    return std::sscanf(qVersion(), "%d.%d", &major, &minor) == 2 && major == QT_VERSION_MAJOR && minor == QT_VERSION_MINOR;
}

} // namespace

#include "wayland_buffers_module.moc"

// Registers the integration, where the Qt that runs is the one it was built for; whether it did.
extern "C" Q_DECL_EXPORT bool registerWaylandBuffers()
{
    static_assert(QT_VERSION_MAJOR == 6 && QT_VERSION_MINOR == 4,
                  "qt_wayland_client.h declares Qt 6.4's classes: check them against this Qt's");
    if (!builtForRunningQt())
        return false;
    qRegisterStaticPluginFunction(qt_static_plugin_SharedMemoryOnlyPlugin());
    return true;
}
