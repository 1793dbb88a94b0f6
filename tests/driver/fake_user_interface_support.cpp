/*
 * Records every call into its public vectors and counters, and answers from the scripted queues,
 * falling back to fixed defaults once a queue is empty.
 */
#include "fake_user_interface_support.h"

namespace nimbra::test {

MessageResult FakeUserInterface::ShowMessage(std::string_view text, MessageIcon icon,
                                             MessageButtons buttons, bool setForeground) {
  // Recorded before answering, so even a question answered from the defaults is counted.
  messages.push_back({std::string(text), icon, buttons, setForeground});
  if (!messageAnswers.empty()) {
    // Scripted answers are consumed front to back, one per question.
    MessageResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
  }
  // With no script: kOk for OK-only messages, kNo for yes/no, and kCancel for anything else, such
  // as the Retry/Cancel question of a failed copy.
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageResult::kOk;
    case MessageButtons::kYesNo:
      return MessageResult::kNo;
    default:
      return MessageResult::kCancel;
  }
}

std::string FakeUserInterface::SaveAs(std::string_view proposedName, bool, bool) {
  ++saveAsDialogs;
  // With no script, the dialog accepts the name it proposes.
  if (saveAsAnswers.empty()) return std::string(proposedName);
  std::string r = saveAsAnswers.front();
  saveAsAnswers.pop_front();
  return r;
}

bool FakeUserInterface::EditJobSettings(Dictionary& settings, std::string_view,
                                        std::string&) {
  ++settingsDialogs;
  // The hook may edit the settings; its result is returned as the dialog's result.
  return editSettings(settings);
}

std::optional<std::string> FakeUserInterface::SelectPrinter() {
  calls.push_back("SelectPrinter");
  // The default is an empty string; a nullopt set by a test stands for a cancelled choice.
  return selectedPrinter;
}

void FakeUserInterface::ShowOptionsDialog(std::string_view printerName) {
  optionsShownFor.emplace_back(printerName);
}

void FakeUserInterface::SetTip(std::string_view tipText) {
  tips.emplace_back(tipText);
  calls.push_back("SetTip");
}

void FakeUserInterface::ShowBalloonTip(std::string_view fileName, long pageCount) {
  balloons.push_back(std::string(fileName) + " " + std::to_string(pageCount));
  calls.push_back("ShowBalloonTip");
}

}  // namespace nimbra::test
