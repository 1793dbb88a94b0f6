/*
 * Lets a run go on without a display. Each message is written to a stream and to the run's log
 * under a caption made of the product name and the icon as a word. It then gets the answer
 * UnattendedAnswer picks, Save As gives no name, and job settings are never edited.
 */
#include "gui/driver/headless_user_interface.h"

#include <iostream>
#include <string>

#include "gui/driver/startup.h"
#include "settings/log.h"

namespace nimbra {
namespace {

// Message texts carry CR LF breaks (and a lone CR from the "\n" escape of a
// monitor message); a terminal and a log show each of them as one line break.
std::string WithLineFeeds(std::string_view text) {
  // Turns each CR LF pair and each lone CR into one LF, so "a\r\nb\rc" becomes "a\nb\nc".
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair so the pair gives only one line break.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// kInformation breaks out of the switch and ends on the shared "information" return.
const char* IconWord(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kCritical:
      return "error";
    case MessageIcon::kExclamation:
      return "exclamation";
    case MessageIcon::kQuestion:
      return "question";
    case MessageIcon::kInformation:
      break;
  }
  return "information";
}

// OK alone gets OK and Yes/No gets No. Every set with a Cancel button gets Cancel.
MessageResult UnattendedAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageResult::kOk;
    case MessageButtons::kYesNo:
      return MessageResult::kNo;
    case MessageButtons::kOkCancel:
    case MessageButtons::kYesNoCancel:
    case MessageButtons::kRetryCancel:
      break;
  }
  return MessageResult::kCancel;
}

HeadlessUserInterface::HeadlessUserInterface(RunLog& log, std::ostream* out)
    : log_(log), out_(out ? out : &std::cerr) {}

MessageResult HeadlessUserInterface::ShowMessage(std::string_view text, MessageIcon icon,
                                                 MessageButtons buttons, bool) {
  std::string caption = std::string(kProductName) + " [" + IconWord(icon) + "]";
  std::string body = WithLineFeeds(text);
  *out_ << caption << '\n' << body << '\n';
  // Flushed at once so each message shows as soon as it is written.
  out_->flush();
  log_.TryWrite(caption + ": " + body);
  return UnattendedAnswer(buttons);
}

// An empty name means no file was chosen.
std::string HeadlessUserInterface::SaveAs(std::string_view, bool, bool) { return {}; }

bool HeadlessUserInterface::EditJobSettings(Dictionary&, std::string_view, std::string&) {
  return false;
}

}  // namespace nimbra
