// How the window's pixels reach a Wayland compositor: through shared memory, as Qt draws
// widgets, with no GPU stack brought up for them.
#pragma once

namespace WaylandBuffers {

// The name by which Qt's Wayland platform takes the program's own buffer integration
// (QT_WAYLAND_CLIENT_BUFFER_INTEGRATION).
constexpr const char *IntegrationName = "widgets-shm";

// Called once before Qt starts, with the arguments Qt will get; does something only where Qt
// will start on Wayland (WindowSystem::platform). Qt 6.4's Wayland platform
// loads a client buffer integration for its first window, only to ask it whether Qt may draw
// the window's decorations; its default one, wayland-egl, brings up EGL with Mesa's driver,
// LLVM and gbm, which a window of widgets never uses (Qt draws widgets into shared memory).
// In its place Qt is given the program's own, from a module of the program's loaded only then
// (so that X11 goes without Qt's Wayland client library): it draws nothing with GL, takes the
// decorations, and makes no OpenGL context or window. A user's own
// QT_WAYLAND_CLIENT_BUFFER_INTEGRATION is left to Qt, as are Qt versions other than the one
// this was built for (its interface is Qt's private one).
void prepareQt(int argc, char **argv);

} // namespace WaylandBuffers
