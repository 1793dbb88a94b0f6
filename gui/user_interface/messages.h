#pragma once
// Messages to the person at the screen: a message box with the product name as caption, an icon
// and the buttons asked for, and the answer.
#include <string_view>

namespace nimbra {

enum class MessageIcon { kInformation, kCritical, kExclamation, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class MessageResult { kOk, kCancel, kYes, kNo, kRetry };

class Messages {
 public:
  virtual ~Messages() = default;

  // Shows `text` and returns the button pressed. `setForeground` brings the box to the front.
  // Without a display: the message goes to standard error and the run's log, and the answer is
  // OK for OK alone, else the "no" choice (No, Cancel), without waiting.
  virtual MessageResult ShowMessage(std::string_view text, MessageIcon icon,
                                    MessageButtons buttons = MessageButtons::kOk,
                                    bool setForeground = true) = 0;
};

}  // namespace nimbra
