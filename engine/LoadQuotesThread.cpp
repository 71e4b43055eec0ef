/*
 * Execute gives the quotes manager two callbacks: one passes each status text to SendMessage, the
 * other turns each progress call into UpdateProgress. The constructor only stores the manager and
 * hands the rest to TProgressThread.
 */
#include "engine/LoadQuotesThread.h"

#include "engine/Quotes.h"

namespace orv {

TLoadQuotesThread::TLoadQuotesThread(TQuotesManager& AQuotes, TNotifyEvent AOnTerminate,
                                     std::shared_ptr<IUiLabel> AMessage,
                                     std::shared_ptr<IUiProgressBar> AProgress)
    : TProgressThread(std::move(AOnTerminate), std::move(AMessage), std::move(AProgress)),
      FQuotes(AQuotes) {}

void TLoadQuotesThread::Execute() {
  FQuotes.Load([this](const std::string& AText) { SendMessage(AText); },
               [this] { UpdateProgress(); });
}

}  // namespace orv
