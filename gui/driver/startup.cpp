#include "gui/driver/startup.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

#include "gui/driver/cleanup.h"
#include "gui/driver/command_line.h"
#include "gui/driver/make_pdf.h"
#include "gui/driver/run_program.h"
#include "gui/driver/status_file.h"
#include "gui/postscript/captured_documents.h"
#include "gui/postscript/postscript_properties.h"
#include "gui/postscript/postscript_string.h"
#include "gui/user_interface/user_interface.h"
#include "platform/error.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/settings_file_names.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace nimbra {
namespace {

// What the <title> and <author> macros name. PostScript says it in its DSC comments (CUPS
// writes the job's title and user there); a PDF job carries none, so it gets the same from the
// job: the name CUPS gave it and its user (a remote job's own user, not the account it runs as).
DictionaryPtr JobDocumentProperties(const std::string& captureFile,
                                    const std::string& documentName) {
  if (KindOfCapture(captureFile) != DocumentKind::kPdf) return ReadDocumentProperties(captureFile);
  DictionaryPtr properties = Dictionary::New();
  properties->Set("title", DocumentInfoText(documentName));
  const std::optional<RemoteJobUser> remote = RemoteJobUserFromEnvironment();
  properties->Set("author", DocumentInfoText(remote ? remote->name : UserName()));
  return properties;
}

constexpr auto kBalloonWait = std::chrono::seconds(5);
constexpr auto kBalloonStep = std::chrono::milliseconds(50);

MessageIcon IconFromWord(std::string_view text) {
  const std::string word = AsciiLowerCase(text);
  if (word == "error") return MessageIcon::kCritical;
  if (word == "exclamation") return MessageIcon::kExclamation;
  return MessageIcon::kInformation;
}

bool PostScriptFileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Options mode: the printer's settings are read without consuming a pending one-shot file, to
// learn whether the options dialog may open at all; then the person picks the printer (an empty
// choice is accepted) and edits its stored settings.
void RunOptionsMode(JobContext& context, UserInterface& ui, std::string& stepLabel) {
  std::string fileName;
  DictionaryPtr settings = LoadConfig(context.log, context.folders, context.printerName,
                                      /*ignoreRunonce=*/true, fileName);
  if (YesSetting(*settings, "disableoptiondialog", FlagTrim::kYes)) {
    ui.ShowMessage("Options dialog is disabled.", MessageIcon::kInformation, MessageButtons::kOk,
                   true);
    return;
  }
  if (!ui.OptionsDialogAvailable()) {
    // Without a display there is no dialog to show.
    ui.ShowMessage(
        "The options dialog needs a graphical desktop. Use a settings file or the "
        "configuration tool to change the settings.",
        MessageIcon::kInformation, MessageButtons::kOk, true);
    return;
  }
  stepLabel = "Select printer";
  const std::optional<std::string> chosen = ui.SelectPrinter();
  // Cancelled: the person wants no options now. (Opening them anyway would write settings of a
  // printer nobody chose, which no job reads.)
  if (!chosen) return;
  context.printerName = *chosen;
  context.instanceName = InstanceName(context.printerName);
  MigrateSettingsFiles(context.folders, context.printerName);
  stepLabel = "Show options dialog";
  ui.ShowOptionsDialog(context.printerName);
}

void WaitForBalloon(const JobContext& context, UserInterface& ui) {
  if (!context.finishBalloon || !context.balloonShownAt) return;
  while (std::chrono::steady_clock::now() - *context.balloonShownAt < kBalloonWait &&
         !ui.BalloonClosed()) {
    std::this_thread::sleep_for(kBalloonStep);
  }
}

void RunEvent(JobContext& context, const std::vector<std::string>& arguments, UserInterface& ui,
              std::string& stepLabel) {
  stepLabel = "Init language";
  context.labels = Labels::OfProgram();

  stepLabel = "Parse command line";
  context.parameters = ParseArguments(arguments);
  const Dictionary& params = *context.parameters;

  stepLabel = "Read Session Id from parameters";
  context.sessionId = params.Item("sessionid");
  context.log.SetSessionId(context.sessionId);
  context.log.Reset();
  context.log.Write("Command Line: " + CommandLineText(arguments));
  for (const std::string& note : context.startupNotes) context.log.Write(note);

  stepLabel = "Read PS file from parameters";
  const std::string postScriptFile = params.Item("ps");
  if (params.Exists("ps") && !PostScriptFileExists(postScriptFile)) {
    throw Error(err::kNoPostScript, "Unable to find postscript file '" + postScriptFile + "'.",
                "gui");
  }

  stepLabel = "Read message from parameters";
  const std::string message = DecodeMessage(params.Item("msg"));
  stepLabel = "Read icon type from parameters";
  const MessageIcon icon = IconFromWord(params.Item("icon"));

  if (!message.empty()) {
    ui.ShowMessage(message, icon, MessageButtons::kOk, true);
  } else {
    stepLabel = "Read document name from parameters";
    context.documentName = params.Item("doc");
    stepLabel = "Read printer name from parameters";
    context.printerName = params.Item("printer");
    context.instanceName = InstanceName(context.printerName);

    if (!postScriptFile.empty() && !context.printerName.empty()) {
      MigrateSettingsFiles(context.folders, context.printerName);
      stepLabel = "Extract document properties such as title and author";
      context.documentProperties = JobDocumentProperties(postScriptFile, context.documentName);
      stepLabel = "Make PDF";
      MakePDF(context, ui, postScriptFile, stepLabel);
    } else {
      RunOptionsMode(context, ui, stepLabel);
    }
  }

  stepLabel = "ExitApp";
  stepLabel = "Wait for balloon tip.";
  WaitForBalloon(context, ui);
  stepLabel = "Hide tray icon";
  ui.HideTrayIcon();
  stepLabel = "Cleanup";
  // A run that began with a note (no display to be had, an earlier attempt that ended early)
  // keeps its log like a failed one: it is the only trace of why the job went as it did.
  Cleanup(context.folders, context.labels, context.sessionId, context.debugMode,
          /*errorMode=*/context.deliveryFailed || !context.startupNotes.empty(), stepLabel);
}

// Runs one step of the error handler; a failure there is logged (if the log still works) and
// does not stop the remaining steps.
template <typename Step>
void Guarded(RunLog& log, const char* what, Step step) noexcept {
  try {
    step();
  } catch (const Error& e) {
    log.TryWrite(std::string("Error handler: ") + what + " failed. Error " +
                 std::to_string(e.Number()) + ": " + e.Description());
  } catch (const std::exception& e) {
    log.TryWrite(std::string("Error handler: ") + what + " failed. " + e.what());
  } catch (...) {
    log.TryWrite(std::string("Error handler: ") + what + " failed.");
  }
}

}  // namespace

void HandleError(JobContext& context, const Error& error, std::string& stepLabel,
                 UserInterface& ui) {
  const std::string errorText =
      "Error " + std::to_string(error.Number()) + ": " + error.Description();

  if (context.jobSettings) {
    Guarded(context.log, "Write status file", [&] {
      WriteStatusFile(context.log, false, *context.jobSettings, context.pageCount,
                      context.fileCount, "");
    });
  }
  if (!context.runOnErrorCommand.empty() && !context.runOnErrorDone) {
    Guarded(context.log, "Run on error", [&] {
      context.log.TryWrite("Run on error" + context.runOnErrorCommand);
      RunProgram(context.runOnErrorCommand, context.runOnErrorFolder, context.outputFile,
                 context.pageCount, context.fileCount);
      context.runOnErrorDone = true;
    });
  }
  if (context.jobSettings && !context.afterPrintDone) {
    const std::string program = context.jobSettings->Item("afterprintprogram");
    if (!program.empty()) {
      Guarded(context.log, "Run afterprintprogram", [&] {
        context.log.TryWrite("Run afterprintprogram " + program);
        RunProgram(program, context.jobSettings->Item("afterprintprogramdir"), context.outputFile,
                   context.pageCount, context.fileCount);
        context.afterPrintDone = true;
      });
    }
  }
  if (!context.suppressErrors) {
    Guarded(context.log, "Show message", [&] {
      std::string text;
      try {
        text = context.labels.Localize("[L109]An error occured.");
      } catch (...) {
        text = "An error occured.";
      }
      text += "\n\n" + errorText + "\n\n" + stepLabel;
      ui.ShowMessage(text, MessageIcon::kCritical, MessageButtons::kOk, true);
    });
  }
  context.log.TryWrite("Error handler. " + errorText);
  Guarded(context.log, "Cleanup", [&] {
    Cleanup(context.folders, context.labels, context.sessionId, context.debugMode,
            /*errorMode=*/true, stepLabel);
  });
  Guarded(context.log, "Hide tray icon", [&] { ui.HideTrayIcon(); });
}

int Startup(JobContext& context, const std::vector<std::string>& arguments, UserInterface& ui) {
  std::string stepLabel = "start";
  try {
    try {
      RunEvent(context, arguments, ui, stepLabel);
    } catch (const Error&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw Error(7, "Out of memory", "gui");
    } catch (const std::exception& e) {
      throw Error(err::kGeneral, e.what(), "gui");
    } catch (...) {
      throw Error(err::kGeneral, "Unknown error", "gui");
    }
  } catch (const Error& e) {
    HandleError(context, e, stepLabel, ui);
  }
  return 0;
}

int RunGui(const std::vector<std::string>& arguments, UserInterface& ui, Folders& folders,
           RunLog& log, Labels& labels, std::vector<std::string> notes,
           ScriptEngineFactory scriptEngine) {
  JobContext context(folders, log, labels);
  context.startupNotes = std::move(notes);
  context.scripts = ScriptMacros(std::move(scriptEngine));
  return Startup(context, arguments, ui);
}

}  // namespace nimbra
