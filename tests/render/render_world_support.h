#pragma once
// A private world for one rendering test: a fresh temporary folder that holds TMPDIR (so the
// run's log and temporary files land there), HOME, the XDG config folder and a registry file of
// its own. The environment is restored afterwards. Also the helpers to
// make fake Ghostscript programs (for failures real Ghostscript cannot be made to show) and to
// run the real PDF tools that check the results.
#include <memory>
#include <string>

#include "gui/render/ghostscript_version_cache.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra::test {

class RenderWorld {
 public:
  RenderWorld();
  ~RenderWorld();
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;

  const std::string& Root() const { return root_; }
  // Root() + "/" + name.
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  // Writes the registry value "ghostscriptfolder" (the registry file holds nothing else).
  void SetGhostscriptFolder(const std::string& folder);
  // Sets an environment variable for the rest of the test.
  void SetEnv(const char* name, const std::string& value);

  // Makes `<Root>/<folderName>/gs`, a shell script with `body` after "#!/bin/sh", and returns
  // the folder.
  std::string MakeFakeGhostscript(const std::string& folderName, const std::string& body);

  // The run's log of the test (session "render-test") and its text so far ("" when nothing was
  // logged).
  RunLog& TestLog() const { return *log_; }
  // The labels of the test's run: no language file, so every text in English.
  const Labels& TestLabels() const { return labels_; }
  // What the test's run remembers of Ghostscript's version.
  GhostscriptVersionCache& Versions() const { return *versions_; }
  // The user's temporary folder of the test's run (where the run keeps what it learnt).
  std::string CacheFolder() const { return folders_->UserTempFolder(); }
  std::string Log() const;

 private:
  // Destroyed in reverse order: the environment comes back before the folder goes.
  test_support::ScratchFolder scratch_{"nimbra-render"};
  test_support::ScopedEnv env_;
  std::string root_;
  // The run's folders, found on first use (after the constructor set the environment).
  std::unique_ptr<Folders> folders_ = std::make_unique<Folders>();
  std::unique_ptr<RunLog> log_ = std::make_unique<RunLog>(*folders_);
  Labels labels_;
  std::unique_ptr<GhostscriptVersionCache> versions_ = std::make_unique<GhostscriptVersionCache>();
};


// The path as one word for /bin/sh.
std::string ShellQuote(const std::string& text);

struct ToolResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};
// Runs a command line through /bin/sh and collects what it printed.
ToolResult RunTool(const std::string& commandLine);

// A small PostScript document of `pages` pages, each showing "Page <n>"; `title` is written
// after "%%Title: " as it is.
std::string PostScriptPages(int pages, const std::string& title = "Test pages");

// PostScript that makes a run report every page as "%%[Page: n]%%" on standard output, as the
// job's header does.
std::string PageReportProgram();

}  // namespace nimbra::test
