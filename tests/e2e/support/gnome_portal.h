// GNOME's desktop portal as a GNOME session runs it, for one end-to-end test: xdg-desktop-portal
// with its GTK backend on the test's session bus, the desktop's settings in a key file of the
// test's own that gsettings writes, as the user's changes in GNOME's settings write them.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class GnomePortal {
public:
    GnomePortal();
    ~GnomePortal(); // ends the portal
    GnomePortal(const GnomePortal &) = delete;
    GnomePortal &operator=(const GnomePortal &) = delete;

    // Starts the backend, then the portal, with high contrast as given and, where not 1,
    // GNOME's text scaling; an error text if either did not come up (the GTK backend needs
    // an X display), empty otherwise.
    QString start(const QString &busAddress, const QString &display, bool highContrast, double textScaling = 1);
    // As the user does in GNOME's settings (Accessibility, High Contrast or Large Text); an
    // error text if gsettings failed.
    QString setHighContrast(bool on);
    QString setTextScaling(double factor);
    // GNOME's style (Appearance, Dark), which the portal gives as the appearance's colour
    // scheme: "prefer-dark" or "default".
    QString setColorScheme(const QString &scheme);

private:
    QString set(const QString &schema, const QString &key, const QString &value);

    QTemporaryDir m_config;
    QProcessEnvironment m_env;
    QDBusConnection m_bus{QString()};
    QProcess m_backend;
    QProcess m_frontend;
};
