/*
 * Runs a callable on a detached pthread with a large stack, and waits on a condition variable
 * until it finishes or the limit passes. The callable, its caught exception and a done flag live
 * in a Job shared by caller and thread, so whichever side leaves last frees it. The thread
 * receives its own shared_ptr through a heap copy passed as the void* argument. If no thread can
 * be created, the work runs on the caller's thread with no time limit.
 */
#include "script/guarded_run.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace nimbra::script {
namespace {

constexpr std::size_t kStackBytes = std::size_t{256} << 20;  // address space, touched only as used

struct Job {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr error;
};

void* RunJob(void* argument) {
  // Taking ownership of the heap copy deletes it when RunJob returns, on every path.
  std::unique_ptr<std::shared_ptr<Job>> holder(static_cast<std::shared_ptr<Job>*>(argument));
  std::shared_ptr<Job> job = *holder;
  std::exception_ptr error;
  try {
    job->work();
  } catch (...) {
    error = std::current_exception();
  }
  job->work = nullptr;  // release what the work holds while still on this thread
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->error = error;
    job->done = true;
  }
  job->finished.notify_all();
  return nullptr;
}

}  // namespace

bool RunGuarded(std::function<void()> work, std::chrono::milliseconds limit) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* argument = new std::shared_ptr<Job>(job);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, RunJob, argument);
  pthread_attr_destroy(&attributes);
  if (failed) {
    // No thread to be had: run here, with the interpreter's own checks only.
    delete argument;
    job->work();
    return true;
  }
  std::unique_lock<std::mutex> lock(job->mutex);
  // On a false return the detached thread keeps running, and its own reference keeps the Job alive
  // until it sets done.
  if (!job->finished.wait_for(lock, limit, [&] { return job->done; })) return false;
  if (job->error) std::rethrow_exception(job->error);
  return true;
}

}  // namespace nimbra::script
