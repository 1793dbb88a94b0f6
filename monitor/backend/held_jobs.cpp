#include "monitor/backend/held_jobs.h"

#include <cups/cups.h>

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace nimbra {
namespace {

constexpr std::string_view kMarkTail = "(registry value HeldRemoteJobHours).";

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct HeldJob {
  int id = 0;
  long created = 0;
};

// The held jobs of `printer` whose message carries the mark, oldest first.
std::vector<HeldJob> HeldRemoteJobs(http_t* http, const std::string& printer) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", printer.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
  static const char* const kWanted[] = {"job-id", "job-state", "job-printer-state-message",
                                        "time-at-creation"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                kWanted);
  std::vector<HeldJob> held;
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (!response) return held;
  HeldJob job;
  int state = 0;
  std::string message;
  auto finish = [&] {
    if (job.id > 0 && state == IPP_JSTATE_HELD && EndsWith(message, kMarkTail)) {
      held.push_back(job);
    }
    job = HeldJob{};
    state = 0;
    message.clear();
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    const char* name = ippGetName(a);
    if (!name) {  // a separator between two jobs' attributes
      finish();
      continue;
    }
    const std::string_view n = name;
    if (n == "job-id") job.id = ippGetInteger(a, 0);
    if (n == "job-state") state = ippGetInteger(a, 0);
    if (n == "time-at-creation") job.created = ippGetInteger(a, 0);
    if (n == "job-printer-state-message" && ippGetString(a, 0, nullptr)) {
      message = ippGetString(a, 0, nullptr);
    }
  }
  finish();
  ippDelete(response);
  std::sort(held.begin(), held.end(),
            [](const HeldJob& a, const HeldJob& b) { return a.created < b.created; });
  return held;
}

}  // namespace

std::string HeldRemoteJobMark(unsigned hours) {
  return "A remote user's held job is cancelled after " + std::to_string(hours) + " hours " +
         std::string(kMarkTail);
}

int ExpireHeldRemoteJobs(const std::string& printer, unsigned hours, unsigned keep) {
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return 0;
  const std::vector<HeldJob> held = HeldRemoteJobs(http, printer);
  const long now = static_cast<long>(std::time(nullptr));
  int cancelled = 0;
  for (std::size_t i = 0; i < held.size(); ++i) {
    const bool old = now - held[i].created >= static_cast<long>(hours) * 3600;
    const bool beyondKept = held.size() - i > keep;
    if ((old || beyondKept) &&
        cupsCancelJob2(http, printer.c_str(), held[i].id, 0) == IPP_STATUS_OK) {
      ++cancelled;
    }
  }
  httpClose(http);
  return cancelled;
}

}  // namespace nimbra
