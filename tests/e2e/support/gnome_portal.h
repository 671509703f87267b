// GNOME's portal as a GNOME session runs it: xdg-desktop-portal with its GTK backend, the
// desktop's settings in a key file that gsettings writes.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class GnomePortal {
public:
    GnomePortal();
    ~GnomePortal();
    GnomePortal(const GnomePortal &) = delete;
    GnomePortal &operator=(const GnomePortal &) = delete;

    // Starts both on the bus at `busAddress`, GNOME's high contrast set as told; an error, or
    // an empty string once both are on the bus.
    QString start(const QString &busAddress, const QString &display, bool highContrast);
    // As the user does in GNOME's settings (Accessibility, High Contrast).
    QString setHighContrast(bool on);
    // GNOME's style (Appearance, Dark), which the portal gives as the appearance's colour
    // scheme: "prefer-dark" or "default".
    QString setColorScheme(const QString &scheme);

private:
    QString gsettings(const QString &schema, const QString &key, const QString &value);

    QTemporaryDir m_config;
    QProcessEnvironment m_env;
    QDBusConnection m_bus{QString()};
    QProcess m_backend;
    QProcess m_frontend;
};
