/*
 * Wraps one file job so it runs on a worker thread. Any exception or false result becomes an error
 * text that the end handler can read.
 */
#include "store/CopyDeleteThread.h"

#include <exception>

namespace orv {

TCopyDeleteThread* TCopyDeleteThread::Create(TNotifyEvent AOnTerminate, TJob AJob) {
  auto* thread = new TCopyDeleteThread(std::move(AOnTerminate), std::move(AJob));
  thread->Start();
  return thread;
}

void TCopyDeleteThread::Execute() {
  try {
    // A job that fails without writing a message still leaves a non-empty error.
    if (!FJob(FError) && FError.empty()) FError = "The file operation failed.";
  } catch (const std::exception& e) {
    FError = e.what();
  } catch (...) {
    FError = "The file operation failed.";
  }
}

}  // namespace orv
