// The two classes of Qt 6.4's Wayland client library (libQt6WaylandClient, Debian's
// libqt6waylandclient6) through which a client buffer integration is plugged into Qt's
// Wayland platform. Qt installs no header for them (they are its private interface), so
// they are declared here as Qt 6.4 defines them: the same names, bases and virtual functions
// in the same order, which is what the library's vtables and the plugin loader rely on.
// Only for the Qt version they were taken from (wayland_buffers.cpp checks it at run time).
//
// Not given to moc: the meta-object of the plugin's base is the library's own.
#pragma once

#include <QObject>
#include <QStringList>

class QWindow;
class QPlatformOpenGLContext;
class QSurfaceFormat;

namespace QtWaylandClient {

class QWaylandWindow;
class QWaylandDisplay;

// How a window's buffers reach the compositor, where Qt does not draw them itself into shared
// memory; and whether Qt may draw window decorations.
class QWaylandClientBufferIntegration {
public:
    QWaylandClientBufferIntegration();
    virtual ~QWaylandClientBufferIntegration();

    virtual void initialize(QWaylandDisplay *display) = 0;
    virtual bool isValid() const { return true; }
    virtual bool supportsThreadedOpenGL() const { return false; }
    virtual bool supportsWindowDecoration() const { return false; }
    virtual QWaylandWindow *createEglWindow(QWindow *window) = 0;
    virtual QPlatformOpenGLContext *createPlatformOpenGLContext(const QSurfaceFormat &glFormat,
                                                                QPlatformOpenGLContext *share) const = 0;

    enum NativeResource { EglDisplay, EglConfig, EglContext };
    virtual void *nativeResource(NativeResource) { return nullptr; }
    virtual void *nativeResourceForContext(NativeResource, QPlatformOpenGLContext *) { return nullptr; }
};

// The plugin that makes one, by the key of its metadata.
#define QWaylandClientBufferIntegrationFactoryInterface_iid                                                            \
    "org.qt-project.Qt.WaylandClient.QWaylandClientBufferIntegrationFactoryInterface.5.3"

class QWaylandClientBufferIntegrationPlugin : public QObject {
    Q_OBJECT
public:
    explicit QWaylandClientBufferIntegrationPlugin(QObject *parent = nullptr);
    ~QWaylandClientBufferIntegrationPlugin() override;

    virtual QWaylandClientBufferIntegration *create(const QString &key, const QStringList &paramList) = 0;
};

} // namespace QtWaylandClient
