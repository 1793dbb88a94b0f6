/*
 * Expands the "<name>" macros of job settings. ExpandSettings runs ExpandMacros over chosen keys
 * of a settings Dictionary and decides per key whether results must fit in a file name.
 * ExpandMacros scans the text and hands each name to EvaluateMacro. EvaluateMacro reads the clock,
 * the DocumentFacts built by DocumentFacts::From, the environment and an optional script engine.
 * MacroList gives the names with localized descriptions for showing to the user.
 */
#include "settings/macros.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/script_engine.h"
#include "settings/settings_keys.h"

namespace nimbra {
namespace {

std::tm LocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t t = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  // localtime_r fills the caller's tm rather than a shared static buffer, so calls from several
  // threads do not overwrite each other.
  localtime_r(&t, &local);
  return local;
}

std::string FormatDate(std::chrono::system_clock::time_point moment) {
  const std::tm t = LocalTime(moment);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the result has the form
  // yyyy-mm-dd.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

std::string FormatTime(std::chrono::system_clock::time_point moment) {
  const std::tm t = LocalTime(moment);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// Values that come from the document or the user may hold characters a file name cannot.
std::string Cleaned(std::string_view value) { return FileNameEncode(value, /*percentForm=*/false); }

// The document name without folder and without its extension. Document names may come from
// clients that write "\" as well as "/".
std::string BaseDocumentName(std::string_view documentName) {
  const auto slash = documentName.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? documentName : documentName.substr(slash + 1);
  const auto dot = name.rfind('.');
  // rfind takes the last dot: "C:\docs\report.final.pdf" gives "report.final"; a name without a
  // dot is kept whole.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return Cleaned(name);
}


// Repeated "/" after the first character become one; a leading "//" stays.
std::string CollapseSeparators(const std::string& path) {
  if (path.empty()) return path;
  std::string result(1, path[0]);
  for (std::size_t i = 1; i < path.size(); ++i) {
    // The result.size() > 1 test lets the second character through, so "//srv//a///b" becomes
    // "//srv/a/b" and "a//b" becomes "a/b".
    if (path[i] == '/' && result.size() > 1 && result.back() == '/') continue;
    result += path[i];
  }
  return result;
}

// "author" and "title": the configured text (expanded), or the document's own value, the
// "usedefault..." flag deciding which of the two is preferred.
void ExpandDocumentText(Dictionary& settings, std::string_view key, std::string_view flagKey,
                        const std::string& documentValue, const DocumentFacts& facts) {
  const std::string configured = settings.Item(key);
  const bool preferDocument = IsYes(settings.Item(flagKey));
  // With the flag set the document's value wins unless it is empty; without it the configured text
  // wins unless it is empty.
  const bool useConfigured = preferDocument ? documentValue.empty() : !configured.empty();
  settings.Set(key, useConfigured ? ExpandMacros(configured, false, facts) : documentValue);
}

void ExpandOne(Dictionary& settings, std::string_view key, bool fileSafe,
               const DocumentFacts& facts) {
  settings.Set(key, ExpandMacros(settings.Item(key), fileSafe, facts));
}

}  // namespace

DocumentFacts DocumentFacts::From(std::string_view documentName, const DictionaryPtr& properties) {
  DocumentFacts facts;
  facts.documentName = std::string(documentName);
  if (properties) {
    facts.title = properties->Item("title");
    facts.author = properties->Item("author");
  }
  return facts;
}

std::string ProcessGuid() {
  // A function-local static is created once per process, on the first call, so every <guid> of a
  // run expands to the same value.
  static const std::string guid = NewGuid();
  return guid;
}

std::string EvaluateMacro(std::string_view name, std::chrono::system_clock::time_point moment,
                          bool fileSafe, const DocumentFacts& facts) {
  auto clean = [fileSafe](std::string_view value) {
    return fileSafe ? Cleaned(value) : std::string(value);
  };
  // Names are compared exactly, case included; only the "env:" and "vbs:" prefixes below ignore
  // ASCII case.
  if (name == "date") return FormatDate(moment);
  if (name == "time") return FormatTime(moment);
  if (name == "docname") return clean(facts.documentName);
  // Always cleaned, whether or not fileSafe is set.
  if (name == "basedocname") return BaseDocumentName(facts.documentName);
  if (name == "username") {
    // A remote user's job names that user (in file names by the user's folder name, which is
    // safe there), not the service account it runs as.
    if (std::optional<RemoteJobUser> remote = RemoteJobUserFromEnvironment()) {
      return fileSafe ? remote->folderName : remote->name;
    }
    return clean(UserName());
  }
  if (name == "computername") return clean(ComputerName());
  if (name == "title") return clean(facts.title);
  if (name == "author") return clean(facts.author);
  if (name == "guid") return ProcessGuid();
  // Folder paths here and environment values below are returned uncleaned even when fileSafe is
  // set.
  if (name == "personal") return SpecialFolder(kDocuments);
  if (name == "desktop") return SpecialFolder(kDesktop);
  if (StartsWithIgnoringAsciiCase(name, "env:")) {
    const char* value = std::getenv(std::string(name.substr(4)).c_str());
    return value ? value : "";
  }
  if (StartsWithIgnoringAsciiCase(name, "vbs:")) {
    return facts.scripts ? facts.scripts->Evaluate(name.substr(4), facts.title) : std::string();
  }
  // An unknown name is put back with its brackets, so "<foo>" stays visible in the result.
  return "<" + std::string(name) + ">";
}

std::string ExpandMacros(std::string_view text, bool fileSafe, const DocumentFacts& facts) {
  // One moment serves the whole text, so several <date> and <time> macros in it agree.
  const auto moment = std::chrono::system_clock::now();
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto open = text.find('<', start);
    const auto close = open == std::string_view::npos ? open : text.find('>', open + 1);
    // A '<' without a later '>' is copied literally together with the rest of the text. Expanded
    // values go into result and are never rescanned, so a title holding "<date>" stays as it is.
    if (close == std::string_view::npos) {
      result += text.substr(start);
      break;
    }
    result += text.substr(start, open - start);
    // Everything between '<' and the next '>' is the name: in "<a<b>" it is "a<b", an unknown name
    // that comes back as "<a<b>".
    result += EvaluateMacro(text.substr(open + 1, close - open - 1), moment, fileSafe, facts);
    start = close + 1;
  }
  return result;
}

void ExpandSettings(Dictionary& settings, const DocumentFacts& facts) {
  // The output path is expanded file-safe, then trimmed of blanks, then stripped of repeated
  // separators.
  settings.Set("output",
               CollapseSeparators(std::string(TrimSpaces(ExpandMacros(settings.Item("output"), true, facts)))));
  ExpandOne(settings, "watermarktext", false, facts);
  // mergefile and superimpose name files, so their values are cleaned; watermarktext, subject and
  // keywords are not.
  ExpandOne(settings, "mergefile", true, facts);
  ExpandOne(settings, "superimpose", true, facts);
  ExpandDocumentText(settings, "author", "usedefaultauthor", facts.author, facts);
  ExpandDocumentText(settings, "title", "usedefaulttitle", facts.title, facts);
  ExpandOne(settings, "subject", false, facts);
  ExpandOne(settings, "keywords", false, facts);
}

DictionaryPtr MacroList(const Labels& labels) {
  // Keys are names EvaluateMacro accepts, without brackets; "env:TEMP" is one instance of the env:
  // form, and the vbs: form is not listed.
  auto list = Dictionary::New();
  list->Set("date",
            labels.Localize("[L97]Date") + " (" + labels.Localize("[L130]yyyy-mm-dd") + ")");
  list->Set("time", labels.Localize("[L98]Time") + " (" + labels.Localize("[L131]hh.mm.ss") + ")");
  list->Set("docname", labels.Localize("[L99]Document name"));
  list->Set("basedocname", labels.Localize("[L100]Document name without extension"));
  list->Set("username", labels.Localize("[L101]User name"));
  list->Set("computername", labels.Localize("[L102]Computer name"));
  list->Set("author", labels.Localize("[L103]Document author"));
  list->Set("title", labels.Localize("[L104]Document title"));
  list->Set("guid", labels.Localize("[L105]System generated GUID"));
  list->Set("personal", labels.Localize("[L106]Location of personal documents"));
  list->Set("desktop", labels.Localize("[L107]User's desktop"));
  list->Set("env:TEMP", labels.Localize("[L108]Value of environment variable TEMP"));
  return list;
}

}  // namespace nimbra
