// The window system the program's windows are shown on: decided here, and only here, for
// whatever needs to know it before Qt starts (the device factor's guard) and after (the
// form's placement, the program's start and end).
#pragma once

namespace WindowSystem {

enum class Platform {
    None,    // no platform that Qt tries can start: Qt will fail
    X11,     // Qt's xcb platform
    Wayland, // Qt's Wayland platform, under any of its names
    Other,   // a platform of neither (offscreen, minimal, vnc, ...)
};

// Once Qt has started, the platform it started. Before, the one it will start, given the
// arguments that Qt will get: Qt tries the platforms of -platform, of QT_QPA_PLATFORM, or
// of its own choice (Wayland, then X11, where WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is
// "wayland"; X11 otherwise) one after the other, and takes the first that starts:
// - Wayland, where a compositor accepts a connection on the display Qt would connect to
//   (WAYLAND_SOCKET, WAYLAND_DISPLAY or "wayland-0"), and Qt has a platform plugin of that
//   name; a stale WAYLAND_DISPLAY, or a Wayland session without its compositor or without
//   qt6-wayland, falls through to the next platform, as Qt does;
// - X11, where an X display is given (DISPLAY or -display): whether a server answers there
//   is not asked, so that the X guards apply wherever Qt may come up on X11;
// - another platform, where Qt has a plugin of that name.
// The answer is the same for the same environment and arguments; nothing is connected to but
// the Wayland compositor, which is let go at once (an X display is never opened here: in a
// GNOME session that would start XWayland).
Platform platform(int argc = 0, const char *const *argv = nullptr);

} // namespace WindowSystem
