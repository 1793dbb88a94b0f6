#pragma once
// What the person sees of a running job: the tray icon with its tip and animation, and the
// balloon that says where the finished file landed.
#include <string_view>

namespace nimbra {

class Progress {
 public:
  virtual ~Progress() = default;

  virtual void SetTip(std::string_view tipText) = 0;
  virtual void ShowTrayIcon() = 0;
  virtual void HideTrayIcon() = 0;
  // The capture file of the Ghostscript run in progress ("" for none): while the icon shows,
  // the tip counts the pages reported there.
  virtual void SetProgressFile(std::string_view captureFile) = 0;
  // Shows the completion balloon for the finished file. BalloonClosed() becomes true once the
  // person or the system closed it; without a balloon to wait for it is true at once.
  virtual void ShowBalloonTip(std::string_view fileName, long pageCount) = 0;
  virtual bool BalloonClosed() const = 0;
};

}  // namespace nimbra
