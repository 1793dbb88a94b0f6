#pragma once
// Whether gui can use a display. It looks at the environment the monitor built for the user's
// graphical session (DISPLAY for X11, WAYLAND_DISPLAY for Wayland; QT_QPA_PLATFORM when set
// names the platform outright), and then opens the display once in a short-lived child
// process: Qt ends a program that cannot open its display, so the child finds out in its
// place. A display that cannot be opened means headless, never a crash.
namespace nimbra {

bool DisplayReachable(int argc, char** argv);

}  // namespace nimbra
