#pragma once
// The state of one gui run, from start-up to exit: what the command line said, who the job is,
// the job's settings once loaded, and what the pipeline has done so far. Start-up fills the
// first block, MakePDF the rest; the error handler reads all of it to report a failure. The
// run's folders, log and labels belong to whoever runs the job (they are begun before the
// context and the user interface share them); the context hands them to every step that needs
// them. Start-up loads the labels as its first step.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/render/ghostscript_version_cache.h"
#include "platform/dictionary.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/script_engine.h"

namespace nimbra {

struct JobContext {
  JobContext(Folders& runFolders, RunLog& runLog, Labels& runLabels)
      : folders(runFolders), log(runLog), labels(runLabels) {}

  // The user's data and temporary folders, as the run found them.
  Folders& folders;
  RunLog& log;
  Labels& labels;

  // Written at start-up from the command line.
  DictionaryPtr parameters = Dictionary::New();
  std::string sessionId;
  std::string documentName;
  std::string printerName;
  std::string instanceName;
  // Lines for the run's log that the program gathered before the run began its log (how the
  // display was found, an earlier attempt that ended early); written right after the command
  // line. A run with notes keeps its log after the clean-up, as a failed run does.
  std::vector<std::string> startupNotes;
  // author, title and creationdate of the captured PostScript (filled before MakePDF).
  DictionaryPtr documentProperties = Dictionary::New();
  // The script macros of the job's settings (the run names the engine's factory).
  ScriptMacros scripts;

  // Written by MakePDF. jobSettings stays null until the job's settings are loaded; from then on
  // the error handler writes a failure status file.
  DictionaryPtr jobSettings;
  std::string outputFile;
  std::int32_t pageCount = 0;
  std::int32_t fileCount = 0;
  std::string runOnErrorCommand;
  std::string runOnErrorFolder;
  // The follow-up programs already started, so that the error handler does not start them twice.
  bool runOnErrorDone = false;
  bool afterPrintDone = false;
  // The result could not be delivered. Not an error (the job still reports its status and runs
  // its error program), but the run's log stays so that the person can learn why.
  bool deliveryFailed = false;

  // Written when the job's settings are resolved.
  bool runonceUsed = false;
  bool suppressErrors = false;
  bool debugMode = false;

  // The completion balloon: wanted, and when it was shown (start-up waits up to 5 s for it to
  // close; whether it closed is asked of the user interface).
  bool finishBalloon = false;
  std::optional<std::chrono::steady_clock::time_point> balloonShownAt;

  // What the run learnt of Ghostscript's version (asked once per run at most).
  GhostscriptVersionCache ghostscriptVersions;

  // Capture file of the main Ghostscript run, read by the tray's progress display.
  std::string ghostscriptOutputFile;
};

}  // namespace nimbra
