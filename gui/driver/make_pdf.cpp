#include "gui/driver/make_pdf.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/driver/cleanup.h"
#include "gui/driver/copy_to_destination.h"
#include "gui/driver/move_to_destination.h"
#include "gui/driver/page_number.h"
#include "gui/driver/resolve_job_settings.h"
#include "gui/driver/run_program.h"
#include "gui/driver/show_document.h"
#include "gui/driver/status_file.h"
#include "gui/driver/temp_file_names.h"
#include "gui/postscript/captured_documents.h"
#include "gui/postscript/merge.h"
#include "gui/postscript/pdf_page_plan.h"
#include "gui/postscript/postscript_properties.h"
#include "gui/postscript/postscript_header.h"
#include "gui/postscript/postscript_patch.h"
#include "gui/postscript/superimpose.h"
#include "gui/render/ghostscript.h"
#include "gui/render/image_parameters.h"
#include "gui/render/page_count.h"
#include "gui/render/pdf_input.h"
#include "gui/render/pdf_document_info.h"
#include "gui/render/pdf_parameters.h"
#include "gui/user_interface/user_interface.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/settings_keys.h"

namespace nimbra {
namespace {

// Pages are counted in 16 bits; the PostScript patch raises the same error (6) beyond this.
constexpr std::int64_t kMaxDocumentPages = 32767;
constexpr long kPageOverflow = 6;

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Capture files are kept for inspection while the debug marker file exists.
void RemoveCaptureFile(const Labels& labels, const std::string& captureFile) {
  if (IsRegularFile(captureFile) && !labels.IsDebugMode()) std::remove(captureFile.c_str());
}

// Every "<pageno" in any letter case becomes "<pageno"; true when the name asks for page numbers.
bool NormalisePageNumberMacro(std::string& outputName) {
  static constexpr std::string_view kMacro = "<pageno";
  bool found = false;
  for (std::size_t i = FindIgnoringAsciiCase(outputName, kMacro); i != std::string::npos;
       i = FindIgnoringAsciiCase(outputName, kMacro, i + 1)) {
    outputName.replace(i, kMacro.size(), kMacro);
    found = true;
  }
  return found;
}

std::string EightDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08d", n);
  return buffer;
}

// Opening a document or folder needs a desktop; without one (headless) there is nothing to show
// it on, and a desktop opener started anyway could only fail or wait on a terminal.
void OpenFolder(const std::string& folder, UserInterface& ui, RunLog& log) {
  if (ui.DialogsAvailable()) {
    ShellOpen(folder);
  } else {
    log.Write("No display: not opening " + folder);
  }
}

// In PDF/A mode Ghostscript gives up PDF/A (and says so) when a DOCINFO text holds escapes or
// bytes beyond ASCII. Such entries are left out of the PostScript; the document information
// step sets them in the finished PDF, in its Info and its XMP metadata.
bool PdfaSafeText(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f ||
        std::string_view("\\()[]{}").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

DictionaryPtr PostScriptSettings(const DictionaryPtr& settings) {
  if (!PdfaEnabled(*settings)) return settings;
  DictionaryPtr copy = settings->Clone();
  for (const char* key : {"title", "author", "subject", "keywords", "creator"}) {
    if (!PdfaSafeText(copy->Item(key))) copy->Set(key, "");
  }
  return copy;
}

// One job on its way through the stages below: what each stage leaves for the later ones.
class Job {
 public:
  Job(JobContext& context, UserInterface& ui, const std::string& postScriptFile,
      std::string& stepLabel)
      : context_(context), ui_(ui), postScriptFile_(postScriptFile), stepLabel_(stepLabel) {}

  bool ResolveSettings();
  bool TakeOutputName();
  void ShowProgress();
  void NameFiles();
  void MakeBackgrounds();
  void PrepareDocuments();
  void Render();
  void Append();
  void CompleteDocumentInformation();
  void MakeImages();
  void Deliver();
  void ShowCompletion();
  void ReportStatus();
  void RunFollowUps();
  void AnnounceDebugFolder();

 private:
  // Every stage starts here: the error message names the step, and the log records it.
  void Step(std::string_view label, std::string_view logLine = {}) {
    stepLabel_ = label;
    if (!logLine.empty()) context_.log.Write(std::string(logLine));
  }
  void WatchProgress(const std::string& captureFile) {
    context_.ghostscriptOutputFile = captureFile;
    ui_.SetProgressFile(captureFile);
  }
  std::string Temp(std::string_view fileSuffix) const {
    return TempFileName(context_.folders, context_.sessionId, fileSuffix);
  }
  // Where the run keeps what it learnt of Ghostscript and the fonts.
  std::string CacheFolder() const { return context_.folders.UserTempFolder(); }
  void RunProgramLogged(const std::string& logLine, const std::string& program,
                        const std::string& folder) {
    context_.log.Write(logLine + program);
    RunProgram(program, folder, context_.outputFile, context_.pageCount, context_.fileCount);
  }

  JobContext& context_;
  UserInterface& ui_;
  const std::string& postScriptFile_;
  std::string& stepLabel_;

  DictionaryPtr settingsPtr_;
  const Dictionary* settings_ = nullptr;
  // The settings as the PostScript gets them (PDF/A: without texts Ghostscript would refuse).
  DictionaryPtr postScriptSettings_;
  std::string outputName_;
  std::string fileList_;  // the status file's "  File<n>=" lines
  bool progressShown_ = false;

  std::string patchedFile_, headerFile_, trailerFile_, paramsFile_, paramsCapture_, epsPattern_;
  std::vector<std::string> renderInputs_;  // what the rendering pass reads, in order
  bool appendPass_ = false;
  std::string currentResult_;  // the PDF the next pass reads
  bool haveResult_ = false;

  bool imageOutput_ = false;
  bool pageNumbered_ = false;
  std::string imageBase_, imagePattern_, imageExtension_;
};

bool Job::ResolveSettings() {
  Step("Get the configuration for this PDF generation");
  JobSettingsResult resolved;
  // The flags count as soon as the settings are loaded: a macro that fails later in the step
  // is reported (or kept quiet, and its files kept) as this job's settings say.
  auto adoptFlags = [&] {
    context_.runonceUsed = resolved.runonceUsed;
    context_.suppressErrors = resolved.suppressErrors;
    context_.debugMode = resolved.debugMode;
  };
  try {
    ResolveJobSettings({context_.printerName, context_.documentName, context_.documentProperties,
                        &context_.scripts},
                       ui_, context_.log, context_.folders, context_.labels, resolved);
  } catch (...) {
    adoptFlags();
    throw;
  }
  adoptFlags();
  if (!resolved.proceed) {
    context_.log.Write("User pressed cancel");
    return false;
  }
  settingsPtr_ = resolved.settings;
  settings_ = settingsPtr_.get();
  // From here on a failure of the job writes a failure status file.
  context_.runOnErrorCommand = settings_->Item("runonerror");
  context_.runOnErrorFolder = settings_->Item("runonerrordir");
  context_.jobSettings = settingsPtr_;
  return true;
}

bool Job::TakeOutputName() {
  // A name longer than the file system takes (a long title in it) is shortened, keeping its
  // extension.
  outputName_ = FitFileName(settings_->Item("output"));
  if (outputName_.empty()) {
    context_.log.Write("No output specified");
    return false;
  }
  context_.outputFile = outputName_;
  fileList_ = "  File1=" + outputName_;
  return true;
}

void Job::ShowProgress() {
  context_.finishBalloon = NotNoSetting(*settings_, "showprogressfinished");
  progressShown_ = NotNoSetting(*settings_, "showprogress");
  if (progressShown_) {
    ui_.SetTip(context_.labels.Localize("[L163]Creating PDF Document..."));
    ui_.ShowTrayIcon();
  }
}

void Job::NameFiles() {
  Step("Calc file names");
  patchedFile_ = Temp(suffix::kPatched);
  headerFile_ = Temp(suffix::kHeader);
  trailerFile_ = Temp(suffix::kTrailer);
  paramsFile_ = Temp(suffix::kParams);
  paramsCapture_ = CaptureFileName(paramsFile_);
  epsPattern_ = Temp(suffix::kSuperimposeEps);
  // The append pass carries the encryption only when it will run; a configured merge file that
  // does not exist skips it, so then the rendering pass must encrypt.
  appendPass_ = MergeEnabled(*settings_) && IsRegularFile(MergeFile(*settings_));
  imageOutput_ = ImageOutputEnabled(*settings_);
  imageBase_ = Temp(suffix::kPage);
}

// Each background PDF becomes an EPS drawing before the document is patched.
void Job::MakeBackgrounds() {
  if (!SuperimposeEnabled(*settings_)) return;
  Step("Create Superimpose EPS file");
  const std::string fullEpsPattern = Temp(suffix::kSuperimposeFullEps);
  const std::string paramPattern = Temp(suffix::kSuperimposeParams);
  context_.log.Write("Superimpose EPS: " + epsPattern_);
  context_.log.Write("Superimpose Full EPS: " + fullEpsPattern);
  context_.log.Write("Superimpose parameters: " + paramPattern);
  SuperimposeRunner runner;
  const Dictionary& settings = *settings_;
  runner.runGhostscript = [&log = context_.log, &labels = context_.labels,
                           &versions = context_.ghostscriptVersions, cacheFolder = CacheFolder(),
                           &settings](const std::string& parameterFile,
                                      const std::string& captureFile) {
    RunGhostscript(log, labels, versions, cacheFolder, settings, parameterFile, captureFile);
  };
  runner.captureFileChanged = [this](const std::string& captureFile) {
    WatchProgress(captureFile);
  };
  runner.keepCaptureFiles = context_.labels.IsDebugMode();
  MakeSuperimposeFiles(settings, epsPattern_, fullEpsPattern, paramPattern,
                       CaptureFileName(paramPattern), runner);
}

// PostScript alone is patched (its title comments, a background and the stamp under the page
// named after each "%%Page:") and rendered after the header. A job that holds PDF is rendered
// from its documents as they are: the header's page plan draws what the patch would name, and
// the document information follows the documents.
void Job::PrepareDocuments() {
  postScriptSettings_ = PostScriptSettings(settingsPtr_);
  Step("Read the documents of the job", "Documents");
  const std::vector<CapturedDocument> documents =
      SplitCapture(postScriptFile_, Temp(suffix::kDocument));
  const bool holdsPdf = documents.size() > 1 || documents.front().kind == DocumentKind::kPdf;
  if (!holdsPdf) {
    Step("Patch postscript file", "Patch");
    PatchPostScriptFile(context_.log, *postScriptSettings_, epsPattern_, patchedFile_,
                        postScriptFile_);
    Step("Write postscript header", "Header");
    WritePostScriptHeader(headerFile_, *postScriptSettings_, /*includeStamp=*/true);
    renderInputs_ = {headerFile_, patchedFile_};
    return;
  }
  // The pages are counted before rendering: they bound the job as for PostScript, and place
  // the backgrounds ("the last page").
  std::int64_t pages = 0;
  std::vector<std::string> files;
  for (const CapturedDocument& document : documents) {
    std::string file = document.file;
    if (document.kind == DocumentKind::kPdf) {
      context_.log.Write("PDF: " + file);
      std::string mended = Temp(suffix::kMendedPdf);
      mended.replace(mended.find('#'), 1, std::to_string(files.size() + 1));
      const PdfInput input = ReadPdfInput(file, mended, PdfaEnabled(*settings_));
      if (input.file != file) context_.log.Write("Mended for Ghostscript: " + input.file);
      file = input.file;
      pages += input.pages;
    } else {
      context_.log.Write("PostScript: " + file);
      pages += GetPageCount(file);
    }
    files.push_back(file);
    if (pages > kMaxDocumentPages) {
      throw Error(kPageOverflow, "Overflow: a job has at most 32767 pages.", "MakePDF");
    }
  }
  DictionaryPtr pageMap;
  if (SuperimposeEnabled(*settings_)) {
    pageMap = MakeSuperimposePageMap(*settings_, epsPattern_, pages);
  }
  Step("Write postscript header", "Header");
  WriteTextFile(headerFile_, std::string(kPdfPageOrientation) +
                                 MakePostScriptHeader(*postScriptSettings_, /*includeStamp=*/true) +
                                 MakePdfPagePlan(*settings_, pageMap.get()));
  WriteTextFile(trailerFile_, MakeDocumentTrailer(*postScriptSettings_));
  renderInputs_ = {headerFile_};
  renderInputs_.insert(renderInputs_.end(), files.begin(), files.end());
  renderInputs_.push_back(trailerFile_);
}

void Job::Render() {
  DictionaryPtr renderSettings = settingsPtr_;
  if (MergeEnabled(*settings_) && !appendPass_) {
    renderSettings = settings_->Clone();
    renderSettings->Set("mergefile", "");
  }
  const std::string printerPdf = Temp(suffix::kPrinterPdf);
  Step("Write ghostscript parameter file", "Parameters");
  WritePdfParameters(paramsFile_, printerPdf, *renderSettings, /*isAppendPass=*/false,
                     paramsCapture_, renderInputs_, CacheFolder());
  currentResult_ = printerPdf;

  Step("Run Ghost to create PDF file", "Ghostscript");
  WatchProgress(paramsCapture_);
  RunGhostscript(context_.log, context_.labels, context_.ghostscriptVersions, CacheFolder(),
                 *settings_, paramsFile_, paramsCapture_);
  context_.pageCount = ReadPageCount(paramsCapture_);
  RemoveCaptureFile(context_.labels, paramsCapture_);
  // An empty job (or one that paints no page) would otherwise give a blank page reported as
  // a success. (A run that wrote no document at all is a failed delivery further on.)
  if (context_.pageCount == 0 && PathExists(printerPdf)) {
    throw Error(err::kNoPages, "The print job has no pages: its document draws none.", "MakePDF");
  }
}

// Appending to (or in front of) an existing PDF.
void Job::Append() {
  Step("Merge operation");
  if (!appendPass_) return;
  if (progressShown_)
    ui_.SetTip(context_.labels.Localize("[L162]PDF merge operation in progress..."));
  const std::string mergeParams = Temp(suffix::kMergeParams);
  const std::string mergeCapture = CaptureFileName(mergeParams);
  const std::string mergeHeaderFile = Temp(suffix::kMergeHeader);
  const std::string mergePdf = Temp(suffix::kMergePdf);
  context_.log.Write("Merge parameters: " + mergeParams);
  const MergeInputs inputs = MergeOrder(*settings_, currentResult_);
  context_.log.Write("Merge: " + inputs.first + " + " + inputs.second);
  WritePostScriptHeader(mergeHeaderFile, *postScriptSettings_, /*includeStamp=*/false);
  WritePdfParameters(mergeParams, mergePdf, *settings_, /*isAppendPass=*/true, mergeCapture,
                     {mergeHeaderFile, inputs.first, inputs.second}, CacheFolder());
  RunGhostscript(context_.log, context_.labels, context_.ghostscriptVersions, CacheFolder(),
                 *settings_, mergeParams, mergeCapture);
  currentResult_ = mergePdf;
  RemoveCaptureFile(context_.labels, mergeCapture);
}

// Ghostscript writes the document information of the pdfmark that follows the document, which
// wins over the document's own comments. It is set in the finished PDF only where Ghostscript
// cannot be given all of it: PDF/A (text beyond ASCII is left out of the PostScript, and the
// PDF/A definition sets a title of its own) and an appended document (the other PDF's
// information comes along); elsewhere a second parse of every PDF would change nothing.
// Ghostscript may also end without an error and without the file (a device that wrote
// nowhere): then there is nothing to complete or convert, and the delivery fails.
void Job::CompleteDocumentInformation() {
  haveResult_ = IsRegularFile(currentResult_);
  if (!haveResult_) {
    context_.log.Write("Ghostscript made no output file " + currentResult_);
    return;
  }
  if (imageOutput_ || !(PdfaEnabled(*settings_) || appendPass_)) return;
  Step("Write document information", "Document information");
  ApplyDocumentInfo(currentResult_, *settings_);
}

// Raster output: the finished PDF becomes one image file, or one per page.
void Job::MakeImages() {
  if (!imageOutput_) return;
  pageNumbered_ = NormalisePageNumberMacro(outputName_);
  imagePattern_ = imageBase_ + (pageNumbered_ ? "_%08d" : "");
  if (!haveResult_) return;
  Step("Run Ghost to create image files");
  const std::string deviceParams = Temp(suffix::kDeviceParams);
  const std::string deviceCapture = CaptureFileName(deviceParams);
  context_.log.Write("Image parameters: " + deviceParams);
  imageExtension_ = WriteImageParameters(deviceParams, imagePattern_, *settings_, deviceCapture,
                                         currentResult_, CacheFolder());
  RunGhostscript(context_.log, context_.labels, context_.ghostscriptVersions, CacheFolder(),
                 *settings_, deviceParams, deviceCapture);
}

void Job::Deliver() {
  Step("Copy output to destination.");
  context_.fileCount = 0;
  const bool silent = context_.suppressErrors;
  if (imageOutput_ && pageNumbered_) {
    fileList_.clear();
    int n = 1;
    for (;; ++n) {
      const std::string source = imageBase_ + "_" + EightDigits(n) + "." + imageExtension_;
      if (!IsRegularFile(source)) break;
      const std::string destination = FitFileName(SubstitutePageNumber(outputName_, n));
      if (!CopyToDestination(source, destination, silent, ui_, context_.log, context_.labels)) {
        context_.deliveryFailed = true;
        break;
      }
      if (!fileList_.empty()) fileList_ += "\r\n";
      fileList_ += "  File" + std::to_string(n) + "=" + destination;
    }
    context_.fileCount = n - 1;
    // Not a single page file: nothing was delivered.
    if (context_.fileCount == 0) context_.deliveryFailed = true;
  } else if (imageOutput_) {
    context_.deliveryFailed =
        !CopyToDestination(imagePattern_, outputName_, silent, ui_, context_.log, context_.labels);
    if (!context_.deliveryFailed) context_.fileCount = 1;
  } else {
    stepLabel_ += " source=" + currentResult_ + ", destination=" + outputName_;
    // Renamed into place where it can be (the file stays for inspection in debug mode).
    const bool moved =
        !context_.labels.IsDebugMode() && MoveToDestination(currentResult_, outputName_);
    context_.deliveryFailed = !moved && !CopyToDestination(currentResult_, outputName_, silent, ui_,
                                                           context_.log, context_.labels);
    if (!context_.deliveryFailed) context_.fileCount = 1;
  }
}

void Job::ShowCompletion() {
  Step("Show balloon tip.");
  if (context_.finishBalloon && !context_.deliveryFailed) {
    context_.balloonShownAt = std::chrono::steady_clock::now();
    ui_.ShowBalloonTip(outputName_, context_.pageCount);
  } else if (progressShown_) {
    ui_.HideTrayIcon();
  }

  Step("Show the PDF.");
  if (KeywordSetting(*settings_, "showpdf") == "yes" && !context_.deliveryFailed) {
    context_.log.Write("Show");
    if (ui_.DialogsAvailable()) {
      ShowDocument(context_.labels, outputName_, ui_);
    } else {
      context_.log.Write("No display: not opening " + outputName_);
    }
  }
}

void Job::ReportStatus() {
  Step("Write status file.", "Write status file");
  WriteStatusFile(context_.log, !context_.deliveryFailed, *settings_, context_.pageCount,
                  context_.fileCount, fileList_);
}

void Job::RunFollowUps() {
  const Dictionary& settings = *settings_;
  Step("Run on Success.");
  const std::string runOnSuccess = settings.Item("runonsuccess");
  if (!runOnSuccess.empty() && !context_.deliveryFailed) {
    RunProgramLogged("Run on success ", runOnSuccess, settings.Item("runonsuccessdir"));
  }

  Step("Run on Error.");
  if (!context_.runOnErrorCommand.empty() && context_.deliveryFailed) {
    RunProgramLogged("Run on error ", context_.runOnErrorCommand, context_.runOnErrorFolder);
    context_.runOnErrorDone = true;
  }

  Step("Run AfterPrintProgram.");
  const std::string afterPrint = settings.Item("afterprintprogram");
  if (!afterPrint.empty()) {
    RunProgramLogged("Run afterprintprogram ", afterPrint, settings.Item("afterprintprogramdir"));
    context_.afterPrintDone = true;
  }

  Step("Open destination folder.");
  if (YesSetting(settings, "openfolder", FlagTrim::kYes)) {
    const std::string folder = FolderOf(outputName_);
    context_.log.Write("Open destination folder " + folder);
    OpenFolder(folder, ui_, context_.log);
  }
  Step("Log finished.", "Finished");
}

void Job::AnnounceDebugFolder() {
  Step("Open temp folder if debugging is enabled.");
  if (context_.labels.IsDebugMode() && !context_.runonceUsed) {
    ui_.ShowMessage("Debugging is enabled. The folder for temporary files will now open.",
                    MessageIcon::kInformation, MessageButtons::kOk, true);
    OpenFolder(context_.folders.UserTempFolder(), ui_, context_.log);
  }
}

}  // namespace

void MakePDF(JobContext& context, UserInterface& ui, const std::string& postScriptFile,
             std::string& stepLabel) {
  stepLabel = "start";
  context.log.Write("Show GUI");
  Job job(context, ui, postScriptFile, stepLabel);
  if (!job.ResolveSettings()) return;
  if (job.TakeOutputName()) {
    job.ShowProgress();
    job.NameFiles();
    job.MakeBackgrounds();
    job.PrepareDocuments();
    job.Render();
    job.Append();
    job.CompleteDocumentInformation();
    job.MakeImages();
    job.Deliver();
    job.ShowCompletion();
    job.ReportStatus();
    job.RunFollowUps();
  }
  job.AnnounceDebugFolder();
  stepLabel = "MakePDF finished.";
}

}  // namespace nimbra
