/*
 * Checks whether the session's display can be opened before Qt tries it. It reads QT_QPA_PLATFORM,
 * DISPLAY and WAYLAND_DISPLAY and, for X11, connects directly with xcb. CheckDisplay retries a
 * failing connection every kRetryStep until the patience runs out. On success it hands the open
 * connection to an XcbHold inside the returned DisplayCheck; a failure carries a reason built from
 * XcbProblem.
 */
#include "gui/ui/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <thread>

namespace nimbra {
namespace {

constexpr auto kRetryStep = std::chrono::milliseconds(250);

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class XcbHold : public DisplayHold {
 public:
  explicit XcbHold(xcb_connection_t* connection) : connection_(connection) {}
  // Destroying the hold disconnects, so the display stays open exactly as long as the caller keeps
  // the hold.
  ~XcbHold() override { xcb_disconnect(connection_); }

 private:
  xcb_connection_t* connection_;
};

const char* XcbProblem(int code) {
  switch (code) {
    case XCB_CONN_ERROR:
      return "the connection failed or was closed by the server";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "the display name cannot be read";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "the display has no such screen";
    default:
      return "unknown failure";
  }
}

}  // namespace

DisplayCheck CheckDisplay(std::chrono::milliseconds patience) {
  DisplayCheck check;
  const std::string platform = Variable("QT_QPA_PLATFORM");
  const std::string display = Variable("DISPLAY");
  // Only the first three characters are compared, so any value starting with "xcb" counts as X11.
  if (!platform.empty() && std::string_view(platform).substr(0, 3) != "xcb") {
    check.usable = true;  // another platform: Qt's start decides
    return check;
  }
  if (display.empty()) {
    // No X11 display: a Wayland session, when one is named, is Qt's to open (without the
    // session's XDG_SESSION_TYPE Qt would try X11 alone).
    check.usable = platform.empty() && !Variable("WAYLAND_DISPLAY").empty();
    if (check.usable) ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    return check;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int attempts = 0;
  for (;;) {
    ++attempts;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const int error = xcb_connection_has_error(connection);
    if (error == 0) {
      check.usable = true;
      check.hold = std::make_unique<XcbHold>(connection);
      return check;
    }
    // xcb_connect returns a connection object even when it fails, so each failed attempt is still
    // released before the next one.
    xcb_disconnect(connection);
    // A name that cannot be read or a screen that does not exist does not get better.
    const bool lasting =
        error == XCB_CONN_CLOSED_PARSE_ERR || error == XCB_CONN_CLOSED_INVALID_SCREEN;
    // Stops when one more step would pass the deadline. With the default 5000 ms and 250 ms steps
    // that is about twenty attempts, fewer when connecting itself takes time.
    if (lasting || std::chrono::steady_clock::now() + kRetryStep > deadline) {
      check.problem = "the session's display " + display + " could not be opened (" +
                      XcbProblem(error) + ", " + std::to_string(attempts) +
                      (attempts == 1 ? " attempt" : " attempts") + ")";
      return check;
    }
    std::this_thread::sleep_for(kRetryStep);
  }
}

}  // namespace nimbra
