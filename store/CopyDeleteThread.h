// TCopyDeleteThread: runs one file job (a backup copy, the copy of a backup
// beside the database) on a worker thread so the dialog stays responsive.
// Its end event runs on the user-interface thread, where Error() tells how
// the job went.
#pragma once

#include <functional>
#include <string>

#include "core/ActiveThread.h"

namespace orv {

class TCopyDeleteThread : public TActiveThread {
 public:
  // The job answers false with a message when it fails.
  using TJob = std::function<bool(std::string& AError)>;

  // Starts at once and frees itself when done.
  static TCopyDeleteThread* Create(TNotifyEvent AOnTerminate, TJob AJob);

  // Empty on success; the failure's message otherwise.
  const std::string& Error() const { return FError; }

 protected:
  TCopyDeleteThread(TNotifyEvent AOnTerminate, TJob AJob)
      : TActiveThread(std::move(AOnTerminate)), FJob(std::move(AJob)) {}
  void Execute() override;

 private:
  TJob FJob;
  std::string FError;
};

}  // namespace orv
