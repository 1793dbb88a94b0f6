#pragma once
// The status file: a small UTF-16LE text that other programs poll to learn how a job ended
// (errors, pages, delivered files, and the settings the job ran with). Its path is the job's
// `statusfile` setting; without it nothing is written.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dictionary.h"
#include "settings/log.h"

namespace nimbra {

// The status text (UTF-8, every line ended by CR LF):
//   [Status] / "  Errors=" 0|1 / "  PageCount=" n / "  FileCount=" n / "" / [Files] /
//   the file list, one "  File<n>=<path>" line each / "" / GetConfigContent(jobSettings)
//   without the keys ownerpassword and userpassword.
// `fileList` holds the file lines separated by "\r\n" or "\n" (empty: no file line).
std::string StatusFileText(bool success, const Dictionary& jobSettings, std::int32_t pageCount,
                           std::int32_t fileCount, std::string_view fileList);

// Writes StatusFileText as UTF-16LE (no byte-order mark) to the trimmed `statusfile` setting as
// a new file of the user that replaces whatever had the name (ReplaceFileWithBytes: never
// written into another user's file or through another user's link), after logging "Create status file <setting>". An empty
// setting does nothing. Failure: Error with its own number, source "WriteStatusFile" and the
// description "Error writing status file '<path>'. Error <number>: <description>".
void WriteStatusFile(RunLog& log, bool success, const Dictionary& jobSettings,
                     std::int32_t pageCount, std::int32_t fileCount, std::string_view fileList);

}  // namespace nimbra
