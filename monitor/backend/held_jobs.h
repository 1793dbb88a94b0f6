#pragma once
// Held jobs of remote users expire, so they cannot crowd the spooler (CUPS refuses every new job,
// local users' too, once it holds MaxJobs). Every hold of a remote user's job ends its message
// with kHeldRemoteJobMark; each run of the backend cancels, on its own queue, such held jobs
// older than "HeldRemoteJobHours" and, beyond the newest "MaxHeldRemoteJobs", the older ones.
#include <string>
#include <string_view>

namespace nimbra {

// The end of every message that holds a remote user's job.
std::string HeldRemoteJobMark(unsigned hours);

// Cancels the expired held remote jobs of `printer` through the scheduler of CUPS_SERVER;
// the number cancelled (a scheduler that cannot be reached cancels nothing).
int ExpireHeldRemoteJobs(const std::string& printer, unsigned hours, unsigned keep);

}  // namespace nimbra
