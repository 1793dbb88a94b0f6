/*
 * Forwards every user interface call to the target through one helper. The helper runs the call on
 * the thread of the context object and waits for it. From another thread, the call is queued to
 * that thread's event loop with a blocking connection, so the caller sleeps until the call has run
 * and its result is stored. On the context's own thread, the call runs directly. The lambdas
 * capture arguments and results by reference, which holds only because the caller waits
 * throughout. An exception from the options dialog is caught on the main thread and rethrown on
 * the calling thread.
 */
#include "gui/ui/ui_thread_proxy.h"

#include <QMetaObject>
#include <QThread>
#include <exception>
#include <string>
#include <type_traits>

namespace nimbra {

template <typename Call>
auto UiThreadProxy::OnUiThread(Call call) const {
  using Result = std::invoke_result_t<Call>;
  // Called on the main thread itself (tests, start-up): run directly, a blocking queued call
  // would wait for itself.
  const bool here = QThread::currentThread() == context_.thread();
  // A void call has no result to carry back, so it is invoked without a result slot.
  if constexpr (std::is_void_v<Result>) {
    if (here) {
      call();
    } else {
      // The blocking queued call needs the main thread's event loop to be running. Until it runs
      // the call, the caller stays blocked.
      QMetaObject::invokeMethod(&context_, call, Qt::BlockingQueuedConnection);
    }
  } else {
    if (here) return call();
    // Result must be default-constructible. It is assigned on the main thread while this thread
    // blocks, which keeps the local referenced by the lambda alive.
    Result result{};
    QMetaObject::invokeMethod(
        &context_, [&result, &call] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

bool UiThreadProxy::DialogsAvailable() const {
  return OnUiThread([this] { return target_.DialogsAvailable(); });
}

bool UiThreadProxy::JobSettingsDialogAvailable() const {
  return OnUiThread([this] { return target_.JobSettingsDialogAvailable(); });
}

MessageResult UiThreadProxy::ShowMessage(std::string_view text, MessageIcon icon,
                                         MessageButtons buttons, bool setForeground) {
  return OnUiThread([&] { return target_.ShowMessage(text, icon, buttons, setForeground); });
}

std::string UiThreadProxy::SaveAs(std::string_view proposedName, bool confirmOverwrite,
                                  bool setForeground) {
  return OnUiThread([&] { return target_.SaveAs(proposedName, confirmOverwrite, setForeground); });
}

bool UiThreadProxy::EditJobSettings(Dictionary& settings, std::string_view printerName,
                                    std::string& confirmedOutputFile) {
  return OnUiThread(
      [&] { return target_.EditJobSettings(settings, printerName, confirmedOutputFile); });
}

bool UiThreadProxy::OptionsDialogAvailable() const {
  return OnUiThread([this] { return target_.OptionsDialogAvailable(); });
}

std::optional<std::string> UiThreadProxy::SelectPrinter() {
  return OnUiThread([this] { return target_.SelectPrinter(); });
}

void UiThreadProxy::ShowOptionsDialog(std::string_view printerName) {
  // An exception must not leave the event loop's call: it is carried to the job's thread.
  const std::exception_ptr error = OnUiThread([&]() -> std::exception_ptr {
    try {
      target_.ShowOptionsDialog(printerName);
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  });
  // Rethrows the exact exception the dialog raised, with its type, on the calling thread.
  if (error) std::rethrow_exception(error);
}

void UiThreadProxy::SetTip(std::string_view tipText) {
  OnUiThread([&] { target_.SetTip(tipText); });
}

void UiThreadProxy::ShowTrayIcon() {
  OnUiThread([this] { target_.ShowTrayIcon(); });
}

void UiThreadProxy::HideTrayIcon() {
  OnUiThread([this] { target_.HideTrayIcon(); });
}

void UiThreadProxy::SetProgressFile(std::string_view captureFile) {
  OnUiThread([&] { target_.SetProgressFile(captureFile); });
}

void UiThreadProxy::ShowBalloonTip(std::string_view fileName, long pageCount) {
  OnUiThread([&] { target_.ShowBalloonTip(fileName, pageCount); });
}

bool UiThreadProxy::BalloonClosed() const {
  return OnUiThread([this] { return target_.BalloonClosed(); });
}

}  // namespace nimbra
