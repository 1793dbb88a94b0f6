#pragma once
// Whether gui can use the session's display, found out without any risk to the run: Qt ends a
// program that cannot open its display, so the display is first opened here, directly with
// xcb, where a failure is only an answer. A display whose connection fails is tried again for a
// short while (a server that is starting, or resetting, drops connections for a moment), and
// the connection that worked stays open until Qt has its own: while it is open, an X server
// that resets when its last client leaves does not reset under Qt.
//
// The check applies where Qt will use X11 (QT_QPA_PLATFORM unset or "xcb", DISPLAY set). For
// another platform Qt's own start is the check; should it end the program, gui's supervisor
// (main.cpp) sees that and runs the job again.
#include <chrono>
#include <memory>
#include <string>

namespace nimbra {

// An open connection to the display, closed with the object.
class DisplayHold {
 public:
  virtual ~DisplayHold() = default;
};

struct DisplayCheck {
  bool usable = false;
  // Why the display cannot be used, for the run's log, in lower case without a full stop ("" when
  // usable or when the session names no display at all).
  std::string problem;
  std::unique_ptr<DisplayHold> hold;
};

// How long a failing display is tried again before gui gives up on it.
inline constexpr std::chrono::milliseconds kDisplayPatience{5000};

DisplayCheck CheckDisplay(std::chrono::milliseconds patience = kDisplayPatience);

}  // namespace nimbra
