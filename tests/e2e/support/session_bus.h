// A desktop session's buses for one end-to-end test: a session bus of its own and, on it,
// the accessibility bus that screen readers and Qt's accessibility bridge talk over.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SessionBus {
public:
    SessionBus();
    ~SessionBus(); // ends both buses
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Starts the session bus and the accessibility bus, and waits until the second is
    // registered on the first; false with error() if either did not come up.
    bool start();
    const QString &error() const { return m_error; }
    // For DBUS_SESSION_BUS_ADDRESS of the program under test.
    const QString &address() const { return m_address; }

private:
    QString m_error;
    QString m_address;
    QTemporaryDir m_runtimeDir;
    QProcess m_sessionBus;
    QProcess m_accessibilityBus;
};
